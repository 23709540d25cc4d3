#include "dvd/interactive/videoareainput.h"

namespace interactive {

KeyMeaning keyMeaning(int key, Qt::KeyboardModifiers modifiers, bool fullScreen)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    switch (key) {
    case Qt::Key_Up: return {VideoAreaCommand::Arrow, dvd::ArrowKey::Up};
    case Qt::Key_Down: return {VideoAreaCommand::Arrow, dvd::ArrowKey::Down};
    case Qt::Key_Left: return {VideoAreaCommand::Arrow, dvd::ArrowKey::Left};
    case Qt::Key_Right: return {VideoAreaCommand::Arrow, dvd::ArrowKey::Right};
    case Qt::Key_Return:
    case Qt::Key_Enter: return {VideoAreaCommand::Activate};
    case Qt::Key_Space: return {VideoAreaCommand::TogglePause};
    case Qt::Key_F: return {VideoAreaCommand::ToggleFullScreen};
    case Qt::Key_Escape: return fullScreen ? KeyMeaning{VideoAreaCommand::LeaveFullScreen} : KeyMeaning{};
    default: return {};
    }
}

} // namespace interactive
