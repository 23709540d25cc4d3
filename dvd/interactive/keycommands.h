#pragma once
// What a key in the video area does, decided on the UI thread from the navigation state that
// goes with the picture on screen. Where the disc shows buttons, the arrows and Enter are the
// menu's; elsewhere in a title the arrows seek (within the title, never past its ends), PageUp
// and PageDown change chapter and Home goes to the title's start. The disc's user-operation
// mask is checked before anything moves (libdvdnav enforces none of it): seeking and Home are
// time search (5), the chapter keys chapter search (5) and previous/next program search (6, 7),
// pausing is pause-on (19), speeds other than the normal forward scan (8), backward ones backward
// scan (9); going back to the normal speed is always allowed. The speed keys and the frame step
// act in a title only and not while the disc shows buttons. The desktop's seeks (SeekBy, SeekTo) are time search as the arrows
// are, and move in the title even where a menu's buttons are on screen over it. What the disc
// refuses, and seeking outside a title, is answered with a short message instead. A screenshot
// is taken of whatever plays, except while the disc shows buttons: the keys are the menu's then.

#include "dvd/disc/buttons.h"
#include "dvd/engine/navreader.h"
#include "dvd/engine/playbackspeed.h"
#include "dvd/interactive/videoareainput.h"

#include <QString>

namespace interactive {

struct KeyContext {
    bool playing = false;    // a disc is playing (not stopped, not without one)
    engine::NavSnapshot state; // with the picture on screen
    int chapters = 0;        // of state.title
    bool paused = false;
    engine::Speed speed;
};

struct AreaAction {
    enum class Kind {
        Unhandled, // not the video area's: the parents may have it
        None,      // taken, nothing to do
        Button,    // select or activate `button`
        Seek,      // play `title` from `time`; `message`, when set, is shown with the place
        Chapter,   // play `chapter` of `title`
        Pause,
        Resume,
        Message, // only show `message` ("Not allowed here")
        ToggleFullScreen,
        LeaveFullScreen,
        Volume, // `steps` of 5 %, up when positive
        ToggleMute,
        ShowInfo,
        Screenshot, // save the picture on screen
        ToggleKeyList,
        CloseKeyList,
        Speed,     // play at `speed`; `message` says it
        StepFrame, // one picture on (paused)
    };
    Kind kind = Kind::Unhandled;
    dvd::ButtonAction button;
    int title = 0;
    int chapter = 0;
    engine::Ticks90k time{0};
    int steps = 0;
    engine::Speed speed;
    QString message;

    friend bool operator==(const AreaAction &, const AreaAction &) = default;
};

inline const QString kNotAllowed = QStringLiteral("Not allowed here");
// A forward seek held short of the title's end (Seek with this message), or refused there.
inline const QString kEndOfTitle = QStringLiteral("End of title");

AreaAction decideKey(const KeyMeaning &meaning, const KeyContext &context);

// The speeds the keys step through: forward 1/2, 1, 2, 4, 8 and 16 times, backward (a scan) 2,
// 4, 8 and 16. `]` goes one up the forward list (from a backward scan: the normal speed), `[`
// one down (backward: one slower, to the normal speed), Shift+[ one faster backward (from
// forward: the slowest backward). `command` is Faster, Slower or Backward; the ends hold.
engine::Speed nextSpeed(engine::Speed now, VideoAreaCommand command);
// "Speed 2×", "Speed ½×", "Backward 8×"; "Speed 1×" for the normal speed.
QString speedText(engine::Speed speed);

// Where a seek by `seconds` from `from` lands in a title of `length` (zero when unknown): never
// before its start, never within the last second (the title would end at once).
engine::Ticks90k seekTarget(engine::Ticks90k from, int seconds, engine::Ticks90k length);
engine::Ticks90k seekTarget(engine::Ticks90k from, engine::Ticks90k by, engine::Ticks90k length);

} // namespace interactive
