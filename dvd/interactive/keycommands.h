#pragma once
// What a key in the video area does, decided on the UI thread from the navigation state that
// goes with the picture on screen. Where the disc shows buttons, the arrows and Enter are the
// menu's; elsewhere in a title the arrows seek (within the title, never past its ends), PageUp
// and PageDown change chapter and Home goes to the title's start. The disc's user-operation
// mask is checked before anything moves (libdvdnav enforces none of it): seeking and Home are
// time search (5), the chapter keys chapter search (5) and previous/next program search (6, 7),
// pausing is pause-on (19). The desktop's seeks (SeekBy, SeekTo) are time search as the arrows
// are, and move in the title even where a menu's buttons are on screen over it. What the disc
// refuses, and seeking outside a title, is answered with a short message instead. A screenshot
// is taken of whatever plays, except while the disc shows buttons: the keys are the menu's then.

#include "dvd/disc/buttons.h"
#include "dvd/engine/navreader.h"
#include "dvd/interactive/videoareainput.h"

#include <QString>

namespace interactive {

struct KeyContext {
    bool playing = false;    // a disc is playing (not stopped, not without one)
    engine::NavSnapshot state; // with the picture on screen
    int chapters = 0;        // of state.title
    bool paused = false;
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
    };
    Kind kind = Kind::Unhandled;
    dvd::ButtonAction button;
    int title = 0;
    int chapter = 0;
    engine::Ticks90k time{0};
    int steps = 0;
    QString message;

    friend bool operator==(const AreaAction &, const AreaAction &) = default;
};

inline const QString kNotAllowed = QStringLiteral("Not allowed here");
// A forward seek held short of the title's end (Seek with this message), or refused there.
inline const QString kEndOfTitle = QStringLiteral("End of title");

AreaAction decideKey(const KeyMeaning &meaning, const KeyContext &context);

// Where a seek by `seconds` from `from` lands in a title of `length` (zero when unknown): never
// before its start, never within the last second (the title would end at once).
engine::Ticks90k seekTarget(engine::Ticks90k from, int seconds, engine::Ticks90k length);
engine::Ticks90k seekTarget(engine::Ticks90k from, engine::Ticks90k by, engine::Ticks90k length);

} // namespace interactive
