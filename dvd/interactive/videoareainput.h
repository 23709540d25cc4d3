#pragma once
// What a key or mouse event in the video area means. Disc menus come first: while the disc
// shows buttons, the arrows and Enter/Return belong to them. Around that, what a viewer expects
// of a player's picture: Space pauses and resumes, F or a double click toggles full screen,
// Escape leaves it. Anything else is left to the widget's parents.

#include <QKeyEvent>

#include "dvd/disc/buttons.h"

#include <optional>

namespace interactive {

enum class VideoAreaCommand { None, Arrow, Activate, TogglePause, ToggleFullScreen, LeaveFullScreen };

struct KeyMeaning {
    VideoAreaCommand command = VideoAreaCommand::None;
    dvd::ArrowKey arrow = dvd::ArrowKey::Up; // for Arrow
};

// Keys with Control, Alt or Meta held are never ours (they are the window's shortcuts).
KeyMeaning keyMeaning(int key, Qt::KeyboardModifiers modifiers, bool fullScreen);

} // namespace interactive
