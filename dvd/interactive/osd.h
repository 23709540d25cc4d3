#pragma once
// The on-screen display's state: what the video area shows over the picture, and until when.
// For about two seconds after each change (or on demand) the place in the disc - "Title 1 ·
// Chapter 3" and "0:12:05 / 1:32:40" with the position bar under them - and one message line ("Audio: English (AC-3 2.0)",
// "Volume 40 %", "Not allowed here"); "Paused" for as long as playback is paused, the speed for as
// long as it is not the normal one; the key list
// while it is asked for. In a menu that shows buttons only the message and "Paused" are shown,
// never the place, so that the disc's buttons stay clear.
//
// Time is passed in (milliseconds on any steady clock), so the state is plain logic; the widget
// asks frame() what to draw and nextExpiry() when the picture of the display changes on its own.
//
// Threads: UI thread only.

#include "dvd/engine/mediatime.h"
#include "dvd/engine/navreader.h"
#include "dvd/interactive/positionbar.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace interactive {

// What the display needs to know of the moment, from the state with the picture on screen.
struct OsdFacts {
    bool inTitle = false;
    bool showsButtons = false;
    int title = 0;
    int chapter = 0;
    engine::Ticks90k position{0};
    engine::Ticks90k length{0};
    std::vector<engine::Ticks90k> chapterStarts; // chapter n at [n - 1]
    bool paused = false;
    QString speed; // "Speed 2×" while not at the normal speed, else empty
};

// What to draw now. Empty when nothing: then the display costs nothing to paint.
struct OsdFrame {
    QStringList lines; // top to bottom
    // With the place: the bar, drawn under the lines.
    std::optional<PositionBar> bar;
    bool keyList = false;

    bool empty() const { return lines.isEmpty() && !bar && !keyList; }
    friend bool operator==(const OsdFrame &, const OsdFrame &) = default;
};

// The parts of the navigation state whose change the display reports.
struct OsdWatched {
    engine::NavDomain domain = engine::NavDomain::Starting;
    int title = 0;
    int chapter = 0;
    int audio = -1;
    int subpicture = -1;
    bool subpictureOn = false;
    int angle = 1;

    static OsdWatched of(const engine::NavSnapshot &state);
    friend bool operator==(const OsdWatched &, const OsdWatched &) = default;
};

enum class OsdChange { Place, Audio, Subpicture, Angle };

// What changed from `before` to `now` that a viewer should be told. The first state of a
// disc (no `before`) and every arrival in a title or another chapter is a Place; stream and
// angle changes count inside one title only (a new title or a menu brings its own).
std::vector<OsdChange> osdChanges(const std::optional<OsdWatched> &before, const OsdWatched &now);

QString titleChapterText(int title, int chapter);
// "H:MM:SS / H:MM:SS"; the length is left out when unknown.
QString positionText(engine::Ticks90k position, engine::Ticks90k length);
QString volumeText(int percent, bool muted);
QString audioText(const QString &name);
QString subpictureText(const QString &name, bool on);
QString angleText(int angle, int angles);

// The key list, one "key - what it does" per line.
QStringList keyListLines();

class Osd {
public:
    static constexpr std::int64_t ShowMs = 2000;

    void showPlace(std::int64_t nowMs);
    void showMessage(const QString &text, std::int64_t nowMs);
    void toggleKeyList() { m_keyList = !m_keyList; }
    void closeKeyList() { m_keyList = false; }
    bool keyListShown() const { return m_keyList; }
    void clear(); // a new disc, or none

    OsdFrame frame(const OsdFacts &facts, std::int64_t nowMs) const;
    // The next moment something shown goes away of itself; nothing when nothing will.
    std::optional<std::int64_t> nextExpiry(std::int64_t nowMs) const;

private:
    std::int64_t m_placeUntil = -1;
    std::int64_t m_messageUntil = -1;
    QString m_message;
    bool m_keyList = false;
};

} // namespace interactive
