// Stop and destruction (what Close does to the control) in every state the engine can be in:
// just after Play (first play still running), in the title menu's still, playing a title, and
// while a jump is under way. Each must return and leave no engine thread behind; the times are
// printed for the record, never asserted (a generous watchdog catches a hang).

#include "playerprobe.h"
#include "watchdog.h"

#include "dvd/engine/engine.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace std::chrono_literals;
using reliability::Outcome;

namespace {

enum class State { FirstPlay, MenuStill, Title, DuringJump, DuringStreamSwitch };
enum class End { StopThenDestroy, DestroyOnly };

struct StopCase {
    State state;
    End end;
};

const char *toString(State s)
{
    switch (s) {
    case State::FirstPlay: return "FirstPlay";
    case State::MenuStill: return "MenuStill";
    case State::Title: return "Title";
    case State::DuringJump: return "DuringJump";
    case State::DuringStreamSwitch: return "DuringStreamSwitch";
    }
    return "?";
}

const char *toString(End e) { return e == End::StopThenDestroy ? "StopThenDestroy" : "DestroyOnly"; }

void PrintTo(const StopCase &c, std::ostream *os) { *os << toString(c.state) << "_" << toString(c.end); }

bool inMenuStill(reliability::Player &player)
{
    engine::Engine *e = player.control().engine();
    if (!e)
        return false;
    const engine::NavSnapshot s = e->snapshot();
    return s.domain == engine::NavDomain::VmgMenu && s.inStill && player.presented() > 0;
}

// Brings `player` (playing the basic fixture) into `state`.
void reach(reliability::Player &player, State state, reliability::Watchdog &watchdog)
{
    watchdog.phase("Play");
    player.control().setDVDDirectory(fixtures::fixtureDir("basic"));
    player.control().Play();
    if (state == State::FirstPlay)
        return;

    watchdog.phase("waiting for the menu still");
    ASSERT_TRUE(reliability::pumpUntil([&] { return inMenuStill(player); }, 20s)) << "the title menu's still never came";
    if (state == State::MenuStill)
        return;

    watchdog.phase("PlayTitle(1)");
    player.control().PlayTitle(1);
    QString error;
    const fixtures::Rgb red = fixtures::basic::title1Chapters[0].colour;
    const Outcome outcome = player.waitForColour(qRgb(red.r, red.g, red.b), 20s, &error);
    ASSERT_EQ(outcome, Outcome::Played) << "PlayTitle(1) from the menu " << reliability::toString(outcome) << ": "
                                        << qPrintable(error) << "; pictures: " << player.presented();
    // Into the title properly: a few more pictures.
    const std::uint64_t seen = player.presented();
    ASSERT_TRUE(reliability::pumpUntil([&] { return player.presented() >= seen + 10; }, 20s));
    if (state == State::Title)
        return;

    if (state == State::DuringJump) {
        watchdog.phase("PlayChapterInTitle(1, 3)");
        player.control().PlayChapterInTitle(1, 3);
    } else {
        watchdog.phase("stream switch");
        player.control().setCurrentAudioStream(1);
        player.control().setCurrentSubpictureStream(1);
        player.control().setSubpictureOn(DvdTrue);
    }
}

class StopInState : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopInState, ReturnsAndLeavesNoThread)
{
    const StopCase c = GetParam();
    const std::string label = std::string(toString(c.state)) + "/" + toString(c.end);
    reliability::Watchdog watchdog(label, reliability::hangLimit(60s));
    const int threadsBefore = reliability::threadCount();
    std::chrono::microseconds stopTime{-1}, destroyTime{};
    int threadsPlaying = 0;
    {
        reliability::Player player;
        reach(player, c.state, watchdog);
        ASSERT_NE(player.control().engine(), nullptr) << "playback ended on its own in state " << toString(c.state);
        threadsPlaying = reliability::threadCount();
        if (c.end == End::StopThenDestroy) {
            watchdog.phase("Stop");
            stopTime = player.stop();
            EXPECT_EQ(player.control().engine(), nullptr);
        }
        watchdog.phase("destruction");
        destroyTime = player.destroy();
    }
    std::printf("[%s] threads playing %d; Stop %s, destruction %s\n", label.c_str(), threadsPlaying,
                stopTime.count() < 0 ? "-" : reliability::milliseconds(stopTime).c_str(),
                reliability::milliseconds(destroyTime).c_str());
    EXPECT_GT(threadsPlaying, threadsBefore) << "the engine runs no thread of its own?";
    watchdog.phase("threads");
    EXPECT_TRUE(reliability::pumpUntil([&] { return reliability::threadCount() <= threadsBefore; }, 2s))
        << "threads before: " << threadsBefore << ", after: " << reliability::threadCount();
}

std::vector<StopCase> allCases()
{
    std::vector<StopCase> cases;
    for (State s : {State::FirstPlay, State::MenuStill, State::Title, State::DuringJump, State::DuringStreamSwitch})
        for (End e : {End::StopThenDestroy, End::DestroyOnly})
            cases.push_back({s, e});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(AllStates, StopInState, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<StopCase> &info) {
                             return std::string(toString(info.param.state)) + "_" + toString(info.param.end);
                         });

// Play again after Stop, many times over: every engine's threads and descriptors go with it.
TEST(StopInStateRepeated, PlayStopCyclesLeaveNothingBehind)
{
    reliability::Watchdog watchdog("play/stop cycles", reliability::hangLimit(120s));
    reliability::Player player;
    // One cycle first: libraries may keep a thread or a descriptor once loaded.
    player.control().setDVDDirectory(fixtures::fixtureDir("plain"));
    player.control().Play();
    ASSERT_TRUE(reliability::pumpUntil([&] { return player.presented() > 0; }, 20s));
    player.stop();
    const int threads = reliability::threadCount();
    const int fds = reliability::openFdCount();
    for (int i = 0; i < 10; ++i) {
        watchdog.phase("cycle " + std::to_string(i));
        const std::uint64_t seen = player.presented();
        player.control().Play();
        ASSERT_TRUE(reliability::pumpUntil([&] { return player.presented() > seen; }, 20s)) << "cycle " << i;
        player.stop();
    }
    EXPECT_TRUE(reliability::pumpUntil([&] { return reliability::threadCount() <= threads; }, 2s))
        << "threads after the first cycle: " << threads << ", after ten more: " << reliability::threadCount();
    // The last engine's descriptors go as its threads do, after Stop has returned: waited for alike.
    EXPECT_TRUE(reliability::pumpUntil([&] { return reliability::openFdCount() <= fds; }, 2s))
        << "descriptors after the first cycle: " << fds << ", after ten more: " << reliability::openFdCount();
}

} // namespace
