// Pause in the engine's clock and sound feed, with an injected time source: the position stands
// still while paused and runs on from there, and the feed plays silence without using up sound.

#include "dvd/engine/audiooutput.h"
#include "dvd/engine/clock.h"

#include <gtest/gtest.h>

namespace {

using engine::Clock;
using engine::Ticks90k;
using namespace std::chrono_literals;

struct FakeTime {
    std::chrono::steady_clock::time_point now{std::chrono::steady_clock::time_point() + 1h};
    Clock::TimeSource source()
    {
        return [this] { return now; };
    }
};

TEST(Pause, TheClockStandsStillAndRunsOnFromThere)
{
    FakeTime time;
    Clock clock(time.source());
    clock.set(Ticks90k(90000), 1);
    time.now += 1s;
    clock.setPaused(true);
    EXPECT_TRUE(clock.paused());
    time.now += 5s;
    EXPECT_EQ(clock.position(1), Ticks90k(180000)) << "stood still at pause";
    clock.setPaused(true); // twice is once
    time.now += 1s;
    EXPECT_EQ(clock.position(1), Ticks90k(180000));

    // A jump while paused anchors the new timeline where its first picture is, and it stays.
    clock.reset(2);
    clock.set(Ticks90k(900), 2);
    time.now += 2s;
    EXPECT_EQ(clock.position(2), Ticks90k(900));

    clock.setPaused(false);
    EXPECT_FALSE(clock.paused());
    time.now += 500ms;
    EXPECT_EQ(clock.position(2), Ticks90k(900 + 45000)) << "runs on from where it stood";
}

TEST(Pause, TheFeedPlaysSilenceAndKeepsTheSound)
{
    FakeTime time;
    Clock clock(time.source());
    engine::AudioChunkQueue chunks(8);
    engine::AudioChoice choice;
    engine::AudioFeed feed(chunks, clock, choice);
    engine::AudioChunk chunk;
    chunk.samples.assign(480 * 2, std::int16_t(1000));
    chunk.pts = Ticks90k(0);
    chunk.serial = 1;
    chunk.streamId = 0x80;
    ASSERT_TRUE(chunks.push(std::move(chunk)));

    clock.setPaused(true);
    std::vector<std::int16_t> out(480 * 2, 7);
    feed.fill(out, 0us);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0) << "silence while paused";
    EXPECT_EQ(chunks.size(), 1u) << "nothing taken from the queue";
    EXPECT_FALSE(clock.position(1)) << "the feed set no clock";

    clock.setPaused(false);
    feed.fill(out, 0us);
    EXPECT_EQ(out.front(), 1000) << "the same sound once resumed";
    EXPECT_TRUE(clock.position(1));
}

} // namespace
