// The pull side of the sound: what a device would be handed, and how it drives the clock.

#include "dvd/engine/audiooutput.h"

#include <gtest/gtest.h>
#include <thread>

using engine::AudioChunk;
using engine::AudioChunkQueue;
using engine::AudioFeed;
using engine::Clock;
using engine::Ticks90k;
using namespace std::chrono_literals;

namespace {

class Feed : public ::testing::Test {
protected:
    AudioChunk chunk(int serial, std::int64_t pts, std::int16_t value, std::size_t frames = 480, int choiceMade = 0)
    {
        AudioChunk c;
        c.serial = serial;
        c.pts = Ticks90k(pts);
        c.streamId = 0x80;
        c.choice = choiceMade;
        c.samples.assign(frames * 2, value);
        return c;
    }

    std::vector<std::int16_t> pull(std::size_t frames, std::chrono::microseconds latency = 0us)
    {
        std::vector<std::int16_t> out(frames * 2, 99);
        feed.fill(out, latency);
        return out;
    }

    std::chrono::steady_clock::time_point now{std::chrono::steady_clock::time_point() + 1h};
    Clock clock{[this] { return now; }};
    AudioChunkQueue chunks{48000};
    engine::AudioChoice choice;
    AudioFeed feed{chunks, clock, choice};
};

bool all(const std::vector<std::int16_t> &samples, std::int16_t value)
{
    return std::all_of(samples.begin(), samples.end(), [&](std::int16_t s) { return s == value; });
}

} // namespace

TEST_F(Feed, NothingQueuedIsSilenceAndLeavesTheClock)
{
    EXPECT_TRUE(all(pull(480), 0));
    EXPECT_FALSE(clock.position(0));
}

TEST_F(Feed, PlayedSoundSetsTheClockToWhatIsHeardNow)
{
    chunks.push(chunk(0, 90000, 7));
    EXPECT_TRUE(all(pull(480, 20ms), 7));
    // The first sample is heard 20 ms from now: the clock is 20 ms behind it.
    EXPECT_EQ(clock.position(0), Ticks90k(90000 - 1800));
    EXPECT_TRUE(clock.drivenByAudio(0));
}

TEST_F(Feed, ChunksDecodedBeforeTheUsersChoiceOrOnAnOldTimelineAreNotHeard)
{
    chunks.push(chunk(0, 0, 5)); // decoded before the user chose another stream
    engine::AudioPlan plan;
    plan.chosen = 0xC1;
    choice.choose(plan, 1);
    chunks.push(chunk(0, 0, 8, 480, choice.generation()));
    EXPECT_TRUE(all(pull(480), 8));

    chunks.flush(1);
    chunks.push(chunk(0, 0, 6, 480, choice.generation())); // refused: older than the flush
    chunks.push(chunk(1, 0, 9, 480, choice.generation()));
    EXPECT_TRUE(all(pull(480), 9));
}

TEST_F(Feed, SoundNotYetDueWaitsInSilence)
{
    clock.set(Ticks90k(0), 0, Clock::Source::Picture);
    chunks.push(chunk(0, 90000, 3)); // one second ahead of the clock
    EXPECT_TRUE(all(pull(480), 0));
    EXPECT_EQ(clock.position(0), Ticks90k(0));
    now += 1s;
    EXPECT_TRUE(all(pull(480), 3));
}

TEST_F(Feed, LongOverdueSoundIsSkippedToWhatIsDue)
{
    clock.set(Ticks90k(45000), 0, Clock::Source::Picture); // half a second in
    AudioChunk c = chunk(0, 0, 0, 48000);
    for (std::size_t i = 0; i < 48000; ++i)
        c.samples[2 * i] = c.samples[2 * i + 1] = std::int16_t(i / 480); // 10 ms steps
    chunks.push(std::move(c));
    const std::vector<std::int16_t> out = pull(480);
    EXPECT_EQ(out[0], 50); // starts at 0.5 s
}

TEST_F(Feed, ChunkSplitAcrossPulls)
{
    chunks.push(chunk(0, 0, 4, 600));
    EXPECT_TRUE(all(pull(480), 4));
    const std::vector<std::int16_t> second = pull(480);
    EXPECT_TRUE(std::all_of(second.begin(), second.begin() + 240, [](std::int16_t s) { return s == 4; }));
    EXPECT_TRUE(std::all_of(second.begin() + 240, second.end(), [](std::int16_t s) { return s == 0; }));
}

TEST_F(Feed, AfterAJumpSoundWaitsForThePictureThenJoinsAtIt)
{
    chunks.flush(1);
    clock.reset(1, Clock::First::Picture);
    AudioChunk c = chunk(1, 0, 0, 48000);
    for (std::size_t i = 0; i < 48000; ++i)
        c.samples[2 * i] = c.samples[2 * i + 1] = std::int16_t(1 + i / 480); // 10 ms steps
    chunks.push(std::move(c));
    EXPECT_TRUE(all(pull(480), 0));
    EXPECT_FALSE(clock.position(1)) << "the sound must not anchor the jump's clock";
    // The first decodable picture is 300 ms into the chapter's sound.
    clock.set(Ticks90k(27000), 1, Clock::Source::Picture);
    const std::vector<std::int16_t> out = pull(480);
    EXPECT_EQ(out[0], 31);
    EXPECT_TRUE(clock.drivenByAudio(1));
    EXPECT_EQ(clock.position(1), Ticks90k(27000));
}

// The silent output (no sound device) sleeps while paused instead of pulling silence: nothing
// is taken meanwhile, a resume plays what is queued, and Stop ends it at once while it sleeps
// (a lost wake-up hangs here).
TEST_F(Feed, ASilentOutputSleepsWhilePausedYetResumesAndStops)
{
    const auto within = [](auto done) {
        for (int i = 0; i < 500 && !done(); ++i)
            std::this_thread::sleep_for(10ms);
        return done();
    };
    clock.set(Ticks90k(0), 1);
    clock.setPaused(true);
    chunks.push(chunk(1, 0, 1000, 4800));
    engine::PacedAudioOutput output(feed, engine::PacedAudioOutput::Mode::Silent);
    output.start();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(chunks.size(), 1u) << "nothing is taken while paused";
    clock.setPaused(false);
    EXPECT_TRUE(within([&] { return chunks.size() == 0; })) << "the resume plays what is queued";
    clock.setPaused(true);
    std::this_thread::sleep_for(50ms);
    output.stop();
}
