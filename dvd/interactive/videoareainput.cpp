/*
 * Translates key presses and wheel movement into the video area's input. keyMeaning is a lookup
 * that depends only on its arguments and returns an empty KeyMeaning for a key it has no command
 * for; wheelSteps keeps its remainder in the caller's variable, so no state is held here.
 */
#include "dvd/interactive/videoareainput.h"

namespace interactive {

KeyMeaning keyMeaning(int key, Qt::KeyboardModifiers modifiers, bool fullScreen, bool keyList)
{
    // Shift is not tested because characters such as ? and + need it on many layouts; the keypad
    // modifier passes too, so Enter there still activates.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    switch (key) {
    case Qt::Key_Up: return {VideoAreaCommand::Arrow, dvd::ArrowKey::Up, 60};
    case Qt::Key_Down: return {VideoAreaCommand::Arrow, dvd::ArrowKey::Down, -60};
    case Qt::Key_Left: return {VideoAreaCommand::Arrow, dvd::ArrowKey::Left, -10};
    case Qt::Key_Right: return {VideoAreaCommand::Arrow, dvd::ArrowKey::Right, 10};
    case Qt::Key_Return:
    case Qt::Key_Enter: return {VideoAreaCommand::Activate};
    case Qt::Key_Space: return {VideoAreaCommand::TogglePause};
    case Qt::Key_F: return {VideoAreaCommand::ToggleFullScreen};
    case Qt::Key_PageUp: return {VideoAreaCommand::PreviousChapter};
    case Qt::Key_PageDown: return {VideoAreaCommand::NextChapter};
    case Qt::Key_Home: return {VideoAreaCommand::TitleStart};
    // 9 and 0 as a pair side by side, quieter on the left, as - and + sit on the keyboard.
    case Qt::Key_Plus:
    case Qt::Key_Equal: // + without Shift on most layouts
    case Qt::Key_0: return {VideoAreaCommand::VolumeUp};
    case Qt::Key_Minus:
    case Qt::Key_9: return {VideoAreaCommand::VolumeDown};
    case Qt::Key_M: return {VideoAreaCommand::ToggleMute};
    case Qt::Key_O:
    case Qt::Key_I: return {VideoAreaCommand::ShowInfo};
    case Qt::Key_S: return {VideoAreaCommand::Screenshot};
    case Qt::Key_Question:
    case Qt::Key_F1: return {VideoAreaCommand::ToggleKeyList};
    case Qt::Key_BracketRight: return {VideoAreaCommand::Faster};
    case Qt::Key_BracketLeft:
        // Shift+[ is { on most layouts, [ with Shift held where the layout reports it so.
        return modifiers & Qt::ShiftModifier ? KeyMeaning{VideoAreaCommand::Backward} : KeyMeaning{VideoAreaCommand::Slower};
    case Qt::Key_BraceLeft: return {VideoAreaCommand::Backward};
    case Qt::Key_Backspace: return {VideoAreaCommand::NormalSpeed};
    case Qt::Key_Period: return {VideoAreaCommand::StepFrame};
    // An open key list takes Escape first; leaving full screen then needs another press.
    case Qt::Key_Escape:
        if (keyList)
            return {VideoAreaCommand::CloseKeyList};
        return fullScreen ? KeyMeaning{VideoAreaCommand::LeaveFullScreen} : KeyMeaning{};
    default: return {};
    }
}

int wheelSteps(int angleDeltaY, int &pending)
{
    // The remainder carries over, so small deltas add up: three of 50 from zero give 0, 0 and 1
    // step, leaving 30. Division truncates toward zero, so the other direction mirrors this: -150
    // gives -1 and leaves -30. The caller must pass the same pending each time.
    pending += angleDeltaY;
    const int steps = pending / 120;
    pending -= steps * 120;
    return steps;
}

} // namespace interactive
