// The on-screen display's text: what each change puts on screen, for how long, and what is
// never drawn over a disc menu's buttons.

#include "dvd/interactive/osd.h"

#include <gtest/gtest.h>

namespace {

using engine::NavDomain;
using engine::Ticks90k;
using interactive::Osd;
using interactive::OsdChange;
using interactive::OsdFacts;
using interactive::OsdWatched;

// Takes whole seconds and turns them into 90 kHz ticks: position 725 becomes 65,250,000. The
// remaining facts keep their defaults, so a test sets only what it is about.
OsdFacts title(int number, int chapter, std::int64_t seconds, std::int64_t length)
{
    OsdFacts facts;
    facts.inTitle = true;
    facts.title = number;
    facts.chapter = chapter;
    facts.position = Ticks90k(seconds * 90000);
    facts.length = Ticks90k(length * 90000);
    return facts;
}

TEST(OsdText, ReadsAsTheViewerExpects)
{
    EXPECT_EQ(interactive::titleChapterText(1, 3), QStringLiteral("Title 1 \u00b7 Chapter 3"));
    // The extra 45000 ticks are half a second, which is cut off and not rounded up: 725.5 s reads
    // 0:12:05. The length, 5560 s, is 1 h + 32 min + 40 s.
    EXPECT_EQ(interactive::positionText(Ticks90k(725LL * 90000 + 45000), Ticks90k(5560LL * 90000)), QStringLiteral("0:12:05 / 1:32:40"));
    EXPECT_EQ(interactive::positionText(Ticks90k(0), Ticks90k(59LL * 90000)), QStringLiteral("0:00:00 / 0:00:59"));
    EXPECT_EQ(interactive::positionText(Ticks90k(70LL * 90000), Ticks90k(60LL * 90000)), QStringLiteral("0:01:00 / 0:01:00"))
        << "never past the end";
    // A length of 0 stands for unknown and drops the slash and the second time. 36000 s is ten
    // hours, so the hours may take two digits.
    EXPECT_EQ(interactive::positionText(Ticks90k(36000LL * 90000), Ticks90k(0)), QStringLiteral("10:00:00")) << "length unknown";
    EXPECT_EQ(interactive::volumeText(45, false), QStringLiteral("Volume 45 %"));
    EXPECT_EQ(interactive::volumeText(45, true), QStringLiteral("Muted"));
    EXPECT_EQ(interactive::audioText(QStringLiteral("French (MPEG 2.0)")), QStringLiteral("Audio: French (MPEG 2.0)"));
    EXPECT_EQ(interactive::subpictureText(QStringLiteral("German"), true), QStringLiteral("Subtitles: German"));
    EXPECT_EQ(interactive::subpictureText(QStringLiteral("German"), false), QStringLiteral("Subtitles off"));
    EXPECT_EQ(interactive::angleText(2, 3), QStringLiteral("Angle 2 of 3"));
}

TEST(OsdText, EveryKeyIsInTheKeyList)
{
    const QString list = interactive::keyListLines().join(QLatin1Char('\n'));
    // These are plain substring searches over the joined list. "S\t" asks for an S directly before
    // a tab, since a bare S would already be found in "Space"; the comma in "F," likewise keeps it
    // from matching "F1".
    for (const char *key : {"Space", "Left", "Right", "Up", "Down", "PageUp", "PageDown", "Home", "+", "-", "0", "9", "wheel", "M",
                            "O or I", "bar", "S\t", "F,", "Escape", "Enter", "? or F1"})
        EXPECT_TRUE(list.contains(QLatin1String(key))) << key;
}

TEST(OsdState, ThePlaceShowsForTwoSecondsAndTheMessageBelowIt)
{
    Osd osd;
    const OsdFacts facts = title(1, 3, 725, 5560);
    // Knowing the facts is not enough to draw them: until showPlace() or showMessage() is called,
    // a playing title leaves the frame empty.
    EXPECT_TRUE(osd.frame(facts, 0).empty());
    EXPECT_FALSE(osd.nextExpiry(0)) << "nothing shown, nothing to wake up for";

    // The place and the message run on separate two-second timers. Shown at 1000 and 2500, they
    // end at 3000 and 4500, and nextExpiry() gives whichever end is still ahead and comes first.
    osd.showPlace(1000);
    EXPECT_EQ(osd.frame(facts, 1000).lines, (QStringList{QStringLiteral("Title 1 \u00b7 Chapter 3"), QStringLiteral("0:12:05 / 1:32:40")}));
    osd.showMessage(QStringLiteral("Volume 40 %"), 2500);
    // Two lines for the place and one for the message. The end time is exclusive: at 2999 the
    // place is still there, at 3000 it is not.
    EXPECT_EQ(osd.frame(facts, 2999).lines.size(), 3);
    EXPECT_EQ(osd.nextExpiry(2999), 3000);
    EXPECT_EQ(osd.frame(facts, 3000).lines, QStringList{QStringLiteral("Volume 40 %")}) << "the place has gone";
    EXPECT_EQ(osd.nextExpiry(3000), 4500);
    EXPECT_TRUE(osd.frame(facts, 4500).empty());
    EXPECT_FALSE(osd.nextExpiry(4500));

    osd.showMessage(QStringLiteral("Not allowed here"), 5000);
    // There is room for one message, and the new one brings its own time: it ends at 5100 + 2000 =
    // 7100, not at the 7000 of the message it replaced.
    osd.showMessage(QStringLiteral("Volume 45 %"), 5100);
    EXPECT_EQ(osd.frame(facts, 5200).lines, QStringList{QStringLiteral("Volume 45 %")}) << "a new message replaces the old";
    EXPECT_EQ(osd.nextExpiry(5200), 7100);
}

TEST(OsdState, PausedStaysAndMenusButtonsStayClear)
{
    Osd osd;
    OsdFacts paused = title(2, 1, 10, 20);
    paused.paused = true;
    // "Paused" comes from the facts and not from a timer, so it needs no show call and gives
    // nextExpiry() nothing to report.
    EXPECT_EQ(osd.frame(paused, 0).lines, QStringList{QStringLiteral("Paused")});
    EXPECT_EQ(osd.frame(paused, 3'600'000).lines, QStringList{QStringLiteral("Paused")}) << "for as long as it is paused";
    EXPECT_FALSE(osd.nextExpiry(0));

    OsdFacts menu;
    menu.showsButtons = true;
    osd.showPlace(0);
    osd.showMessage(QStringLiteral("Volume 50 %"), 0);
    EXPECT_EQ(osd.frame(menu, 10).lines, QStringList{QStringLiteral("Volume 50 %")}) << "over buttons only the message";
    // At 10 ms the place's timer is still running, and these facts are in a title. That leaves the
    // buttons as the only reason for its lines to be missing.
    OsdFacts titleWithButtons = title(1, 1, 5, 9);
    titleWithButtons.showsButtons = true;
    EXPECT_EQ(osd.frame(titleWithButtons, 10).lines, QStringList{QStringLiteral("Volume 50 %")});

    osd.toggleKeyList();
    // By 60 s the place and the message have both run out, so whatever the frame still holds is
    // the key list alone.
    EXPECT_TRUE(osd.frame(menu, 60'000).keyList) << "the key list stays until it is closed";
    osd.clear();
    EXPECT_TRUE(osd.frame(menu, 60'000).keyList) << "a new disc does not close it";
    osd.closeKeyList();
    EXPECT_TRUE(osd.frame(menu, 60'000).empty());
}

TEST(OsdState, WhatEachChangeReports)
{
    // The base state; the ones below are copies of it with a field or two altered, so each
    // difference in the table can be traced to the line that made it. Only menu starts from the
    // defaults.
    OsdWatched t1c1;
    t1c1.domain = NavDomain::Title;
    t1c1.title = 1;
    t1c1.chapter = 1;
    t1c1.audio = 0;
    t1c1.subpicture = 0;
    OsdWatched t1c2 = t1c1;
    t1c2.chapter = 2;
    OsdWatched t2 = t1c1;
    t2.title = 2;
    // Audio changes together with the title here. The table expects only Place, because streams
    // that come with a new title are not a choice of the viewer's; in both, where the title stays
    // the same, the audio change is reported too.
    t2.audio = 1;
    OsdWatched audio = t1c1;
    audio.audio = 2;
    OsdWatched subtitlesOn = t1c1;
    subtitlesOn.subpictureOn = true;
    OsdWatched angle = t1c1;
    angle.angle = 2;
    OsdWatched menu;
    menu.domain = NavDomain::VmgMenu;
    OsdWatched both = t1c2;
    both.audio = 1;

    using Changes = std::vector<OsdChange>;
    struct Case {
        const char *what;
        // Empty when nothing has been watched yet, as at the start of a disc.
        std::optional<OsdWatched> before;
        OsdWatched now;
        Changes want;
    };
    // The wanted vectors are compared in order, so Place has to come before Audio when both
    // change. Entering a menu reports nothing, whether from a title or from the start of a disc.
    const Case cases[] = {
        {"a disc starts in a title", std::nullopt, t1c1, {OsdChange::Place}},
        {"a disc starts in a menu", std::nullopt, menu, {}},
        {"menu to title", menu, t1c1, {OsdChange::Place}},
        {"title to menu", t1c1, menu, {}},
        {"next chapter", t1c1, t1c2, {OsdChange::Place}},
        {"another title brings its own streams", t1c1, t2, {OsdChange::Place}},
        {"audio", t1c1, audio, {OsdChange::Audio}},
        {"subtitles on", t1c1, subtitlesOn, {OsdChange::Subpicture}},
        {"angle", t1c1, angle, {OsdChange::Angle}},
        {"chapter and audio at once", t1c1, both, {OsdChange::Place, OsdChange::Audio}},
        {"nothing", t1c1, t1c1, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(interactive::osdChanges(c.before, c.now), c.want) << c.what;
}

} // namespace

#include "dvd/interactive/osdpainter.h"
#include "dvd/interactive/resumeoffer.h"

#include <QImage>
#include <QPainter>

namespace {

TEST(OsdPlacement, TheFirstCornerNoButtonCovers)
{
    const QRect area(0, 0, 640, 480);
    const QSize box(200, 60);
    const QRect topLeftButton(20, 20, 100, 50), topRightButton(500, 30, 100, 50), bottomLeftButton(10, 400, 100, 70);
    struct Case {
        std::vector<QRect> buttons;
        QPoint want;
    };
    // With a margin of 10 the box's corners are tried in this order: top left (10, 10), top right
    // (640 - 200 - 10 = 430, 10), bottom left (10, 480 - 60 - 10 = 410), bottom right (430, 410).
    // Each further button blocks the next corner.
    const Case cases[] = {
        {{}, {10, 10}},
        {{QRect(300, 200, 40, 40)}, {10, 10}}, // a button in the middle leaves the corners
        {{topLeftButton}, {430, 10}},
        {{topLeftButton, topRightButton}, {10, 410}},
        {{topLeftButton, topRightButton, bottomLeftButton}, {430, 410}},
        {{QRect(0, 0, 640, 480)}, {10, 10}}, // nowhere free: where it always goes
    };
    for (const Case &c : cases)
        EXPECT_EQ(interactive::osdPlacement(box, area, 10, c.buttons), c.want) << c.buttons.size();
}

} // namespace

namespace {

// A line as long as the offer to resume, in a window as small as a viewer makes it and in a
// large one: the box stays inside the picture, so no line is cut at its edge.
TEST(OsdLayerPainting, ALongLineStaysInsideThePicture)
{
    interactive::OsdFrame frame;
    frame.lines << QStringLiteral("Title 1 \u00b7 Chapter 1") << QStringLiteral("0:00:01 / 0:00:06")
                << interactive::resumeOfferText(engine::Ticks90k(3LL * 90000));
    for (const QSize size : {QSize(320, 240), QSize(640, 480), QSize(806, 605), QSize(1920, 1080)}) {
        QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::black);
        // Declared after the canvas, so it is destroyed first; a painter must not outlive the
        // image it paints on. Each size also gets a new layer, so no layout carries over from the
        // size before.
        QPainter painter(&canvas);
        interactive::OsdLayer layer;
        const QRect area(QPoint(0, 0), size);
        const QRect box = layer.paint(painter, area, frame);
        EXPECT_FALSE(box.isEmpty()) << size.width();
        EXPECT_TRUE(area.contains(box)) << size.width() << ": " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    }
}

} // namespace

#include "dvd/interactive/positionbar.h"

#include <algorithm>

namespace {

using interactive::PositionBar;

// One millisecond is 90 ticks of the 90 kHz clock, so ms(2'500) is 225,000.
Ticks90k ms(std::int64_t milliseconds) { return Ticks90k(milliseconds * 90); }

TEST(PositionBarGeometry, TimesAndColumnsAgree)
{
    const QRect track(20, 5, 101, 8); // columns 20..120: a tenth of a second each for 10 s
    // The fields are the length, the chapter starts and the position. 2.5 s and 7 s fall 25 and 70
    // columns into the track, at 45 and 90, and the position at 5 s falls on 20 + 50 = 70.
    const PositionBar bar{ms(10'000), {ms(0), ms(2'500), ms(7'000)}, ms(5'000)};
    const interactive::PositionBarGeometry geometry = interactive::barGeometry(bar, track);
    EXPECT_EQ(geometry.track, track);
    EXPECT_EQ(geometry.ticks, (std::vector<int>{45, 90})) << "the first chapter's start is the bar's own left end";
    EXPECT_EQ(geometry.position, 70);

    struct Case {
        Ticks90k time;
        int column;
    };
    // Times go to the nearest column: 49 ms is 0.49 of a column and stays at 20, while 51 ms moves
    // on to 21. Times before the start or past the end are held at the first and last columns.
    const Case cases[] = {
        {ms(0), 20}, {ms(49), 20}, {ms(51), 21}, {ms(9'999), 120}, {ms(10'000), 120}, {ms(60'000), 120}, {ms(-1'000), 20},
    };
    for (const Case &c : cases)
        EXPECT_EQ(interactive::barColumn(c.time, bar.length, track), c.column) << c.time.count();
    EXPECT_EQ(interactive::barTimeAt(45, bar.length, track), ms(2'500));
    EXPECT_EQ(interactive::barTimeAt(0, bar.length, track), ms(0)) << "left of the track: its start";
    EXPECT_EQ(interactive::barTimeAt(500, bar.length, track), ms(10'000)) << "right of it: the end";

    // Over a long title on a wide track every column's time maps back to that column.
    const QRect wide(7, 0, 1279, 6);
    // The odd 17 ticks keep the length from dividing evenly into the track's 1278 steps, so most
    // columns have no exact tick. The round trip holds only while the two functions round in ways
    // that agree.
    const Ticks90k film(std::int64_t(2) * 3600 * 90000 + 17);
    for (int x = wide.left(); x <= wide.right(); ++x)
        ASSERT_EQ(interactive::barColumn(interactive::barTimeAt(x, film, wide), film, wide), x);
}

TEST(PositionBarGeometry, WhatTheStateShows)
{
    engine::NavSnapshot state;
    state.domain = NavDomain::Title;
    state.titleLength = ms(12'000);
    state.titleTime = ms(13'000); // the reader's VOBU time may run a little past the IFO's length
    state.chapterCount = 3;
    // Index 0 is left at its default and is the first chapter's start, so chapter 2 begins at
    // index 1. With a count of 3, indexes 0 to 2 are taken.
    state.chapterStarts[1] = ms(2'320);
    state.chapterStarts[2] = ms(8'320);
    state.chapterStarts[3] = ms(11'000); // past the count: not this title's
    const std::optional<PositionBar> bar = PositionBar::of(state);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->chapterStarts, (std::vector<Ticks90k>{ms(0), ms(2'320), ms(8'320)}));
    EXPECT_EQ(bar->position, ms(12'000)) << "held at the end";

    engine::NavSnapshot unknown = state;
    unknown.titleLength = Ticks90k(0);
    EXPECT_FALSE(PositionBar::of(unknown)) << "no length, no bar";
    engine::NavSnapshot menu = state;
    // The length and the chapters are still filled in, so it is the domain alone that rules the
    // bar out.
    menu.domain = NavDomain::VtsMenu;
    EXPECT_FALSE(PositionBar::of(menu));
}

TEST(PositionBarGeometry, ShownWithThePlaceOnly)
{
    Osd osd;
    OsdFacts facts = title(1, 2, 3, 12);
    facts.chapterStarts = {ms(0), ms(2'320), ms(8'320)};
    osd.showMessage(QStringLiteral("Volume 40 %"), 0);
    EXPECT_FALSE(osd.frame(facts, 0).bar) << "a message alone";
    osd.showPlace(0);
    const std::optional<PositionBar> bar = osd.frame(facts, 0).bar;
    ASSERT_TRUE(bar);
    // The bar is built from the same facts as the text: 3 s into 12 s, with the chapter starts
    // passed on unchanged.
    EXPECT_EQ(*bar, (PositionBar{ms(12'000), facts.chapterStarts, ms(3'000)}));
    EXPECT_FALSE(osd.frame(facts, Osd::ShowMs).bar) << "gone with the place";

    OsdFacts withButtons = facts;
    withButtons.showsButtons = true;
    EXPECT_FALSE(osd.frame(withButtons, 0).bar) << "never over a menu's buttons";
    OsdFacts noLength = facts;
    noLength.length = Ticks90k(0);
    EXPECT_FALSE(osd.frame(noLength, 0).bar);
    // Title and chapter, the time, and the volume message from 0, whose own timer is still
    // running.
    EXPECT_EQ(osd.frame(noLength, 0).lines.size(), 3) << "the place's lines still show";
}

TEST(PositionBarGeometry, PaintedUnderTheTimes)
{
    QImage image(640, 480, QImage::Format_RGB32);
    interactive::OsdLayer layer;
    interactive::OsdFrame frame;
    frame.lines = QStringList{QStringLiteral("Title 1 \u00b7 Chapter 2"), QStringLiteral("0:00:03 / 0:00:12"), QStringLiteral("Paused")};
    frame.bar = PositionBar{ms(12'000), {ms(0), ms(2'320), ms(8'320)}, ms(6'000)};
    struct Case {
        const char *what;
        Ticks90k position;
    };
    // One layer paints all three positions in turn. The text stays the same while the bar moves,
    // so a bar left where it was painted before would show up in the column check below.
    const Case cases[] = {{"midway", ms(6'000)}, {"moved on, the box kept", ms(9'000)}, {"at the start", ms(0)}};
    for (const Case &c : cases) {
        image.fill(Qt::black);
        frame.bar->position = c.position;
        QPainter painter(&image);
        const QRect box = layer.paint(painter, image.rect(), frame);
        // Painting has to be finished before the pixels are read, and before the next round fills
        // the image again.
        painter.end();
        const QRect track = layer.barTrack();
        ASSERT_FALSE(track.isEmpty()) << c.what;
        EXPECT_TRUE(box.contains(track)) << c.what;
        EXPECT_GE(track.width(), image.width() / 3) << c.what << ": wide enough to aim at";
        // Under the times, above "Paused": the rows between the track and the box's bottom
        // carry the text of the last line.
        int textBelow = 0;
        // Starts a full track height under the bar, so that the bar's own pixels are not counted.
        // A grey value above 200 is taken for text.
        for (int y = track.bottom() + track.height(); y < box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                textBelow += qGray(image.pixel(x, y)) > 200;
        EXPECT_GT(textBelow, 20) << c.what << ": \"Paused\" under the bar";
        const interactive::PositionBarGeometry geometry = interactive::barGeometry(*frame.bar, track);
        const int y = track.center().y();
        const auto colourAt = [&](int x) { return QColor(image.pixel(x, y)); };
        for (int x = track.left(); x <= track.right(); ++x) {
            // A tick is two columns wide, its own and the next, and is drawn over both the played
            // and the unplayed part, so it is tested first.
            const bool tick = std::any_of(geometry.ticks.begin(), geometry.ticks.end(), [&](int t) { return x == t || x == t + 1; });
            // The position's own column counts as played, so even at time 0 the first column has
            // the played colour.
            const QColor want = tick ? interactive::OsdLayer::BarTick
                                     : x <= geometry.position ? interactive::OsdLayer::BarPlayed : interactive::OsdLayer::BarAhead;
            ASSERT_EQ(colourAt(x), want) << c.what << ": column " << x - track.left();
        }
    }
    // The layer still remembers the track of the last round; painting a frame without a bar has to
    // clear it.
    frame.bar.reset();
    QPainter painter(&image);
    layer.paint(painter, image.rect(), frame);
    EXPECT_TRUE(layer.barTrack().isEmpty()) << "no bar asked for, none drawn";
}

} // namespace
