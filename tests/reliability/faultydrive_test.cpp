// A drive that hangs, crawls or fails, under the control as the program hosts it (FaultyDrive:
// open/read interposed for the disc's files). Every row asserts that the UI thread's event loop
// keeps turning - a 10 ms timer on the UI thread, whose longest gap must stay far below a
// freeze (the bound is about hanging, not speed) - and what the viewer then sees. A read
// blocked "for good" is released only by the test, after the action: any action that waited
// for it would never return, and the watchdog would end the test.

#include "faultydrive.h"
#include "playerprobe.h"
#include "watchdog.h"

#include "dvd/engine/engine.h"
#include "dvd/engine/lingeringthreads.h"
#include "fixtures.h"
#include "player/navigationmenu.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>

using namespace std::chrono_literals;
using reliability::Outcome;

namespace {

// The longest time the UI thread's loop went without running a 10 ms timer.
class LoopWatch {
public:
    LoopWatch()
    {
        m_since.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.restart());
        });
        m_timer.start(10);
    }
    qint64 longestGapMs() { return std::max(m_longest, m_since.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// A freeze, not a slow frame: far above any gap a loaded machine gives a turning loop.
qint64 freezeMs() { return 1000 * reliability::hangLimit(1s).count(); }

QRgb rgb(fixtures::Rgb c) { return qRgb(c.r, c.g, c.b); }

void pumpFor(std::chrono::milliseconds time)
{
    QElapsedTimer elapsed;
    elapsed.start();
    reliability::pumpUntil([&] { return elapsed.elapsed() >= time.count(); }, time + 1s);
}

class FaultyDriveTest {
protected:
    FaultyDriveTest() { faultydrive_clear(); }
    ~FaultyDriveTest()
    {
        faultydrive_clear();
        m_menu.reset();
        m_owner.reset();
        m_player.reset();
    }

    // Nothing of the player's may outlive the test: its reader is joined once its read returns.
    void expectNoThreadLeft()
    {
        EXPECT_TRUE(engine::LingeringThreads::instance().settle(std::chrono::milliseconds(1000 * reliability::hangLimit(10s).count())));
        EXPECT_TRUE(reliability::pumpUntil([&] { return reliability::threadCount() <= m_threadsBefore; }, reliability::hangLimit(10s)))
            << reliability::threadCount() << " threads, " << m_threadsBefore << " before";
    }

    std::unique_ptr<reliability::Player> m_player = std::make_unique<reliability::Player>();
    std::unique_ptr<QWidget> m_owner = std::make_unique<QWidget>();
    std::unique_ptr<NavigationMenu> m_menu = std::make_unique<NavigationMenu>(m_owner.get(), m_player->control());
    // Taken once the test's watchdog runs, before Play.
    int m_threadsBefore = reliability::threadCount();
};

// --- a read that never returns, and what the user does meanwhile ---------------------------------

enum class Action { Stop, Close, Jump, AudioSwitch, Popup };

const char *toString(Action a)
{
    switch (a) {
    case Action::Stop: return "Stop";
    case Action::Close: return "Close";
    case Action::Jump: return "Jump";
    case Action::AudioSwitch: return "AudioSwitch";
    case Action::Popup: return "Popup";
    }
    return "?";
}

class BlockedRead : public ::testing::TestWithParam<Action>, protected FaultyDriveTest {};

TEST_P(BlockedRead, ActionReturnsWhileTheReadHangsAndTakesEffectWhenItReturns)
{
    const Action action = GetParam();
    reliability::Watchdog watchdog(std::string("BlockedRead ") + toString(action), reliability::hangLimit(90s));
    m_threadsBefore = reliability::threadCount();
    DvdEngineControl &control = m_player->control();

    watchdog.phase("into title 1 of basic");
    ASSERT_EQ(m_player->play(fixtures::fixtureDir("basic"), reliability::hangLimit(20s)), Outcome::Played);
    control.PlayTitle(1);
    ASSERT_EQ(m_player->waitForColour(rgb(fixtures::basic::title1Chapters[0].colour), reliability::hangLimit(20s)), Outcome::Played);

    watchdog.phase("waiting for the reader to hang in the title's VOB");
    faultydrive_add("VTS_01_1.VOB", 0, -1, FaultyDriveBlock, 0);
    ASSERT_TRUE(reliability::pumpUntil([] { return faultydrive_blocked() > 0; }, reliability::hangLimit(20s)))
        << "the reader never read the VOB again";

    LoopWatch loop;
    QElapsedTimer took;
    took.start();
    watchdog.phase(std::string("the action during the hung read: ") + toString(action));
    switch (action) {
    case Action::Stop: control.Stop(); break;
    case Action::Close: m_menu.reset(); m_player->destroy(); break;
    case Action::Jump: control.PlayChapterInTitle(1, 3); break;
    case Action::AudioSwitch: control.setCurrentAudioStream(1); break;
    case Action::Popup: m_menu->PopupMenu1Popup(); break;
    }
    const qint64 actionMs = took.elapsed();
    EXPECT_EQ(faultydrive_blocked(), 1) << "the action waited for the read to return";
    pumpFor(300ms);
    EXPECT_LT(loop.longestGapMs(), freezeMs()) << "the UI thread froze";
    std::printf("[ measured ] %s during a hung read returned in %lld ms; longest UI loop gap %lld ms\n", toString(action),
                static_cast<long long>(actionMs), static_cast<long long>(loop.longestGapMs()));

    // What is seen while the drive still hangs.
    switch (action) {
    case Action::Stop:
        EXPECT_TRUE(m_player->sink().state().picture.image.isNull()) << "Stop goes black at once";
        EXPECT_TRUE(control.errorLine().isEmpty());
        break;
    case Action::Popup:
        ASSERT_TRUE(m_menu->Title && m_menu->Chapter && m_menu->AudioLang);
        EXPECT_EQ(m_menu->Title->actions().size(), 2);
        EXPECT_EQ(m_menu->Chapter->actions().size(), 3);
        EXPECT_EQ(m_menu->AudioLang->actions().size(), 3);
        break;
    default: break;
    }

    watchdog.phase("the read returns");
    const std::uint64_t before = m_player ? m_player->presented() : 0;
    faultydrive_clear();
    switch (action) {
    case Action::Stop:
        pumpFor(500ms);
        EXPECT_EQ(m_player->presented(), before) << "nothing plays after Stop";
        EXPECT_EQ(control.engine(), nullptr);
        break;
    case Action::Close: break;
    case Action::Jump:
        EXPECT_EQ(m_player->waitForColour(rgb(fixtures::basic::title1Chapters[2].colour), reliability::hangLimit(20s)), Outcome::Played);
        EXPECT_TRUE(reliability::pumpUntil([&] { return control.CurrentChapter() == 3; }, reliability::hangLimit(10s)));
        break;
    case Action::AudioSwitch:
        EXPECT_TRUE(reliability::pumpUntil([&] { return control.CurrentAudioStream() == 1; }, reliability::hangLimit(10s)));
        EXPECT_TRUE(reliability::pumpUntil([&] { return m_player->presented() > before + 10; }, reliability::hangLimit(10s)));
        break;
    case Action::Popup:
        EXPECT_TRUE(reliability::pumpUntil([&] { return m_player->presented() > before + 10; }, reliability::hangLimit(10s)));
        break;
    }
    m_menu.reset();
    m_player.reset();
    expectNoThreadLeft();
}

INSTANTIATE_TEST_SUITE_P(Actions, BlockedRead,
                         ::testing::Values(Action::Stop, Action::Close, Action::Jump, Action::AudioSwitch, Action::Popup),
                         [](const ::testing::TestParamInfo<Action> &info) { return std::string(toString(info.param)); });

} // namespace
