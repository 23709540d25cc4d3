// What the engine answers about the navigation, and what its commands do, when they meet the
// reader at a chosen event: the reader runs a second ahead of the picture, and between the read
// that runs a cell's post commands and the one that tells of the new place libdvdnav's machine
// is already elsewhere. The commands are given from the reader's event hook, so each case meets
// the moment it names every time.

#include "tests/support/controlfixture.h"

#include "dvd/engine/navreader.h"

#include <functional>
#include <mutex>

namespace {

using engine::NavDomain;
using engine::NavMoment;
using engine::Ticks90k;
using namespace std::chrono_literals;

Ticks90k ms(int value) { return std::chrono::duration_cast<Ticks90k>(std::chrono::milliseconds(value)); }

class CommandsAtAnEvent : public PlayingControl {
protected:
    using When = std::function<bool(const engine::NavEventSeen &)>;
    using Act = std::function<void(engine::Engine &)>;

    void adjust(DvdEngineControl::Options &options) override
    {
        options.readerProgram.clear(); // the hook is the reader thread's
        options.navigationEvents = [this](const engine::NavEventSeen &seen) { onEvent(seen); };
    }

    // Once playing: at the first event after this that `when` accepts, `act` runs on the reader
    // thread (the reader waits for it, so nothing it asks has run yet); from then on every
    // event records what the engine answers.
    void arm(When when, Act act)
    {
        std::lock_guard lock(m_mutex);
        m_engine = control->engine();
        m_when = std::move(when);
        m_act = std::move(act);
        m_fired = false;
        m_answers.clear();
    }
    bool fired()
    {
        std::lock_guard lock(m_mutex);
        return m_fired;
    }
    std::vector<engine::NavSnapshot> answers()
    {
        std::lock_guard lock(m_mutex);
        return m_answers;
    }
    void disarm()
    {
        std::lock_guard lock(m_mutex);
        m_engine = nullptr;
    }
    void TearDown() override
    {
        disarm();
        PlayingControl::TearDown();
    }

    // `basic` starts in its title menu, `plain` in its title.
    void startTitle1Of(std::string_view disc)
    {
        play(disc);
        if (disc == "basic") {
            ASSERT_TRUE(eventually([&] { return control->engine()->snapshot().domain == NavDomain::VmgMenu; }));
            control->PlayTitle(1);
        }
        ASSERT_TRUE(eventually([&] { return playing(1, 1); }));
    }

private:
    void onEvent(const engine::NavEventSeen &seen)
    {
        std::lock_guard lock(m_mutex);
        if (!m_engine)
            return;
        if (!m_fired && m_when(seen)) {
            m_fired = true;
            m_act(*m_engine);
        } else if (m_fired && m_answers.size() < 4000) {
            m_answers.push_back(m_engine->snapshot());
        }
    }

    std::mutex m_mutex;
    engine::Engine *m_engine = nullptr;
    When m_when;
    Act m_act;
    bool m_fired = false;
    std::vector<engine::NavSnapshot> m_answers;
};

TEST_F(CommandsAtAnEvent, AJumpAsTheReaderReachesTheMenuAnswersTheTitleOnScreenThenWhereTheJumpLands)
{
    // Title 1 of `basic` ends in the title menu. Paused with its last second on screen, the
    // reader reads on into the menu until the queues are full; a chapter is asked as it reads
    // the menu's first packet.
    startTitle1Of("basic");
    engine::Engine &engine = *control->engine();
    engine.setPaused(true);
    engine::NavSnapshot atTheMenu, asked;
    arm([](const engine::NavEventSeen &seen) { return seen.event == DVDNAV_NAV_PACKET && seen.state.domain == NavDomain::VmgMenu; },
        [&](engine::Engine &e) {
            atTheMenu = e.snapshot();
            e.navigation().playChapter(1, 2);
            asked = e.snapshot();
        });
    engine.navigation().seekTime(1, ms(8800));
    ASSERT_TRUE(eventually([&] { return fired(); })) << "the reader reaches the menu";
    // Paused, the jump's first picture is shown all the same, and the answer is its own from
    // the moment a sink has it.
    ASSERT_TRUE(showsColour(fixtures::basic::title1Chapters[1].colour));
    const engine::NavSnapshot shown = engine.snapshot();
    disarm();
    EXPECT_EQ(shown.moment, NavMoment::OnScreen);
    EXPECT_EQ(shown.chapter, 2);

    for (const engine::NavSnapshot *state : {&atTheMenu, &asked}) {
        EXPECT_EQ(state->domain, NavDomain::Title) << "the menu is read, not shown";
        EXPECT_EQ(state->title, 1);
        EXPECT_EQ(state->chapter, 3);
    }
    const std::vector<engine::NavSnapshot> seen = answers();
    ASSERT_FALSE(seen.empty());
    bool landed = false;
    int reached = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const engine::NavSnapshot &state = seen[i];
        SCOPED_TRACE(i);
        ASSERT_EQ(state.domain, NavDomain::Title) << "never the menu the reader had read";
        ASSERT_EQ(state.title, 1);
        if (landed)
            ASSERT_EQ(state.chapter, 2) << "never back to the place left";
        landed = landed || state.chapter == 2;
        // Until the reader has run the chapter play, the seek's own place can be the one reached
        // and not shown yet (paused, its picture may still be on its way).
        if (state.moment == NavMoment::Reached && state.chapter == 2) {
            ++reached;
            // Where the chapter starts, its first VOBU's time; not where the reader has got to.
            EXPECT_GE(state.titleTime, ms(fixtures::basic::title1Chapters[0].durationMs - 40));
            EXPECT_LT(state.titleTime, ms(fixtures::basic::title1Chapters[0].durationMs + 700));
        }
    }
    EXPECT_TRUE(landed);
    EXPECT_GT(reached, 0) << "the chapter's first blocks are read before its picture shows";
}

struct WindowRow {
    const char *name;
    const char *disc;
    // Which event: the read after the title's last cell, where the machine has run the cell's
    // post commands (and, with `moved`, is already in the menu they call).
    int lastChapter;
    bool moved;
    std::function<void(engine::Navigation &)> command;
    fixtures::Rgb colour; // what plays after it
    int chapter;
};

class CommandInTheWindow : public CommandsAtAnEvent, public ::testing::WithParamInterface<WindowRow> {};

const WindowRow kWindowRows[] = {
    // `basic`'s title 1 calls the title menu at its end: the machine is in the menu, the reader's
    // state still in the title.
    {"SeekAsTheMachineCallsTheMenu", "basic", 3, true, [](engine::Navigation &n) { n.seekTime(1, ms(4500)); },
     fixtures::basic::title1Chapters[1].colour, 2},
    {"ChapterAsTheMachineCallsTheMenu", "basic", 3, true, [](engine::Navigation &n) { n.playChapter(1, 2); },
     fixtures::basic::title1Chapters[1].colour, 2},
    // `plain`'s title 1 ends with Exit: the machine has stopped, its stop is read next.
    {"ChapterAsTheMachineStops", "plain", 2, false, [](engine::Navigation &n) { n.playChapter(1, 1); }, fixtures::plain::chapters[0].colour, 1},
    {"SeekAsTheMachineStops", "plain", 2, false, [](engine::Navigation &n) { n.seekTime(1, ms(1000)); }, fixtures::plain::chapters[0].colour, 1},
    {"TitleAsTheMachineStops", "plain", 2, false, [](engine::Navigation &n) { n.playTitle(1); }, fixtures::plain::chapters[0].colour, 1},
};

INSTANTIATE_TEST_SUITE_P(Rows, CommandInTheWindow, ::testing::ValuesIn(kWindowRows), [](const auto &info) { return std::string(info.param.name); });

TEST_P(CommandInTheWindow, RunsAgainstTheMachineAsItIs)
{
    const WindowRow &row = GetParam();
    startTitle1Of(row.disc);
    arm(
        [&](const engine::NavEventSeen &seen) {
            return seen.event == DVDNAV_NOP && seen.state.domain == NavDomain::Title && seen.state.title == 1
                   && seen.state.chapter == row.lastChapter && seen.machineMoved == row.moved;
        },
        [&](engine::Engine &e) { row.command(e.navigation()); });
    ASSERT_TRUE(eventually([&] { return fired(); })) << "the title plays to its end";
    disarm();
    EXPECT_TRUE(eventually([&] { return playing(1, row.chapter); })) << "the command took the disc there";
    EXPECT_TRUE(showsColour(row.colour));
    EXPECT_TRUE(control->engine() != nullptr) << "still playing";
}

} // namespace
