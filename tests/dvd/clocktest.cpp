// The master clock with an injected time source.

#include "dvd/engine/clock.h"

#include <gtest/gtest.h>

using engine::Clock;
using engine::Ticks90k;
using namespace std::chrono_literals;

namespace {

struct FakeTime {
    std::chrono::steady_clock::time_point now{std::chrono::steady_clock::time_point() + 1h};
    Clock::TimeSource source()
    {
        return [this] { return now; };
    }
};

} // namespace

TEST(Clock, UnsetUntilAnchoredThenRunsInRealTime)
{
    FakeTime time;
    Clock clock(time.source());
    EXPECT_FALSE(clock.position(0));
    clock.set(Ticks90k(90000), 0);
    time.now += 500ms;
    EXPECT_EQ(clock.position(0), Ticks90k(135000));
    EXPECT_FALSE(clock.position(1)); // another timeline
}

TEST(Clock, OlderTimelinesCannotSetIt)
{
    FakeTime time;
    Clock clock(time.source());
    clock.set(Ticks90k(1000), 3);
    clock.set(Ticks90k(999999), 2);
    EXPECT_EQ(clock.serial(), 3);
    EXPECT_EQ(clock.position(3), Ticks90k(1000));
}

TEST(Clock, ResetStartsAnUnsetTimeline)
{
    FakeTime time;
    Clock clock(time.source());
    clock.set(Ticks90k(1000), 1);
    clock.reset(2);
    EXPECT_EQ(clock.serial(), 2);
    EXPECT_FALSE(clock.position(2));
    EXPECT_FALSE(clock.position(1));
    clock.reset(1); // stale
    EXPECT_EQ(clock.serial(), 2);
}

TEST(Clock, SetAtAnEarlierMomentCountsTheTimeSince)
{
    FakeTime time;
    Clock clock(time.source());
    clock.set(Ticks90k(0), 0, time.now - 100ms);
    EXPECT_EQ(clock.position(0), Ticks90k(9000));
}

TEST(Clock, DrivenByAudioOnlyWhileSoundKeepsSettingIt)
{
    FakeTime time;
    Clock clock(time.source());
    clock.set(Ticks90k(0), 0, Clock::Source::Picture);
    EXPECT_FALSE(clock.drivenByAudio(0));
    clock.set(Ticks90k(0), 0, Clock::Source::Sound);
    EXPECT_TRUE(clock.drivenByAudio(0));
    EXPECT_FALSE(clock.drivenByAudio(1));
    time.now += 1s;
    EXPECT_FALSE(clock.drivenByAudio(0));
}
