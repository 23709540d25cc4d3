// The master clock with an injected time source.

#include "dvd/engine/clock.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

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

TEST(Clock, AfterAJumpThePictureAnchorsBeforeTheSound)
{
    FakeTime time;
    Clock clock(time.source());
    clock.set(Ticks90k(5000), 0);
    clock.reset(1, Clock::First::Picture);
    EXPECT_FALSE(clock.set(Ticks90k(1000), 1, Clock::Source::Sound));
    EXPECT_FALSE(clock.position(1));
    EXPECT_TRUE(clock.set(Ticks90k(24400), 1, Clock::Source::Picture));
    EXPECT_EQ(clock.position(1), Ticks90k(24400));
    // Anchored: from here on the sound is master again.
    EXPECT_TRUE(clock.set(Ticks90k(24500), 1, Clock::Source::Sound));
    EXPECT_TRUE(clock.drivenByAudio(1));
}

TEST(Clock, SoundAnchorsAJumpWhenNoPictureComes)
{
    struct Case {
        Clock::First first;
        std::chrono::milliseconds after;
        bool soundAnchors;
    };
    for (const Case c : {Case{Clock::First::Any, 0ms, true}, Case{Clock::First::Picture, 0ms, false},
                         Case{Clock::First::Picture, Clock::PictureWait - 1ms, false},
                         Case{Clock::First::Picture, Clock::PictureWait, true}}) {
        FakeTime time;
        Clock clock(time.source());
        clock.reset(1, c.first);
        time.now += c.after;
        EXPECT_EQ(clock.set(Ticks90k(100), 1), c.soundAnchors) << c.after.count();
        EXPECT_EQ(clock.position(1).has_value(), c.soundAnchors) << c.after.count();
        // A timeline the disc breaks again by itself right after the jump waits the same way.
        EXPECT_EQ(clock.set(Ticks90k(100), 2), c.soundAnchors) << c.after.count();
        EXPECT_TRUE(clock.set(Ticks90k(200), 2, Clock::Source::Picture));
        EXPECT_TRUE(clock.set(Ticks90k(300), 2));
    }
}

TEST(Clock, RunsAtItsRateFromThePositionWhereTheRateChanged)
{
    // A rate change must not move the position (no jump of the picture), only how fast it runs
    // from there on; pause keeps it standing at any rate.
    struct Step {
        double rate;
        std::chrono::milliseconds elapsed;
        bool paused;
        std::int64_t expected; // position after the step, 90 kHz ticks
    };
    const Step steps[] = {
        {1.0, 1000ms, false, 90000},  {2.0, 0ms, false, 90000},     {2.0, 500ms, false, 180000},
        {0.5, 1000ms, false, 225000}, {0.5, 1000ms, true, 225000},  {2.0, 1000ms, true, 225000},
        {2.0, 250ms, false, 270000},  {1.0, 100ms, false, 279000},
    };
    FakeTime time;
    Clock clock(time.source());
    clock.set(Ticks90k(0), 1);
    for (const Step &step : steps) {
        clock.setPaused(step.paused);
        clock.setRate(step.rate);
        time.now += step.elapsed;
        EXPECT_EQ(clock.position(1), Ticks90k(step.expected)) << "rate " << step.rate << " for " << step.elapsed.count() << " ms";
        EXPECT_EQ(clock.rate(), step.rate);
    }
    // Setting it at a rate other than 1 runs on from the new position at that rate.
    clock.setRate(2.0);
    clock.set(Ticks90k(900000), 1);
    time.now += 100ms;
    EXPECT_EQ(clock.position(1), Ticks90k(900000 + 18000));
}

// What wakes a wait on the clock: every change that moves a picture's time, and nothing else
// (the sound setting the clock on its own timeline as it runs does so a hundred times a second).
// The time stands still here: where the clock ran to is where it was set.
TEST(Clock, CountsTheChangesThatMoveAPicturesTime)
{
    struct Row {
        const char *name;
        std::function<void(Clock &)> act;
        bool counts;
    };
    const Row rows[] = {
        {"pause", [](Clock &c) { c.setPaused(true); }, true},
        {"resume", [](Clock &c) { c.setPaused(true), c.setPaused(false); }, true},
        {"resume while playing", [](Clock &c) { c.setPaused(false); }, false},
        {"a new timeline", [](Clock &c) { c.reset(4); }, true},
        {"an older timeline's reset", [](Clock &c) { c.reset(2); }, false},
        {"set onto a later timeline", [](Clock &c) { c.set(Ticks90k(5000), 4); }, true},
        {"set on its own timeline where it ran to", [](Clock &c) { c.set(Ticks90k(1000), 3); }, false},
        {"set by an older timeline", [](Clock &c) { c.set(Ticks90k(5000), 2); }, false},
        {"interrupt", [](Clock &c) { c.interrupt(); }, true},
        {"another rate", [](Clock &c) { c.setRate(2.0); }, true},
        {"the same rate", [](Clock &c) { c.setRate(1.0); }, false},
        {"set 20 ms ahead of where it ran to", [](Clock &c) { c.set(Ticks90k(1000 + 1800), 3); }, true},
        {"set 20 ms behind", [](Clock &c) { c.set(Ticks90k(1000 - 1800), 3); }, true},
        {"set 5 ms off", [](Clock &c) { c.set(Ticks90k(1000 + 450), 3); }, false},
        {"the first set after a reset", [](Clock &c) { c.reset(3), c.set(Ticks90k(1000), 3); }, true},
    };
    for (const Row &row : rows) {
        FakeTime time;
        Clock clock(time.source());
        clock.set(Ticks90k(1000), 3);
        const std::uint64_t before = clock.changes();
        row.act(clock);
        EXPECT_EQ(clock.changes() != before, row.counts) << row.name;
        // A wait that starts after the change returns at once; one with nothing changed waits.
        EXPECT_EQ(clock.waitChange(before, 0us), row.counts) << row.name;
    }
}

TEST(Clock, AWaitWithoutEndWakesAtTheChange)
{
    FakeTime time;
    Clock clock(time.source());
    clock.set(Ticks90k(1000), 1);
    clock.setPaused(true);
    const std::uint64_t seen = clock.changes();
    std::atomic<bool> woken{false};
    std::thread waiter([&] {
        clock.waitChange(seen, std::nullopt);
        woken = true;
    });
    EXPECT_FALSE(clock.waitChange(seen, 20ms)) << "nothing has changed yet";
    EXPECT_FALSE(woken);
    clock.setPaused(false); // the resume is what the paused presenter waits for
    waiter.join();          // a lost wake-up hangs here
    EXPECT_TRUE(woken);
}

// A resume that waits for the sound (the device closed during the pause): the clock stands
// where the pause left it until the sound sets it, the output gives up the hold, or the wait
// runs out; then it runs on from there, never jumping back or ahead.
TEST(Clock, AResumeHeldForTheSoundStandsThenRunsOnFromThere)
{
    enum class End { Sound, Released, WaitRunsOut, NotArmed };
    struct Row {
        const char *name;
        End end;
        std::chrono::milliseconds before; // real time passed after the resume before it ends
        Ticks90k soundAt;                 // End::Sound: the position the sound sets
        Ticks90k standing;                // the position just before the end
        Ticks90k after;                   // 100 ms after the end
    };
    const Row rows[] = {
        {"the sound sets it where it stood", End::Sound, 30ms, Ticks90k(90000), Ticks90k(90000), Ticks90k(99000)},
        {"the sound a little behind", End::Sound, 30ms, Ticks90k(89100), Ticks90k(90000), Ticks90k(98100)},
        {"the output gives up (no device)", End::Released, 50ms, Ticks90k(0), Ticks90k(90000), Ticks90k(99000)},
        {"the wait runs out", End::WaitRunsOut, Clock::SoundWait, Ticks90k(0), Ticks90k(90000), Ticks90k(99000)},
        {"not armed: runs at once", End::NotArmed, 50ms, Ticks90k(0), Ticks90k(94500), Ticks90k(103500)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FakeTime time;
        Clock clock(time.source());
        clock.set(Ticks90k(90000), 1);
        clock.setPaused(true);
        if (row.end != End::NotArmed)
            clock.holdResumeForSound(true);
        time.now += 10s; // a long pause
        EXPECT_EQ(clock.position(1), Ticks90k(90000));
        const std::uint64_t before = clock.changes();
        clock.setPaused(false);
        time.now += row.before;
        EXPECT_EQ(clock.position(1), row.standing);
        const std::uint64_t resumed = clock.changes();
        EXPECT_GT(resumed, before);
        switch (row.end) {
        case End::Sound:
            ASSERT_TRUE(clock.set(row.soundAt, 1));
            EXPECT_GT(clock.changes(), resumed) << "a wait on the standing clock looks again";
            break;
        case End::Released:
            clock.holdResumeForSound(false);
            EXPECT_GT(clock.changes(), resumed);
            break;
        case End::WaitRunsOut:
        case End::NotArmed:
            break;
        }
        EXPECT_FALSE(clock.holdingForSound() && row.end != End::WaitRunsOut);
        time.now += 100ms;
        EXPECT_EQ(clock.position(1), row.after);
    }
}

// Armed, the hold waits for the next resume however the pause goes on: a picture's time set by
// a frame step or a jump while paused stands, and it is from there the resume waits.
TEST(Clock, AHeldResumeStandsAtWhatAStepOrAJumpSetWhilePaused)
{
    FakeTime time;
    Clock clock(time.source());
    clock.set(Ticks90k(90000), 1);
    clock.setPaused(true);
    clock.holdResumeForSound(true);
    clock.set(Ticks90k(93600), 1, Clock::Source::Picture); // a frame step
    EXPECT_TRUE(clock.holdingForSound()) << "only sound ends it";
    clock.reset(2, Clock::First::Picture); // a seek while paused
    time.now += 1s;
    clock.set(Ticks90k(450000), 2, Clock::Source::Picture);
    clock.setPaused(false);
    time.now += 40ms;
    EXPECT_EQ(clock.position(2), Ticks90k(450000));
    clock.setRate(2.0); // a speed change meanwhile keeps it standing
    time.now += 40ms;
    EXPECT_EQ(clock.position(2), Ticks90k(450000));
    ASSERT_TRUE(clock.set(Ticks90k(450000), 2));
    time.now += 100ms;
    EXPECT_EQ(clock.position(2), Ticks90k(450000 + 18000));
}
