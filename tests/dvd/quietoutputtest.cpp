// The sound outputs while nothing is heard: paused, or with nothing to play, no output pulls
// periodically. The SDL device (SDL's dummy driver here) closes after a moment of it and opens
// again when there is sound, the clock's resume waiting for that sound; the silent output sleeps.

#include "dvd/engine/audiooutput.h"

#include <atomic>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <thread>

using engine::AudioChunk;
using engine::AudioChunkQueue;
using engine::AudioFeed;
using engine::Clock;
using engine::Ticks90k;
using namespace std::chrono_literals;

namespace {

// Moved on by the test while an output's thread reads it.
struct FakeTime {
    std::atomic<std::chrono::steady_clock::time_point> now{std::chrono::steady_clock::time_point() + 1h};
    Clock::TimeSource source()
    {
        return [this] { return now.load(); };
    }
    void advance(std::chrono::steady_clock::duration by) { now = now.load() + by; }
};

// Waits for what another thread does, however slow the machine (the suite's timeout ends a
// wait that never ends); false only if it did not come in a minute.
template <class Done>
bool eventually(Done done)
{
    for (int i = 0; i < 6000 && !done(); ++i)
        std::this_thread::sleep_for(10ms);
    return done();
}

AudioChunk chunk(int serial, std::int64_t pts, std::size_t frames)
{
    AudioChunk c;
    c.serial = serial;
    c.pts = Ticks90k(pts);
    c.streamId = 0x80;
    c.samples.assign(frames * 2, std::int16_t(1000));
    for (std::size_t i = 0; i < frames; ++i)
        c.samples[2 * i] = c.samples[2 * i + 1] = std::int16_t(1 + i / 48); // 1 ms steps
    return c;
}

class QuietOutput : public ::testing::Test {
protected:
    FakeTime time;
    Clock clock{time.source()};
    AudioChunkQueue chunks{48000};
    engine::AudioChoice choice;
    AudioFeed feed{chunks, clock, choice};
};

} // namespace

// What an output does across a long pause, with the feed pulled by the test as a device would:
// the device closed (the hold armed), a resume, the time running on while the device opens, and
// its first pull. The sound goes on with the sample after the last one handed out, and the clock
// stands where the pause left it until then: no sound lost, no jump either way.
TEST_F(QuietOutput, AResumeAfterTheDeviceClosedGoesOnInStepWithTheSound)
{
    struct Row {
        const char *name;
        std::chrono::milliseconds opening; // from the resume to the reopened device's first pull
        bool hold;                         // the output armed the clock's hold as it closed
        Ticks90k clockAtFirstPull;         // before the pull
        Ticks90k clockAfter;               // set by the pull
    };
    // 10 ms pulls of 480 frames with a 10 ms latency, 10 ms apart: at the pause the feed has
    // handed out 0..20 ms and the clock stands at 0, what is heard then. The device plays out the
    // 10 ms it holds as it pauses, so the first pull after the resume (from 20 ms, heard 10 ms
    // later) puts the clock at 10 ms, the sound's own time, wherever the clock was.
    const Row rows[] = {
        {"device open again at once", 0ms, true, Ticks90k(0), Ticks90k(900)},
        {"device slow to open", 120ms, true, Ticks90k(0), Ticks90k(900)},
        {"no hold: the clock runs ahead and is set back", 120ms, false, Ticks90k(10800), Ticks90k(900)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FakeTime t;
        Clock c{t.source()};
        AudioChunkQueue q{48000};
        AudioFeed f{q, c, choice};
        q.push(chunk(0, 0, 4800));
        std::vector<std::int16_t> out(480 * 2);
        f.fill(out, 10ms);
        t.advance(10ms);
        f.fill(out, 10ms);
        ASSERT_EQ(out[0], 11); // 10 ms in
        ASSERT_EQ(c.position(0), Ticks90k(0));
        c.setPaused(true);
        f.fill(out, 10ms);
        EXPECT_EQ(out[0], 0) << "silence while paused";
        EXPECT_TRUE(f.quiet());
        t.advance(engine::SdlAudioOutput::QuietClose);
        EXPECT_GE(f.quietFor(), engine::SdlAudioOutput::QuietClose) << "time to close the device";
        if (row.hold)
            c.holdResumeForSound(true);
        t.advance(10s);
        EXPECT_EQ(c.position(0), Ticks90k(0));
        c.setPaused(false);
        f.waitForSound([] { return false; }); // returns at once: there is sound
        EXPECT_FALSE(f.quiet());
        t.advance(row.opening);
        EXPECT_EQ(c.position(0), row.clockAtFirstPull);
        f.fill(out, 10ms);
        EXPECT_EQ(out[0], 21) << "the sample after the last one handed out";
        EXPECT_EQ(c.position(0), row.clockAfter);
        EXPECT_FALSE(c.holdingForSound());
        t.advance(100ms);
        EXPECT_EQ(c.position(0), row.clockAfter + Ticks90k(9000)) << "and runs on from there";
    }
}

// The silent output (no device) pulls nothing while there is nothing to play, not only while
// paused: a still menu with no sound costs no wake-ups. Sound that comes is taken at once, and
// Stop ends it at once while it sleeps (a lost wake-up hangs here).
TEST_F(QuietOutput, ASilentOutputSleepsWithNothingToPlayAndWakesForSound)
{
    engine::PacedAudioOutput output(feed, engine::PacedAudioOutput::Mode::Silent);
    output.start();
    ASSERT_TRUE(eventually([&] { return output.pulls() >= 1; }));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(output.pulls(), 1u) << "it pulled again with nothing to play";
    chunks.push(chunk(0, 0, 4800));
    EXPECT_TRUE(eventually([&] { return chunks.size() == 0; })) << "the sound is taken";
    EXPECT_TRUE(eventually([&] { return clock.position(0).has_value(); })) << "and sets the clock";
    output.stop();
}

// The SDL device itself: closed after a moment of pause (by the clock's time), nothing taken
// while closed, open again at the resume and the sound queued at the pause played on; Stop while
// it is closed returns at once.
TEST_F(QuietOutput, TheSdlDeviceClosesAfterAMomentOfPauseAndOpensAgainAtTheResume)
{
    std::unique_ptr<engine::SdlAudioOutput> output = engine::SdlAudioOutput::open(feed);
    if (!output)
        GTEST_SKIP() << "no SDL sound device (SDL_AUDIODRIVER=dummy is the test's)";
    chunks.push(chunk(0, 0, 4800));
    output->start();
    ASSERT_TRUE(eventually([&] { return chunks.size() == 0 && clock.position(0).has_value(); }));
    clock.setPaused(true);
    chunks.push(chunk(0, 9000, 4800)); // queued during the pause
    ASSERT_TRUE(eventually([&] { return feed.quiet(); }));
    EXPECT_TRUE(output->deviceOpen()) << "not closed before the moment has passed";
    time.advance(engine::SdlAudioOutput::QuietClose);
    ASSERT_TRUE(eventually([&] { return !output->deviceOpen(); }));
    EXPECT_TRUE(clock.holdingForSound());
    const std::optional<Ticks90k> standing = clock.position(0);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(chunks.size(), 1u) << "nothing taken while closed";
    EXPECT_EQ(clock.position(0), standing);

    clock.setPaused(false);
    ASSERT_TRUE(eventually([&] { return output->deviceOpen() && output->opens() == 2; }));
    EXPECT_TRUE(eventually([&] { return chunks.size() == 0; })) << "the sound queued at the pause is played";
    EXPECT_FALSE(clock.holdingForSound());
    EXPECT_GT(clock.position(0), standing) << "the sound drives the clock on from where it stood";

    // Quiet again with nothing to play (not paused): closed again, and Stop while closed.
    ASSERT_TRUE(eventually([&] { return feed.quiet(); }));
    time.advance(engine::SdlAudioOutput::QuietClose);
    ASSERT_TRUE(eventually([&] { return !output->deviceOpen(); }));
    EXPECT_FALSE(clock.holdingForSound()) << "no hold when not paused";
    output->stop();
}

// A device that does not open again at the resume: playback goes on without sound - the clock
// runs, what is queued is taken (nothing upstream stays blocked on a full queue) - and Stop
// returns.
TEST_F(QuietOutput, ADeviceThatDoesNotOpenAgainLeavesPlaybackGoingOnSilently)
{
    std::unique_ptr<engine::SdlAudioOutput> output = engine::SdlAudioOutput::open(feed);
    if (!output)
        GTEST_SKIP() << "no SDL sound device (SDL_AUDIODRIVER=dummy is the test's)";
    // SDL reads the driver's name as it initialises the audio again: one that does not exist.
    void *sdl = ::dlopen(CORDALUNE_SDL2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(sdl, nullptr);
    // SDL_SetHintWithPriority(name, value, SDL_HINT_OVERRIDE), SDL_ResetHint(name): an override
    // wins over the environment's SDL_AUDIODRIVER.
    const auto setHint = reinterpret_cast<int (*)(const char *, const char *, int)>(::dlsym(sdl, "SDL_SetHintWithPriority"));
    const auto resetHint = reinterpret_cast<int (*)(const char *)>(::dlsym(sdl, "SDL_ResetHint"));
    constexpr int Override = 2;
    ASSERT_NE(setHint, nullptr);
    ASSERT_NE(resetHint, nullptr);
    output->start();
    clock.setPaused(true);
    ASSERT_TRUE(eventually([&] { return feed.quiet(); }));
    time.advance(engine::SdlAudioOutput::QuietClose);
    ASSERT_TRUE(eventually([&] { return !output->deviceOpen(); }));
    setHint("SDL_AUDIODRIVER", "no-such-driver", Override);
    clock.set(Ticks90k(0), 0, Clock::Source::Picture);
    chunks.push(chunk(0, 0, 4800));
    clock.setPaused(false);
    EXPECT_TRUE(eventually([&] { return chunks.size() == 0; })) << "the sound is still taken";
    EXPECT_FALSE(output->deviceOpen());
    EXPECT_EQ(output->opens(), 1);
    EXPECT_FALSE(clock.holdingForSound()) << "the clock does not wait for a device that is not there";
    output->stop();
    resetHint("SDL_AUDIODRIVER");
    ::dlclose(sdl);
}
