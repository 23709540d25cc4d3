// The video area's own controls through the control the program hosts, on the authored
// folders: the volume as heard (the captured samples), the on-screen display's lines as the
// disc changes, the keys that are refused where the disc prohibits them, the first-start hint.

#include "angles.h"
#include "tests/support/controlfixture.h"
#include "tests/support/picturesfolder.h"

#include "dvd/engine/engine.h"
#include "dvd/engine/volume.h"
#include "dvd/interactive/osdpainter.h"
#include "dvd/interactive/positionbar.h"
#include "player/navigationmenu.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

namespace {

using fixtures::basic::titleMenuButtons;

// Adds wheel turns and a loudness measurement to the harness, which holds the control and supplies
// the helpers that press keys, start a disc and wait for a condition.
class VideoAreaControls : public ControlHarness {
protected:
    void wheel(int notches)
    {
        // The event is aimed at the middle of the control. Qt counts wheel angle in eighths of a
        // degree and a usual notch is 120, so wheel(2) sends 240. sendEvent delivers it before
        // returning, so the new volume can be read straight away.
        const QPointF at(control->width() / 2.0, control->height() / 2.0);
        QWheelEvent event(at, control->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(control.get(), &event);
    }

    // The loudest sample once a change has had time to ramp (the ramp is 5 ms; a pull is 10 ms).
    int loudnessAfterChange()
    {
        // This result is thrown away on purpose. The measurement is a maximum, so after turning
        // the volume down a few samples still at the old level would otherwise decide it.
        loudestOfNext(60);
        return loudestOfNext(150);
    }
};

// Turns a frame number into 90 kHz ticks: at 25 frames a second, frame 10 is 36000. The frame is
// widened before multiplying, because a 32-bit product would overflow from frame 23861 on.
engine::Ticks90k frameTime(int frame) { return engine::Ticks90k(std::int64_t(frame) * 90000 / fixtures::kFramesPerSecond); }

TEST_F(VideoAreaControls, VolumeScalesTheSamplesHeard)
{
    play("plain");
    ASSERT_TRUE(eventually([&] { return playing(1); }));
    // The loudness at full volume is the yardstick: the later checks expect this number times the
    // gain for the level set, give or take 15 percent, so no absolute sample value is tied to the
    // tone.
    const int full = loudnessAfterChange();
    ASSERT_GT(full, 2000) << "the 440 Hz tone is heard";

    // A press moves the level by 5 points, so ten presses go from 100 to 50.
    key(Qt::Key_Minus, 10);
    EXPECT_EQ(control->volumePercent(), 50);
    EXPECT_TRUE(osdShows(QStringLiteral("Volume 50 %")));
    const double half = engine::Volume::gainForLevel(50, false);
    EXPECT_NEAR(loudnessAfterChange(), full * half, full * half * 0.15);

    key(Qt::Key_M);
    EXPECT_TRUE(osdShows(QStringLiteral("Muted")));
    EXPECT_EQ(loudnessAfterChange(), 0) << "muted is silence";
    // Mute is kept apart from the level: the second press must bring back 50 percent, not full
    // volume.
    key(Qt::Key_M);
    EXPECT_NEAR(loudnessAfterChange(), full * half, full * half * 0.15) << "unmuted at the level it had";

    wheel(2);
    EXPECT_EQ(control->volumePercent(), 60);
    const double sixty = engine::Volume::gainForLevel(60, false);
    EXPECT_NEAR(loudnessAfterChange(), full * sixty, full * sixty * 0.15);
    // From 60, twenty presses of 5 points would reach 160, so this runs into the upper limit.
    key(Qt::Key_0, 20);
    EXPECT_EQ(control->volumePercent(), 100) << "never above full";
}

TEST_F(VideoAreaControls, VolumeOutlivesStopAndPlay)
{
    // Four steps down from 100 before a disc is started, so the level has to be kept by the
    // control until there is something to play.
    key(Qt::Key_9, 4);
    EXPECT_EQ(control->volumePercent(), 80);
    EXPECT_TRUE(osdShows(QStringLiteral("Volume 80 %"))) << "shown with no disc playing too";
    play("plain");
    ASSERT_TRUE(eventually([&] { return playing(1); }));
    // Measured at 80 percent, this is the reference for the second run.
    const int heard = loudnessAfterChange();
    control->Stop();
    // The level goes back to 100 between Stop and Play, so the next start has to pick up a change
    // made while nothing was playing.
    key(Qt::Key_0, 4);
    control->Play();
    control->PostStartCall();
    ASSERT_TRUE(eventually([&] { return playing(1); }));
    // The first run was heard at the gain for 80, so full volume should be louder by the inverse
    // of that gain. Were the gain 0.8, the second run would have to be 1.25 times as loud.
    const double ratio = 1.0 / engine::Volume::gainForLevel(80, false);
    EXPECT_NEAR(loudnessAfterChange(), heard * ratio, heard * ratio * 0.15) << "the new engine starts at the level set";
}

TEST_F(VideoAreaControls, TheDisplayFollowsTheDiscAndStaysOffTheMenusButtons)
{
    // One disc is taken through the title menu, title 1, a pause, a chapter jump, an audio change
    // and back to the menu. The steps build on each other, so their order matters.
    play("basic");
    ASSERT_TRUE(eventually([&] { return shows(centre(titleMenuButtons[0].rect), kSelected); }));
    control->PlayTitle(1);
    ASSERT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, fixtures::kRed); }));
    EXPECT_TRUE(eventually([&] { return osdShows(QStringLiteral("Title 1 \u00b7 Chapter 1")); })) << "arriving in a title";
    // The frame is copied once so that the size check and the line read after it concern the same
    // list. The second line ends with the title's length, 9 seconds.
    const QStringList lines = control->osdFrame().lines;
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" / 0:00:09"))) << lines[1].toStdString();

    // Paused from here on, so that the 9 s title cannot run out however slow the machine is; a
    // jump while paused shows its first picture and stays paused.
    key(Qt::Key_Space);
    EXPECT_TRUE(osdShows(QStringLiteral("Paused")));
    key(Qt::Key_PageDown);
    EXPECT_TRUE(eventually([&] { return shows(kPictureCentre, fixtures::kGreen) && osdShows(QStringLiteral("Title 1 \u00b7 Chapter 2")); }));

    // The display announces what changed since it last looked: let it see chapter 2 before the
    // audio changes (the engine shows a jump's first picture within a few milliseconds, so the
    // waits above may all end before the look that picture brings).
    QTest::qWait(100);
    control->setCurrentAudioStream(1);
    // The expected text uses the language name the control itself reports for stream 1, so the
    // test checks that the change is announced and not how a language is spelled.
    const QString french = QStringLiteral("Audio: ") + control->AudioLanguage(1, DvdTrue);
    EXPECT_TRUE(eventually([&] { return osdShows(french); })) << french.toStdString();

    key(Qt::Key_Home);
    EXPECT_TRUE(eventually([&] { return shows(kPictureCentre, fixtures::kRed); })) << "Home while paused shows the start";
    EXPECT_TRUE(control->engine()->paused()) << "and stays paused";
    EXPECT_TRUE(osdShows(QStringLiteral("Paused")));
    key(Qt::Key_Space);
    // Checked without waiting: the Paused line has to be gone as soon as the key has been handled.
    EXPECT_FALSE(osdShows(QStringLiteral("Paused")));

    // The key list is a flag of its own in the frame, apart from the lines. Escape has to close it
    // here, although the same key also serves to leave full screen.
    key(Qt::Key_F1);
    EXPECT_TRUE(control->osdFrame().keyList);
    key(Qt::Key_Escape);
    EXPECT_FALSE(control->osdFrame().keyList);

    // Back in the title menu, the place asked for is not drawn over its buttons; messages are.
    control->ShowMenu(2);
    ASSERT_TRUE(eventually([&] { return shows(centre(titleMenuButtons[0].rect), kSelected); }));
    key(Qt::Key_O);
    EXPECT_TRUE(control->osdFrame().lines.filter(QStringLiteral("Title")).isEmpty()) << control->osdFrame().lines.join(QLatin1Char('|')).toStdString();
    // The level was never changed in this test, so it is already 100 and the key cannot raise it,
    // yet the message must still appear. Comparing the whole list also proves that no line about
    // the place is shown beside it.
    key(Qt::Key_Plus);
    EXPECT_EQ(control->osdFrame().lines, QStringList{QStringLiteral("Volume 100 %")});
}

TEST_F(VideoAreaControls, AngleAndSubtitleChangesAreNamed)
{
    control->setDVDDirectory(fixtures::angles::dir() + QLatin1Char('/'));
    control->Play();
    ASSERT_TRUE(eventually([&] { return playing(fixtures::angles::kTitle) && angleCount() == fixtures::angles::kAngleCount; }));
    // Once the display has reported the title's start (a change is told against what it saw).
    ASSERT_TRUE(eventually([&] { return !control->osdFrame().lines.isEmpty(); }));
    // Playback has to be in the title with its angles known before this call, which is why the
    // wait above checks the angle count as well as the title.
    control->setCurrentAngle(2);
    EXPECT_TRUE(eventually([&] { return osdShows(QStringLiteral("Angle 2 of %1").arg(fixtures::angles::kAngleCount)); }));

    play("basic");
    ASSERT_TRUE(eventually([&] { return shows(centre(titleMenuButtons[0].rect), kSelected); }));
    control->PlayTitle(1);
    ASSERT_TRUE(eventually([&] { return playing(1) && osdShows(QStringLiteral("Title 1 \u00b7 Chapter 1")); }));
    key(Qt::Key_Space); // the title cannot run out meanwhile, however slow the machine
    // The stream is chosen before subtitles are switched on, so the line expected is the one
    // naming stream 1.
    control->setCurrentSubpictureStream(1);
    control->setSubpictureOn(DvdTrue);
    const QString german = QStringLiteral("Subtitles: ") + control->SubpictureLanguage(1);
    EXPECT_TRUE(eventually([&] { return osdShows(german); })) << german.toStdString();
    // Switching off has a text of its own and must not go on naming the language.
    control->setSubpictureOn(DvdFalse);
    EXPECT_TRUE(eventually([&] { return osdShows(QStringLiteral("Subtitles off")); }));
}

TEST_F(VideoAreaControls, WhatTheDiscProhibitsIsRefusedOnScreen)
{
    play("prohibited"); // time and chapter search prohibited in title 1
    ASSERT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, fixtures::kRed); }));
    // The keys cover seeks in time and jumps by chapter. The refusal is checked directly after the
    // key, without waiting, so it has to be on the display by the time the key press returns.
    for (const int k : {Qt::Key_Right, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Home}) {
        key(Qt::Key_M); // another message first, so that each refusal is seen to replace it
        key(k);
        EXPECT_TRUE(osdShows(interactive::kNotAllowed)) << std::hex << k;
    }
    // A refusal on the display is not enough: chapter and picture are checked too, in case the
    // message appeared and the jump was still made.
    EXPECT_EQ(control->CurrentChapter(), 1) << "the picture is where it was: red, chapter 1";
    EXPECT_TRUE(shows(kPictureCentre, fixtures::kRed));
}

TEST_F(VideoAreaControls, FirstStartHintUntilADiscHasPlayed)
{
    EXPECT_EQ(control->noticeLine(), DvdEngineControl::kFirstStartHint);
    // Readable: light text on the black area, in a box of its own, large enough to read.
    const QImage shown = control->grab().toImage();
    // Counts the pixels brighter than 200 of 255 over the whole widget. The black area adds
    // nothing, so a total above 400 can only come from something light drawn on it.
    int light = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            light += qGray(shown.pixel(x, y)) > 200;
    EXPECT_GT(light, 400) << "the line's strokes";

    control->setDVDDirectory(QStringLiteral("/nonexistent/VIDEO_TS/"));
    control->Play(); // returns at once; the engine's reader finds the folder wanting
    // Play() has not failed by the time it returns, so the notice may be read only after opening()
    // has turned false.
    ASSERT_TRUE(eventually([&] { return !control->opening(); }));
    EXPECT_NE(control->noticeLine(), DvdEngineControl::kFirstStartHint) << "the reason the folder cannot play instead";
    EXPECT_FALSE(control->noticeLine().isEmpty());

    play("plain");
    ASSERT_TRUE(eventually([&] { return playing(1); }));
    // With playback stopped the notice could show again, which makes this the moment to see that
    // it stays empty.
    control->Stop();
    EXPECT_TRUE(control->noticeLine().isEmpty()) << "once a disc has played, black is enough";
    control->setChosenDisc(QStringLiteral("/discs/other/VIDEO_TS/"));
    EXPECT_TRUE(control->noticeLine().isEmpty()) << "and stays so for another chosen disc";
}

TEST_F(VideoAreaControls, TheFirstStartHintNamesTheChosenDisc)
{
    // The folder is not created here; the hint is expected to carry the path just as it was given.
    const QString disc = QStringLiteral("/media/film/VIDEO_TS/");
    control->setChosenDisc(disc);
    EXPECT_EQ(control->noticeLine(), QStringLiteral("Press Play to play ") + disc);
    control->setChosenDisc(QString());
    EXPECT_EQ(control->noticeLine(), DvdEngineControl::kFirstStartHint) << "nothing chosen again";
}

TEST_F(VideoAreaControls, TheDisplayKeepsClearOfTheSubtitleShowing)
{
    struct Case {
        const char *where;
        int stream;
    };
    // The two streams put their subtitles in opposite corners, so a display fixed to one place
    // would cover one of them. The number serves both as the control's stream and as the index
    // into the fixture's table.
    const Case cases[] = {{"top left", 0}, {"bottom right", 1}};
    play("basic");
    ASSERT_TRUE(eventually([&] { return shows(centre(titleMenuButtons[0].rect), kSelected); }));
    control->PlayTitle(1);
    ASSERT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, fixtures::kRed); }));
    key(Qt::Key_Space); // the title cannot run out meanwhile
    for (const Case &c : cases) {
        const fixtures::SubpictureStream &stream = fixtures::basic::title1Subpictures[std::size_t(c.stream)];
        control->setCurrentSubpictureStream(c.stream);
        control->setSubpictureOn(DvdTrue);
        const QPoint subtitle = centre(stream.rect);
        ASSERT_TRUE(eventually([&] { return shows(subtitle, stream.colour); })) << c.where;
        key(Qt::Key_O);
        ASSERT_TRUE(eventually([&] { return osdShows(QStringLiteral("Title 1 \u00b7 Chapter 1")); })) << c.where;
        // The paint comes first because osdBox() is read for the box as drawn, with this subtitle
        // on screen.
        control->grab();
        const QRect box = control->osdBox();
        // An empty rectangle intersects nothing, so without this check the next one would pass
        // even if no box had been drawn.
        ASSERT_FALSE(box.isEmpty()) << c.where;
        EXPECT_FALSE(box.intersects(widgetRect(stream.rect))) << c.where;
        EXPECT_TRUE(shows(subtitle, stream.colour)) << c.where << ": the subtitle as it is, not under the box";
        // A second point, 4 pixels in from the subtitle's top left corner, catches a box that
        // covers the edge but not the centre.
        EXPECT_TRUE(shows({stream.rect.x0 + 4, stream.rect.y0 + 4}, stream.colour)) << c.where;
    }
}

// The display's lines keep to the picture as painted (at the disc's 4:3, not the coded
// 720x576's 5:4): the same margin from the picture's edges across and down, whatever bars the
// widget's shape puts beside or above it.
TEST_F(VideoAreaControls, TheDisplaysLinesSitInACornerOfThePicture)
{
    play("basic");
    ASSERT_TRUE(eventually([&] { return shows(centre(titleMenuButtons[0].rect), kSelected); }));
    control->PlayTitle(1);
    ASSERT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, fixtures::kRed); }));
    key(Qt::Key_Space);
    // At 4:3 the first size is filled exactly. 800x480 leaves a 640 wide picture with bars of 80
    // at the sides, and 640x600 a 480 high one with bars of 60 above and below.
    for (const QSize size : {QSize(640, 480), QSize(800, 480), QSize(640, 600)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        control->resize(size);
        key(Qt::Key_O);
        ASSERT_TRUE(eventually([&] { return osdShows(QStringLiteral("Title 1 \u00b7 Chapter 1")); }));
        // The box has to be painted again after the resize, or the rectangle read next would
        // belong to the previous size.
        control->grab();
        const QRect box = control->osdBox();
        const QRect picture = widgetRect({0, 0, fixtures::kVideoWidth, fixtures::kVideoHeight});
        ASSERT_FALSE(box.isEmpty());
        EXPECT_TRUE(picture.contains(box)) << "box " << box.x() << "," << box.y() << " picture " << picture.x() << "," << picture.y();
        // The test does not say which corner the box sits in: the smaller distance in each
        // direction is the margin to the nearer edge. One pixel of difference is allowed for
        // rounding.
        const int across = std::min(box.left() - picture.left(), picture.right() - box.right());
        const int down = std::min(box.top() - picture.top(), picture.bottom() - box.bottom());
        EXPECT_LE(std::abs(across - down), 1) << across << " from the side, " << down << " from the top or bottom";
    }
}

TEST_F(VideoAreaControls, ASeekHeldAtTheTitlesEndSaysSo)
{
    play("basic"); // title 1: 9 s, then the title menu
    ASSERT_TRUE(eventually([&] { return shows(centre(titleMenuButtons[0].rect), kSelected); }));
    control->PlayTitle(1);
    ASSERT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, fixtures::kRed); }));
    key(Qt::Key_Space);
    // The length is taken from the control and not written as 9 seconds, so the ranges below
    // follow what the display itself counts with.
    const engine::Ticks90k length = control->osdFacts().length;
    const engine::Ticks90k second(90000);
    struct Step {
        const char *what;
        int key;
        bool endOfTitle;
        engine::Ticks90k from, to; // where the picture lands: from <= time < to
    };
    // With a length of 9 s, 10 s ahead of the start is held at 8 s, and the range accepts 7 s up
    // to 8.5 s, as the picture may lie somewhat before the time asked for. From there 60 s back
    // would be negative and is held at 0. The steps run in this order, each from where the last
    // one ended.
    const Step steps[] = {
        {"10 s ahead: held a second short of the end", Qt::Key_Right, true, length - 2 * second, length - second + second / 2},
        {"ahead again: no further", Qt::Key_Right, true, length - 2 * second, length - second + second / 2},
        {"60 s back: held at the start", Qt::Key_Down, false, engine::Ticks90k(0), second / 2},
    };
    for (const Step &step : steps) {
        // Two presses also leave the mute state as it was.
        key(Qt::Key_M, 2); // another message first, so that the one asked for is seen to replace it
        key(step.key);
        // Compared for equality, so the step back also proves that the end-of-title message is
        // absent when the start is what holds the seek.
        EXPECT_EQ(osdShows(interactive::kEndOfTitle), step.endOfTitle)
            << step.what << ": " << control->osdFrame().lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(eventually([&] {
            // Taken once per try, so that the range check and the text expected on the display use
            // the same position.
            const interactive::OsdFacts facts = control->osdFacts();
            return facts.position >= step.from && facts.position < step.to
                && osdShows(interactive::positionText(facts.position, facts.length));
        })) << step.what << ": " << control->osdFrame().lines.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(VideoAreaControls, TheTimeShownIsThePicturesOwn)
{
    using fixtures::timecode::chapters;
    play("timecode");
    ASSERT_TRUE(eventually([&] { return playing(1) && shownFrame() > 20; }));
    // The first frame of chapter 2 is the length of chapter 1 in frames; a chapter of 4000 ms at
    // 25 frames a second would give 100. Chapter 3 starts where the length of chapter 2 has been
    // added.
    const int chapter2 = chapters[0].durationMs * fixtures::kFramesPerSecond / 1000;
    const int chapter3 = chapter2 + chapters[1].durationMs * fixtures::kFramesPerSecond / 1000;
    struct Step {
        const char *what;
        std::function<void()> act;
        int from, to; // the frame expected on screen: from <= frame < to
    };
    // Except for the first, each step starts from the picture the one before left on screen. Jumps
    // to a chapter must land within 5 frames of its start, while the two steps that pause during
    // playback get wide ranges because the moment is left to the machine.
    const Step steps[] = {
        {"paused while playing, anywhere in a VOBU", [&] { key(Qt::Key_Space); }, 20, chapter2 + 50},
        {"next chapter", [&] { key(Qt::Key_PageDown); }, chapter2, chapter2 + 5},
        {"next chapter again", [&] { key(Qt::Key_PageDown); }, chapter3, chapter3 + 5},
        {"previous chapter", [&] { key(Qt::Key_PageUp); }, chapter2, chapter2 + 5},
        {"10 s back", [&] { key(Qt::Key_Left); }, 0, 5},
        {"playing on, paused again", [&] { key(Qt::Key_Space); QTest::qWait(700); key(Qt::Key_Space); }, 10, chapter3},
    };
    for (const Step &step : steps) {
        step.act();
        // Kept outside the lambda so that the last frame seen is there for the message and for the
        // comparison below.
        int frame = -1;
        ASSERT_TRUE(eventually([&] {
            frame = stillFrame();
            return frame >= step.from && frame < step.to;
        })) << step.what << ": frame " << frame;
        // Read only after the picture has settled, since the point is that the time shown belongs
        // to this very frame. One frame's duration is the tolerance, and 90 ticks make a
        // millisecond in the message.
        const engine::Ticks90k shown = control->osdFacts().position;
        EXPECT_LE(std::abs((shown - frameTime(frame)).count()), frameTime(1).count())
            << step.what << ": frame " << frame << " shown as " << shown.count() / 90.0 << " ms";
    }
}

TEST_F(VideoAreaControls, ThePositionBarMarksTheChaptersAndSeeksWhereClicked)
{
    using fixtures::timecode::chapters;
    play("timecode");
    ASSERT_TRUE(eventually([&] { return playing(1) && shownFrame() >= 0; }));
    key(Qt::Key_Space); // the 12 s title cannot run out meanwhile
    // Ticks and clicks are both placed as a share of this length, so it must be above zero before
    // going on.
    const engine::Ticks90k length = control->osdFacts().length;
    ASSERT_GT(length.count(), 0);
    // The bar as painted, once the display shows the place.
    const auto paintedTrack = [&] {
        key(Qt::Key_O);
        control->grab();
        return control->osdBarTrack();
    };
    ASSERT_FALSE(paintedTrack().isEmpty());
    // A tick where each chapter after the first starts, at its proportional place, as seen.
    const QImage shown = control->grab().toImage();
    const QRect track = control->osdBarTrack(); // where that paint drew it
    ASSERT_FALSE(track.isEmpty());
    EXPECT_TRUE(control->osdBox().contains(track)) << "with the times, in the display's box";
    // Holds the column where a tick begins. For a tick at columns 100 and 101 the first is stored
    // and the second skipped, as 100 is not less than 101 - 1. The count therefore fits ticks of
    // one or two columns.
    std::vector<int> tickColumns;
    for (int x = track.left(); x <= track.right(); ++x)
        if (QColor(shown.pixel(x, track.center().y())) == interactive::OsdLayer::BarTick && (tickColumns.empty() || tickColumns.back() < x - 1))
            tickColumns.push_back(x);
    std::vector<int> want;
    int startMs = 0;
    // Stops before the last chapter, whose end is the end of the title and gets no tick. startMs
    // sums the lengths so far: after chapter 1 it is the start of chapter 2, and times 90 it is in
    // ticks.
    for (std::size_t c = 0; c + 1 < chapters.size(); ++c) {
        startMs += chapters[c].durationMs;
        want.push_back(interactive::barColumn(engine::Ticks90k(std::int64_t(startMs) * 90), length, track));
    }
    // Has to stop the test on a mismatch, because the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(tickColumns.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_LE(std::abs(tickColumns[i] - want[i]), 1)
            << "chapter " << i + 2 << " at column " << tickColumns[i] - track.left() << " of " << track.width() << ", not " << want[i] - track.left();

    // A click seeks to the time under the pointer: the picture shown is within a VOBU of it
    // (libdvdnav's time search lands on a VOBU), and the time shown is that picture's own.
    const int vobuFrames = 15;
    struct Click {
        const char *what;
        int ms;
    };
    // The order makes the seeks go both ways, back from 7 s to 1.5 s and then forward to 10.5 s.
    // At 25 frames a second 7000 ms is frame 175, so frames 160 to 190 are accepted.
    const Click clicks[] = {{"in the second chapter", 7000}, {"back in the first", 1500}, {"in the last", 10500}};
    for (const Click &click : clicks) {
        // The display is asked for and painted again before the click, so that the bar is showing
        // and the column is worked out on the track as it lies now.
        const QRect now = paintedTrack();
        ASSERT_FALSE(now.isEmpty()) << click.what;
        const int x = interactive::barColumn(engine::Ticks90k(std::int64_t(click.ms) * 90), length, now);
        QTest::mouseClick(control.get(), Qt::LeftButton, Qt::NoModifier, QPoint(x, now.center().y()));
        const int target = click.ms * fixtures::kFramesPerSecond / 1000;
        int frame = -1;
        EXPECT_TRUE(eventually([&] {
            frame = stillFrame();
            return std::abs(frame - target) <= vobuFrames;
        })) << click.what << ": frame " << frame << ", asked for " << target;
        EXPECT_TRUE(control->engine()->paused()) << click.what << ": a seek while paused stays paused";
        const engine::Ticks90k position = control->osdFacts().position;
        EXPECT_LE(std::abs((position - frameTime(frame)).count()), frameTime(1).count()) << click.what;
    }

    // Beside the bar (the box's other rows, the picture) a click moves nothing.
    const int before = stillFrame();
    const QRect now = paintedTrack();
    // The point is above the track by three times its height, level with its middle across, so a
    // seek taken from the column alone would be noticed.
    QTest::mouseClick(control.get(), Qt::LeftButton, Qt::NoModifier, QPoint(now.center().x(), now.top() - 3 * now.height()));
    // Nothing happening cannot be waited for as a condition, so a seek wrongly started is given
    // time to show itself.
    QTest::qWait(300);
    EXPECT_EQ(stillFrame(), before);

    // Two quick clicks on the bar are two places asked for, not full screen.
    QWidget window;
    // A widget without a parent is a window in any case, so the isWindow() check below means
    // something only once the control sits in another one. setParent() hides the control, hence
    // the second show().
    control->setParent(&window);
    window.resize(control->size());
    window.show();
    control->show();
    const QRect inWindow = paintedTrack();
    QTest::mouseDClick(control.get(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(interactive::barColumn(engine::Ticks90k(5000 * 90), length, inWindow), inWindow.center().y()));
    EXPECT_FALSE(control->isWindow()) << "still in its window";
    int frame = -1;
    EXPECT_TRUE(eventually([&] {
        frame = stillFrame();
        return std::abs(frame - 5 * fixtures::kFramesPerSecond) <= vobuFrames;
    })) << "frame " << frame;
    // The window would delete its children when it goes out of scope, and the control belongs to
    // the fixture, so it has to be taken out first. The checks since setParent() are EXPECTs,
    // which do not return early past this line.
    control->setParent(nullptr);
}

TEST_F(VideoAreaControls, AClickOnThePositionBarIsRefusedWhereTheDiscProhibitsSearch)
{
    play("prohibited"); // 6 s: red, then blue from chapter 2 at 3 s; time search prohibited
    ASSERT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, fixtures::kRed); }));
    key(Qt::Key_Space);
    key(Qt::Key_O);
    control->grab();
    const QRect track = control->osdBarTrack();
    ASSERT_FALSE(track.isEmpty()) << "the bar shows where it cannot be used too";
    // Four fifths of 6 s is 4.8 s, well inside the blue chapter, so a seek that got through would
    // change both the chapter and the colour checked below.
    QTest::mouseClick(control.get(), Qt::LeftButton, Qt::NoModifier, QPoint(track.left() + track.width() * 4 / 5, track.center().y()));
    EXPECT_TRUE(osdShows(interactive::kNotAllowed));
    QTest::qWait(300);
    EXPECT_EQ(control->CurrentChapter(), 1);
    EXPECT_TRUE(shows(kPictureCentre, fixtures::kRed)) << "the picture is where it was";
}

TEST_F(VideoAreaControls, AScreenshotIsThePictureAsShownWithItsSubtitle)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const PicturesFolder pictures(home.filePath(QStringLiteral("Pictures")));
    // Starts out missing, and entryList() on a missing folder is empty, so the first check needs
    // no folder to be made.
    const QDir folder(home.filePath(QStringLiteral("Pictures/Cordalune")));
    const fixtures::SubpictureStream &stream = fixtures::basic::title1Subpictures[0];
    play("basic");
    ASSERT_TRUE(eventually([&] { return shows(centre(titleMenuButtons[0].rect), kSelected); }));
    key(Qt::Key_S);
    EXPECT_TRUE(folder.entryList(QDir::Files).isEmpty()) << "not while the disc's buttons have the keys";
    control->PlayTitle(1);
    ASSERT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, fixtures::kRed); }));
    key(Qt::Key_Space); // the paused picture is the one saved
    control->setCurrentSubpictureStream(0);
    control->setSubpictureOn(DvdTrue);
    ASSERT_TRUE(eventually([&] { return shows(centre(stream.rect), stream.colour); }));

    struct Case {
        const char *what;
        QSize widget;
    };
    // The first size has the picture's shape. In the second the picture is 640 wide with 130 black
    // pixels on either side, which must not end up in the file.
    const Case cases[] = {{"filling the area", {640, 480}}, {"between black bars", {900, 480}}};
    for (const Case &c : cases) {
        control->resize(c.widget);
        QCoreApplication::processEvents();
        // On the second pass the display may still name the first file. Only a name missing from
        // this list ends the wait, which also proves that the first screenshot was not
        // overwritten.
        const QStringList before = folder.entryList(QDir::Files);
        key(Qt::Key_S);
        QString saved;
        ASSERT_TRUE(eventually([&] {
            const QStringList lines = control->osdFrame().lines.filter(QStringLiteral("Saved "));
            // mid(6) cuts off the six characters of "Saved " and leaves the bare file name.
            saved = lines.isEmpty() ? QString() : lines.first().mid(6);
            return !saved.isEmpty() && !before.contains(saved);
        })) << c.what << ": " << control->osdFrame().lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(saved.contains(QStringLiteral(" - title 1 - "))) << saved.toStdString();
        EXPECT_FALSE(saved.contains(QLatin1Char('/')));
        const QImage png(folder.filePath(saved), "PNG");
        ASSERT_FALSE(png.isNull()) << c.what << ": " << saved.toStdString();

        // Against the video area as painted: the picture's place in it, the display's box over it.
        const QImage shown = control->grab().toImage();
        // Built from two corner points, both of them inside the rectangle, hence the last pixel's
        // coordinates and not the width and height.
        const QRect picture = QRect(widgetPoint({0, 0}), widgetPoint({fixtures::kVideoWidth - 1, fixtures::kVideoHeight - 1}));
        const QRect box = control->osdBox();
        ASSERT_FALSE(box.isEmpty()) << "the display names the file";
        EXPECT_LE(std::abs(png.width() - picture.width()), 1) << c.what << ": " << png.width() << " wide";
        EXPECT_LE(std::abs(png.height() - picture.height()), 1) << c.what;
        int compared = 0, differing = 0, boxShowsPicture = 0, boxPixels = 0;
        // Looks at one pixel in nine, which for 640x480 is 214 times 160, or 34240 points.
        for (int y = 0; y < png.height(); y += 3) {
            for (int x = 0; x < png.width(); x += 3) {
                const QPoint at = picture.topLeft() + QPoint(x, y);
                // The box is widened by 2 pixels so that its edge is not counted as picture when
                // the file is compared with the screen.
                if (box.adjusted(-2, -2, 2, 2).contains(at)) {
                    // Under the display: the picture there, not the display's text or box.
                    ++boxPixels;
                    // The screen cannot serve as reference here because the display covers it, so
                    // the pixel must have one of the two colours the scene is made of.
                    boxShowsPicture += near(png.pixel(x, y), fixtures::kRed) || near(png.pixel(x, y), stream.colour);
                    continue;
                }
                ++compared;
                const QRgb a = png.pixel(x, y), b = shown.pixel(at);
                // A pixel differs when one of its channels is more than 24 off.
                differing += std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qGreen(a) - qGreen(b)) > 24 || std::abs(qBlue(a) - qBlue(b)) > 24;
            }
        }
        // One percent may differ: of 30000 points compared, up to 300.
        EXPECT_LE(differing, compared / 100) << c.what << ": " << differing << " of " << compared << " pixels differ";
        EXPECT_EQ(boxShowsPicture, boxPixels) << c.what;
        // The file begins at the picture's corner and not at the widget's, so the offset of the
        // bars is taken off the point.
        const QPoint subtitle = widgetPoint(centre(stream.rect)) - picture.topLeft();
        EXPECT_TRUE(near(png.pixel(subtitle), stream.colour)) << c.what << ": the subtitle is in it";
    }
    EXPECT_TRUE(control->engine()->paused());
}

TEST_F(VideoAreaControls, AScreenshotThatCannotBeWrittenSaysSoInTheDisplay)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // A plain file stands where a parent folder is needed, so the folder cannot be created,
    // whatever rights the test runs with.
    QFile blocker(home.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // where the pictures folder would have to be
    blocker.close();
    const PicturesFolder pictures(home.filePath(QStringLiteral("file/Pictures")));
    play("plain");
    ASSERT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, fixtures::kRed); }));
    key(Qt::Key_S);
    EXPECT_TRUE(eventually([&] { return !control->osdFrame().lines.filter(QStringLiteral("Screenshot not saved: ")).isEmpty(); }))
        << control->osdFrame().lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a line, not a box";
    EXPECT_TRUE(playing(1)) << "playback goes on";
}

TEST_F(VideoAreaControls, ThePopupsChapterEntryIsDisabledWhereThereAreNoChapters)
{
    QWidget owner;
    NavigationMenu menu(&owner, *control);
    const auto chapterEntry = [&] {
        // The entry is read after the popup's own handler has run, so that it reflects the disc's
        // state at this moment. The pair holds whether the submenu is enabled and how many entries
        // it has.
        menu.PopupMenu1Popup();
        return std::pair{menu.Chapter->menuAction()->isEnabled(), int(menu.Chapter->actions().size())};
    };
    play("basic");
    ASSERT_TRUE(eventually([&] { return shows(centre(titleMenuButtons[0].rect), kSelected); }));
    EXPECT_EQ(chapterEntry(), std::pair(false, 0)) << "the title menu";
    control->PlayTitle(1);
    ASSERT_TRUE(eventually([&] { return playing(1); }));
    // The menu object is the one used for the title menu, so the entry has to be enabled and
    // filled again, not just once when it is built.
    EXPECT_EQ(chapterEntry(), std::pair(true, 3)) << "title 1";
    play("flows");
    ASSERT_TRUE(eventually([&] {
        // CurrentTitle() can throw while the disc is still getting under way; that counts as not
        // there yet, so the wait tries again and the test does not end with an exception.
        try {
            return control->CurrentTitle() == 0 && shows(kMenuBackground, fixtures::kMenuGrey);
        } catch (const DvdError &) {
            return false;
        }
    }));
    // Chapters listed for title 1 of the disc before must be gone, so the count is checked along
    // with the enabled state.
    EXPECT_EQ(chapterEntry(), std::pair(false, 0)) << "a title set's root menu";
}

} // namespace
