#pragma once
// What a key or mouse event in the video area means. Disc menus come first: while the disc
// shows buttons, the arrows and Enter/Return belong to them (keycommands.h decides). Around that,
// what a viewer expects of a player's picture: Space pauses and resumes, F or a double click
// toggles full screen, Escape leaves it (or closes the key list); Left/Right seek 10 s,
// Up/Down 60 s, PageUp/PageDown change chapter, Home goes to the title's start; + and - (or 0
// and 9) change the volume, M mutes; O or I shows where playback is; S saves a screenshot; ? or
// F1 lists the keys; ] and [ step the speed up and down, Shift+[ scans backward, Backspace is
// the normal speed again, . steps one picture while paused.
// Anything else is left to the widget's parents.

#include <QKeyEvent>

#include "dvd/disc/buttons.h"

#include <chrono>
#include <optional>

namespace interactive {

enum class VideoAreaCommand {
    None,
    Arrow,    // a menu's arrow where the disc shows buttons, else a seek by `seconds`
    Activate, // Enter: a menu's button
    TogglePause,
    ToggleFullScreen,
    LeaveFullScreen,
    PreviousChapter,
    NextChapter,
    TitleStart,
    SeekBy, // by `time`, where the disc shows buttons too (from outside the area, never a key)
    SeekTo, // to `time` in the title (likewise)
    VolumeUp,
    VolumeDown,
    ToggleMute,
    ShowInfo,
    Screenshot,
    ToggleKeyList,
    CloseKeyList,
    Faster,      // ]: the next speed forward
    Slower,      // [: the speed before it (a backward scan: slower backward)
    Backward,    // Shift+[ ({): scan backward, faster with each press
    NormalSpeed, // Backspace
    StepFrame,   // .: one picture on while paused
};

struct KeyMeaning {
    VideoAreaCommand command = VideoAreaCommand::None;
    dvd::ArrowKey arrow = dvd::ArrowKey::Up; // for Arrow
    int seconds = 0;                         // for Arrow, where it seeks: -60, -10, +10, +60
    std::chrono::milliseconds time{0};       // for SeekBy and SeekTo
};

// Keys with Control, Alt or Meta held are never ours (they are the window's shortcuts).
// `keyList`: the key list is on screen (Escape closes it first).
KeyMeaning keyMeaning(int key, Qt::KeyboardModifiers modifiers, bool fullScreen, bool keyList = false);

// The wheel over the video: whole notches (120 units each) up are louder, down quieter.
// `pending` keeps the remainder of high-resolution wheels between events.
int wheelSteps(int angleDeltaY, int &pending);

} // namespace interactive
