// Speed and trick play through the control the program hosts, on the folders whose pictures
// carry their frame number: how fast the picture on screen moves for each speed (frames of the
// title per second of sound handed to the device, the paced capture output being the device's
// clock), what sound is fed (the tone at its own pitch up to 2x, nothing while scanning), the
// pictures a scan shows (first pictures of VOBUs, earlier and earlier backward), the refusal
// where the disc prohibits scanning, the frame step, and the way back to the normal speed.

#include "tests/support/controlfixture.h"

#include "dvd/engine/engine.h"
#include "dvd/interactive/keycommands.h"

#include <QTest>

#include <algorithm>
#include <set>

namespace {

// A VOBU of the fixtures is one GOP of 15 pictures, opened by its I picture.
constexpr int GopLength = 15;

class TrickPlay : public ControlHarness {
protected:
    engine::Speed speed() const { return control->engine() ? control->engine()->speed() : engine::Speed{}; }

    // What was seen and heard over `ms` of sound handed to the device.
    struct Span {
        std::vector<int> frames; // the pictures seen, in the order they came (each once)
        std::vector<std::int16_t> sound;
        double seconds = 0;      // of sound handed out
        std::uint64_t shown = 0; // pictures the presenter showed meanwhile
    };
    Span watchFor(int ms)
    {
        Span span;
        const std::uint64_t shownBefore = control->engine()->presenterStats().presented.load();
        const std::size_t from = capture->capturedFrames();
        const std::size_t until = from + std::size_t(ms) * 48;
        while (capture->capturedFrames() < until) {
            const int frame = shownFrame();
            if (frame >= 0 && (span.frames.empty() || span.frames.back() != frame))
                span.frames.push_back(frame);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        const std::vector<std::int16_t> all = capture->captured();
        span.sound.assign(all.begin() + std::ptrdiff_t(from * 2), all.begin() + std::ptrdiff_t(std::min(until * 2, all.size())));
        span.seconds = double(span.sound.size() / 2) / 48000.0;
        span.shown = control->engine()->presenterStats().presented.load() - shownBefore;
        return span;
    }

    // Sample frames of the left channel louder than a whisper, per second of sound handed out.
    static double soundFedPerSecond(const Span &span)
    {
        std::size_t loud = 0;
        for (std::size_t i = 0; i < span.sound.size(); i += 2)
            loud += std::abs(int(span.sound[i])) > 200;
        return double(loud) / span.seconds;
    }

    // The tone's frequency by rising zero crossings of the left channel.
    static double toneFrequency(const Span &span)
    {
        std::optional<std::size_t> first, last;
        int crossings = 0;
        for (std::size_t i = 2; i < span.sound.size(); i += 2) {
            if (span.sound[i - 2] < 0 && span.sound[i] >= 0) {
                if (!first)
                    first = i / 2;
                last = i / 2;
                ++crossings;
            }
        }
        return crossings < 2 ? 0.0 : double(crossings - 1) * 48000.0 / double(*last - *first);
    }

    // Frames of the title per second of sound handed out, from the first to the last picture seen.
    static double filmRate(const Span &span)
    {
        if (span.frames.size() < 2)
            return 0;
        return std::abs(span.frames.back() - span.frames.front()) / double(fixtures::kFramesPerSecond) / span.seconds;
    }

    // The navigation in the reader program instead of a thread of this process.
    void useReaderProcess()
    {
        control.reset();
        DvdEngineControl::Options options;
        options.audioOutput = [this](engine::AudioFeed &feed) -> std::unique_ptr<engine::AudioOutput> {
            auto output = std::make_unique<engine::PacedAudioOutput>(feed, engine::PacedAudioOutput::Mode::Capture);
            capture = output.get();
            return output;
        };
        options.readerProgram = QStringLiteral(CORDALUNE_READER_PROGRAM);
        control = std::make_unique<DvdEngineControl>(nullptr, options);
        control->resize(640, 480);
        control->show();
    }

    void playFromAbout(std::string_view fixture, int frame)
    {
        play(fixture);
        ASSERT_TRUE(eventually([&] { return playing(1) && shownFrame() >= frame; })) << fixture;
    }
};

TEST_F(TrickPlay, UpToTwiceTheSpeedTheSoundPlaysOnAtItsPitch)
{
    struct Case {
        const char *what;
        int key;
        int presses;
        double rate;
    };
    const Case cases[] = {
        {"half speed", Qt::Key_BracketLeft, 1, 0.5},
        {"normal speed", Qt::Key_Backspace, 1, 1.0},
        {"twice the speed", Qt::Key_BracketRight, 1, 2.0},
    };
    playFromAbout("longcode", 10);
    for (const Case &c : cases) {
        key(Qt::Key_Backspace);
        key(c.key, c.presses);
        ASSERT_EQ(speed().rate, c.rate) << c.what;
        if (c.rate != 1.0)
            EXPECT_TRUE(osdShows(interactive::speedText({c.rate}))) << c.what;
        watchFor(300); // the change has been heard
        const Span span = watchFor(1500);
        EXPECT_NEAR(filmRate(span), c.rate, c.rate * 0.15) << c.what << ": pictures " << span.frames.front() << ".." << span.frames.back();
        // Pictures shown a second: the title's 25 times the rate, at twice the speed at least
        // as many as at the normal speed (the presenter may drop some it has no time for).
        EXPECT_GE(double(span.shown) / span.seconds, fixtures::kFramesPerSecond * std::min(c.rate, 1.0) * 0.8) << c.what;
        EXPECT_LE(double(span.shown) / span.seconds, fixtures::kFramesPerSecond * c.rate * 1.2) << c.what;
        EXPECT_GT(soundFedPerSecond(span), 48000 * 0.9) << c.what << ": the sound plays on";
        EXPECT_NEAR(toneFrequency(span), 440.0, 440.0 * 0.03) << c.what << ": the pitch is kept";
    }
}

TEST_F(TrickPlay, FasterAndBackwardTheFirstPicturesOfVobusAtTheSpeedWithoutSound)
{
    struct Case {
        const char *what;
        int key;
        Qt::KeyboardModifiers modifiers;
        int presses;
        engine::Speed speed;
    };
    const Case cases[] = {
        {"4x", Qt::Key_BracketRight, Qt::NoModifier, 2, {4}},
        {"8x", Qt::Key_BracketRight, Qt::NoModifier, 3, {8}},
        {"16x", Qt::Key_BracketRight, Qt::NoModifier, 4, {16}},
        {"4x back", Qt::Key_BraceLeft, Qt::ShiftModifier, 2, {4, true}},
        {"8x back", Qt::Key_BraceLeft, Qt::ShiftModifier, 3, {8, true}},
        {"16x back", Qt::Key_BraceLeft, Qt::ShiftModifier, 4, {16, true}},
    };
    playFromAbout("longcode", 10);
    for (const Case &c : cases) {
        // Backward from 9 s before the end, forward from the start: room for more than the time watched.
        int frame = -1;
        const auto reached = [&](int from, int to) {
            return eventually([&] {
                frame = shownFrame();
                return frame >= from * fixtures::kFramesPerSecond && frame < to * fixtures::kFramesPerSecond;
            });
        };
        key(Qt::Key_Backspace);
        key(Qt::Key_Home);
        ASSERT_TRUE(reached(0, 3)) << c.what << ": picture " << frame;
        if (c.speed.backward) {
            key(Qt::Key_Up); // held a second short of the end
            ASSERT_TRUE(reached(36, 40)) << c.what << ": picture " << frame;
            key(Qt::Key_Left);
            ASSERT_TRUE(reached(26, 32)) << c.what << ": picture " << frame;
        }
        key(c.key, c.presses, c.modifiers);
        ASSERT_EQ(speed(), c.speed) << c.what;
        EXPECT_TRUE(osdShows(interactive::speedText(c.speed))) << c.what;
        watchFor(250);
        const Span span = watchFor(1000);
        ASSERT_GE(span.frames.size(), 4u) << c.what;
        EXPECT_GT(filmRate(span), c.speed.rate * 0.6) << c.what << ": pictures " << span.frames.front() << ".." << span.frames.back();
        EXPECT_LT(filmRate(span), c.speed.rate * 1.35) << c.what << ": pictures " << span.frames.front() << ".." << span.frames.back();
        EXPECT_EQ(soundFedPerSecond(span), 0) << c.what << ": no sound while scanning";
        // A picture for each step of a VOBU or more: not the title's 25 a second.
        EXPECT_GE(double(span.shown) / span.seconds, 3.0) << c.what;
        EXPECT_LE(double(span.shown) / span.seconds, 16.0) << c.what;
        for (std::size_t i = 0; i < span.frames.size(); ++i) {
            EXPECT_EQ(span.frames[i] % GopLength, 0) << c.what << ": picture " << span.frames[i] << " is not a VOBU's first";
            if (i > 0) {
                if (c.speed.backward)
                    EXPECT_LT(span.frames[i], span.frames[i - 1]) << c.what << ": earlier and earlier";
                else
                    EXPECT_GT(span.frames[i], span.frames[i - 1]) << c.what << ": later and later";
            }
        }
    }
}

TEST_F(TrickPlay, ABackwardScanEndsAtTheTitlesStartAndPlaysOnFromThere)
{
    playFromAbout("timecode", 6 * fixtures::kFramesPerSecond);
    key(Qt::Key_BraceLeft, 3, Qt::ShiftModifier);
    ASSERT_EQ(speed(), (engine::Speed{8, true}));
    ASSERT_TRUE(eventually([&] { return speed().normal(); })) << "back to the normal speed at the start";
    EXPECT_TRUE(osdShows(interactive::speedText({})));
    const Span span = watchFor(800);
    ASSERT_GE(span.frames.size(), 10u);
    EXPECT_LT(span.frames.front(), 2 * GopLength) << "from the title's start";
    EXPECT_TRUE(std::is_sorted(span.frames.begin(), span.frames.end())) << "forward";
    EXPECT_GT(soundFedPerSecond(span), 48000 * 0.5) << "with its sound (the first of it waits for the picture)";
}

TEST_F(TrickPlay, ScanningIsRefusedWhereTheDiscProhibitsIt)
{
    struct Case {
        std::string_view fixture;
        int key;
        Qt::KeyboardModifiers modifiers;
        engine::Speed speed; // after the key
        QString message;
    };
    const QString notAllowed = interactive::kNotAllowed;
    const Case cases[] = {
        {"noscan", Qt::Key_BracketRight, Qt::NoModifier, {}, notAllowed},
        {"noscan", Qt::Key_BracketLeft, Qt::NoModifier, {}, notAllowed},
        {"noscan", Qt::Key_BraceLeft, Qt::ShiftModifier, {}, notAllowed},
        {"plain", Qt::Key_BracketRight, Qt::NoModifier, {2}, interactive::speedText({2})},
        {"plain", Qt::Key_BraceLeft, Qt::ShiftModifier, {2, true}, interactive::speedText({2, true})},
    };
    for (const Case &c : cases) {
        play(c.fixture);
        ASSERT_TRUE(eventually([&] { return playing(1) && control->engine()->presenterStats().presented > 5; })) << c.fixture;
        key(c.key, 1, c.modifiers);
        EXPECT_EQ(speed(), c.speed) << c.fixture << " key " << c.key;
        EXPECT_TRUE(osdShows(c.message)) << c.fixture << " key " << c.key;
        control->Stop();
    }
}

TEST_F(TrickPlay, FrameStepShowsTheNextPictureEachTime)
{
    playFromAbout("timecode", 20);
    key(Qt::Key_Period); // pauses
    ASSERT_TRUE(eventually([&] { return control->engine()->paused(); }));
    int frame = stillFrame();
    ASSERT_GE(frame, 20);
    for (int step = 1; step <= 6; ++step) {
        key(Qt::Key_Period);
        const int next = stillFrame();
        EXPECT_EQ(next, frame + 1) << "step " << step;
        frame = next;
    }
    EXPECT_TRUE(control->engine()->paused()) << "stepping stays paused";
    key(Qt::Key_Space);
    EXPECT_TRUE(eventually([&] { return shownFrame() > frame + 10; })) << "and plays on from there";
}

TEST_F(TrickPlay, AChapterOrTitleJumpOrAMenuBringsTheNormalSpeedBack)
{
    struct Case {
        const char *what;
        int speedKey;
        Qt::KeyboardModifiers modifiers;
        int presses;
        std::function<void(DvdEngineControl &)> act;
    };
    const Case cases[] = {
        {"next chapter at 2x", Qt::Key_BracketRight, Qt::NoModifier, 1,
         [](DvdEngineControl &c) { QTest::keyClick(&c, Qt::Key_PageDown); }},
        {"next chapter while scanning", Qt::Key_BracketRight, Qt::NoModifier, 2,
         [](DvdEngineControl &c) { QTest::keyClick(&c, Qt::Key_PageDown); }},
        {"previous chapter while scanning back", Qt::Key_BraceLeft, Qt::ShiftModifier, 2,
         [](DvdEngineControl &c) { QTest::keyClick(&c, Qt::Key_PageUp); }},
        {"chapter from the desktop at half speed", Qt::Key_BracketLeft, Qt::NoModifier, 1, [](DvdEngineControl &c) { c.PlayChapterInTitle(1, 2); }},
        {"title from the desktop while scanning", Qt::Key_BracketRight, Qt::NoModifier, 3, [](DvdEngineControl &c) { c.PlayTitle(2); }},
        {"the root menu while scanning", Qt::Key_BracketRight, Qt::NoModifier, 3, [](DvdEngineControl &c) { c.ShowMenu(3); }},
    };
    for (const Case &c : cases) {
        play("basic");
        ASSERT_TRUE(eventually([&] { return shows(centre(fixtures::basic::titleMenuButtons[0].rect), kSelected); })) << c.what;
        control->PlayTitle(1);
        ASSERT_TRUE(eventually([&] { return playing(1) && control->engine()->presenterStats().presented > 30; })) << c.what;
        if (c.speedKey == Qt::Key_BraceLeft)
            control->PlayChapterInTitle(1, 3);
        ASSERT_TRUE(eventually([&] { return control->osdFacts().chapter == (c.speedKey == Qt::Key_BraceLeft ? 3 : 1); })) << c.what;
        key(c.speedKey, c.presses, c.modifiers);
        ASSERT_FALSE(speed().normal()) << c.what;
        c.act(*control);
        EXPECT_TRUE(speed().normal()) << c.what;
        EXPECT_TRUE(osdShows(interactive::speedText({}))) << c.what;
        EXPECT_TRUE(eventually([&] { return control->osdFacts().speed.isEmpty(); })) << c.what;
        control->Stop();
    }
}

TEST_F(TrickPlay, ASeekWhileScanningKeepsTheSpeedAndTheScanGoesOnFromThere)
{
    playFromAbout("longcode", 10);
    key(Qt::Key_BracketRight, 2);
    ASSERT_EQ(speed(), engine::Speed{4});
    const Span before = watchFor(500);
    ASSERT_FALSE(before.frames.empty());
    key(Qt::Key_Right);
    const Span after = watchFor(1000);
    EXPECT_EQ(speed(), engine::Speed{4}) << "a seek keeps the speed";
    // 10 s further on at once, then on at 4x: not waiting the 2.5 s the jump would take at 4x.
    const auto landed = std::find_if(after.frames.begin(), after.frames.end(),
                                     [&](int f) { return f >= before.frames.back() + 9 * fixtures::kFramesPerSecond; });
    ASSERT_NE(landed, after.frames.end()) << "the seek shows its place";
    EXPECT_GE(after.frames.end() - landed, 3) << "and scans on from it";
    for (auto f = landed; f != after.frames.end(); ++f)
        EXPECT_EQ(*f % GopLength, 0) << *f;
}

// Paused in a scan, the picture holds (the reader waits for the resume, not for its next step)
// and the scan goes on at the resume, at its speed; with the navigation on a thread and in the
// reader program.
TEST_F(TrickPlay, APauseWhileScanningHoldsThePictureAndTheScanGoesOnAtTheResume)
{
    for (const bool readerProgram : {false, true}) {
        if (readerProgram)
            useReaderProcess();
        const char *const where = readerProgram ? "reader program" : "reader thread";
        playFromAbout("longcode", 10);
        key(Qt::Key_BracketRight, 3);
        ASSERT_EQ(speed(), engine::Speed{8}) << where;
        watchFor(500);
        key(Qt::Key_Space);
        ASSERT_TRUE(control->engine()->paused()) << where;
        const int held = stillFrame();
        const Span paused = watchFor(1000);
        ASSERT_FALSE(paused.frames.empty()) << where;
        EXPECT_EQ(std::set<int>(paused.frames.begin(), paused.frames.end()), std::set<int>{held}) << where << ": the picture holds";
        key(Qt::Key_Space);
        EXPECT_EQ(speed(), engine::Speed{8}) << where;
        const Span resumed = watchFor(1000);
        ASSERT_GE(resumed.frames.size(), 4u) << where;
        EXPECT_GT(resumed.frames.front(), held - 1) << where;
        EXPECT_GT(filmRate(resumed), 8 * 0.6) << where << ": pictures " << resumed.frames.front() << ".." << resumed.frames.back();
    }
}

TEST_F(TrickPlay, ScansAlikeWithTheNavigationInTheReaderProgram)
{
    useReaderProcess();
    playFromAbout("longcode", 10);
    key(Qt::Key_BracketRight, 3);
    ASSERT_EQ(speed(), engine::Speed{8});
    watchFor(250);
    const Span forward = watchFor(1000);
    ASSERT_GE(forward.frames.size(), 4u);
    EXPECT_GT(filmRate(forward), 8 * 0.6);
    EXPECT_EQ(soundFedPerSecond(forward), 0);
    for (std::size_t i = 0; i < forward.frames.size(); ++i) {
        EXPECT_EQ(forward.frames[i] % GopLength, 0) << forward.frames[i];
        if (i > 0)
            EXPECT_GT(forward.frames[i], forward.frames[i - 1]);
    }
    key(Qt::Key_BraceLeft, 3, Qt::ShiftModifier);
    ASSERT_EQ(speed(), (engine::Speed{8, true}));
    ASSERT_TRUE(eventually([&] { return speed().normal(); })) << "the backward scan ends at the title's start";
    const Span after = watchFor(800);
    ASSERT_GE(after.frames.size(), 10u);
    EXPECT_LT(after.frames.front(), 2 * GopLength);
    EXPECT_GT(soundFedPerSecond(after), 48000 * 0.5) << "with its sound (the first of it waits for the picture)";
}

} // namespace
