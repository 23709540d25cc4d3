// A drive that hangs, crawls or fails, under the control as the program hosts it (FaultyDrive:
// open/read interposed for the disc's files). Every row asserts that the UI thread's event loop
// keeps turning - a 10 ms timer on the UI thread, whose longest gap must stay far below a
// freeze (the bound is about hanging, not speed) - and what the viewer then sees. A read
// blocked "for good" is released only by the test, after the action: any action that waited
// for it would never return, and the watchdog would end the test.

#include "faultydrive.h"
#include "loopwatch.h"
#include "tests/support/qtprinters.h"
#include "playerprobe.h"
#include "watchdog.h"
#include "windowplayer.h"

#include "dvd/engine/engine.h"
#include "dvd/playbacktransport.h"
#include "platform/offthread/lingeringthreads.h"
#include "dvd/engine/readerprocess.h"
#include "fixtures.h"
#include "player/navigationmenu.h"
#include "player/player.h"
#include "settings/inifile.h"
#include "tests/support/recordingdialogs.h"
#include "dvd/engine/audiooutput.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace std::chrono_literals;
using reliability::LoopWatch;
using reliability::Outcome;

namespace {

// A freeze, not a slow frame: far above any gap a loaded machine gives a turning loop.
qint64 freezeMs() { return 1000 * reliability::hangLimit(1s).count(); }

QRgb rgb(fixtures::Rgb c) { return qRgb(c.r, c.g, c.b); }

// The drive's faults are interposed in this executable, so the disc is read on a thread here
// (the in-process reader), but for the rows below that start the reader with the same seam
// linked in (ReaderWithTheSeam).
class ReadInThisProcess : public ::testing::Environment {
public:
    void SetUp() override { engine::setReaderProgram(QString()); }
};
[[maybe_unused]] ::testing::Environment *const readInThisProcess = ::testing::AddGlobalTestEnvironment(new ReadInThisProcess);

// For one row: the reader process, built with the interposed calls (it sees the rules given
// through $FAULTYDRIVE_GONE_FILE).
struct ReaderWithTheSeam {
    ReaderWithTheSeam() { engine::setReaderProgram(QStringLiteral(CORDALUNE_FAULTY_READER)); }
    ~ReaderWithTheSeam() { engine::setReaderProgram(QString()); }
};

// The file through which the disc reader process sees the test's "disc gone" rule, named to it in
// the environment for as long as this lives (an early return of an assertion included).
struct GoneFileSeam {
    GoneFileSeam()
    {
        const QByteArray goneFile = QDir(shared.path()).filePath(QStringLiteral("gone")).toLocal8Bit();
        ::setenv("FAULTYDRIVE_GONE_FILE", goneFile.constData(), 1);
    }
    ~GoneFileSeam() { ::unsetenv("FAULTYDRIVE_GONE_FILE"); }
    QTemporaryDir shared;
};

// The drive's rules hold for the process: each test starts and ends with none.
struct ClearedRules {
    ClearedRules() { faultydrive_clear(); }
    ~ClearedRules() { faultydrive_clear(); }
};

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
        EXPECT_TRUE(offthread::LingeringThreads::instance().settle(std::chrono::milliseconds(1000 * reliability::hangLimit(10s).count())));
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
    reliability::pumpFor(300ms);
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
        reliability::pumpFor(500ms);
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

// --- a drive that is slow or stuck while the disc is opened -----------------------------------

enum class Opening { SlowIfoPlay, StuckIfoStop, StuckIfoClose };

const char *toString(Opening o)
{
    switch (o) {
    case Opening::SlowIfoPlay: return "SlowIfoPlay";
    case Opening::StuckIfoStop: return "StuckIfoStop";
    case Opening::StuckIfoClose: return "StuckIfoClose";
    }
    return "?";
}

class OpeningDisc : public ::testing::TestWithParam<Opening>, protected FaultyDriveTest {};

TEST_P(OpeningDisc, PlayReturnsAtOnceAndTheAreaSaysTheDiscIsBeingRead)
{
    const Opening row = GetParam();
    reliability::Watchdog watchdog(std::string("OpeningDisc ") + toString(row), reliability::hangLimit(90s));
    m_threadsBefore = reliability::threadCount();
    DvdEngineControl &control = m_player->control();
    const bool slow = row == Opening::SlowIfoPlay;
    // Slow: every read of an IFO or its backup takes 40 ms. Stuck: VIDEO_TS.IFO never answers.
    if (slow) {
        faultydrive_add(".IFO", 0, -1, FaultyDriveDelay, 40);
        faultydrive_add(".BUP", 0, -1, FaultyDriveDelay, 40);
    } else {
        faultydrive_add("VIDEO_TS.IFO", 0, -1, FaultyDriveBlock, 0);
    }
    const int ifoReadsBefore = faultydrive_reads(".IFO") + faultydrive_reads(".BUP");

    LoopWatch loop;
    QElapsedTimer took;
    took.start();
    watchdog.phase("Play");
    control.setDVDDirectory(fixtures::fixtureDir("basic"));
    control.Play();
    control.PostStartCall();
    const qint64 playMs = took.elapsed();
    EXPECT_TRUE(control.opening()) << "Play waited for the disc";
    EXPECT_TRUE(reliability::pumpUntil([&] { return !control.opening() || !control.noticeLine().isEmpty(); }, reliability::hangLimit(10s)));
    EXPECT_EQ(control.noticeLine(), QStringLiteral("Reading the disc\u2026"));
    EXPECT_TRUE(control.errorLine().isEmpty());
    EXPECT_THROW(control.TitleCount(), DvdError) << "nothing is known of the disc yet";

    if (slow) {
        watchdog.phase("waiting for the slow disc's menu");
        EXPECT_EQ(m_player->waitForColour(rgb(fixtures::kMenuGrey), reliability::hangLimit(60s)), Outcome::Played);
        const qint64 openedMs = took.elapsed();
        EXPECT_FALSE(control.opening());
        EXPECT_TRUE(control.noticeLine().isEmpty());
        EXPECT_EQ(control.TitleCount(), 2);
        EXPECT_LT(loop.longestGapMs(), freezeMs()) << "the UI thread froze";
        std::printf("[ measured ] Play with 40 ms IFO reads returned in %lld ms; menu shown after %lld ms; %d IFO/BUP reads; "
                    "longest UI loop gap %lld ms\n",
                    static_cast<long long>(playMs), static_cast<long long>(openedMs),
                    faultydrive_reads(".IFO") + faultydrive_reads(".BUP") - ifoReadsBefore, static_cast<long long>(loop.longestGapMs()));
    } else {
        ASSERT_TRUE(reliability::pumpUntil([] { return faultydrive_blocked() > 0; }, reliability::hangLimit(10s)));
        took.restart();
        watchdog.phase("Stop or Close while VIDEO_TS.IFO hangs");
        if (row == Opening::StuckIfoStop) {
            control.PreStopCall();
            control.Stop();
        } else {
            m_menu.reset();
            m_player->destroy();
        }
        const qint64 stopMs = took.elapsed();
        EXPECT_EQ(faultydrive_blocked(), 1) << "the action waited for the read";
        reliability::pumpFor(300ms);
        EXPECT_LT(loop.longestGapMs(), freezeMs()) << "the UI thread froze";
        std::printf("[ measured ] %s while VIDEO_TS.IFO hangs: Play returned in %lld ms, the action in %lld ms; longest UI loop gap %lld ms\n",
                    toString(row), static_cast<long long>(playMs), static_cast<long long>(stopMs),
                    static_cast<long long>(loop.longestGapMs()));
        if (row == Opening::StuckIfoStop) {
            EXPECT_FALSE(control.opening());
            EXPECT_TRUE(control.noticeLine().isEmpty()) << "Stop clears the line";
            EXPECT_THROW(control.TitleCount(), DvdError);
        }
        faultydrive_clear();
        if (row == Opening::StuckIfoStop) {
            reliability::pumpFor(500ms);
            EXPECT_EQ(m_player->presented(), 0u) << "nothing plays after Stop";
            EXPECT_EQ(control.engine(), nullptr);
        }
    }
    m_menu.reset();
    m_player.reset();
    expectNoThreadLeft();
}

INSTANTIATE_TEST_SUITE_P(Rows, OpeningDisc, ::testing::Values(Opening::SlowIfoPlay, Opening::StuckIfoStop, Opening::StuckIfoClose),
                         [](const ::testing::TestParamInfo<Opening> &info) { return std::string(toString(info.param)); });



// --- unreadable sectors in the title -------------------------------------------------------------

// Sectors 20-39 of plain's title VOB lie inside its first (red) chapter of 72 or so.
constexpr std::int64_t kSector = 2048;

// Failing reads and sectors read as zeroes (no NAV pack where one must be) in the first chapter.
class UnreadablePatch : public ::testing::TestWithParam<FaultyDriveAction> {};

TEST_P(UnreadablePatch, PlaybackSkipsItAndPlaysOn)
{
    ClearedRules rules;
    reliability::Watchdog watchdog("UnreadablePatch", reliability::hangLimit(90s));
    faultydrive_add("VTS_01_1.VOB", 20 * kSector, 40 * kSector, GetParam(), 0);
    LoopWatch loop;
    reliability::Player player;
    QString error;
    ASSERT_EQ(player.play(fixtures::fixtureDir("plain"), reliability::hangLimit(20s), &error), Outcome::Played) << qPrintable(error);
    EXPECT_EQ(player.waitForColour(rgb(fixtures::plain::chapters[1].colour), reliability::hangLimit(20s), &error), Outcome::Played)
        << "the second chapter, after the bad sectors: " << qPrintable(error);
    if (GetParam() == FaultyDriveFail) {
        EXPECT_GT(faultydrive_failed(), 0) << "the damage was never met";
    }
    watchdog.phase("playing to the end");
    EXPECT_TRUE(reliability::pumpUntil([&] { return player.control().engine() == nullptr; }, reliability::hangLimit(30s)));
    EXPECT_TRUE(player.control().errorLine().isEmpty()) << qPrintable(player.control().errorLine());
    EXPECT_LT(loop.longestGapMs(), freezeMs());
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadablePatch, ::testing::Values(FaultyDriveFail, FaultyDriveZero),
                         [](const ::testing::TestParamInfo<FaultyDriveAction> &info) {
                             return std::string(info.param == FaultyDriveFail ? "Eio" : "Zeroes");
                         });

TEST(UnreadableArea, NothingReadableAheadEndsWithWordsAndPlayComesBackThere)
{
    ClearedRules rules;
    reliability::Watchdog watchdog("UnreadableArea end", reliability::hangLimit(90s));
    reliability::Player player;
    DvdEngineControl &control = player.control();
    // Everything from sector 20 to the end of the title is unreadable.
    faultydrive_add("VTS_01_1.VOB", 20 * kSector, -1, FaultyDriveFail, 0);
    ASSERT_EQ(player.play(fixtures::fixtureDir("plain"), reliability::hangLimit(20s)), Outcome::Played);
    const engine::Ticks90k firstPts = player.sink().state().picture.pts;
    control.PostStartCall();
    watchdog.phase("waiting for the end");
    ASSERT_TRUE(reliability::pumpUntil([&] { return control.engine() == nullptr; }, reliability::hangLimit(30s)));
    EXPECT_TRUE(control.errorLine().startsWith(QStringLiteral("The disc cannot be read beyond this point (title 1, chapter ")))
        << qPrintable(control.errorLine());

    // The drive reads again (the disc was wiped): Play goes on from the bad place, not from the start.
    watchdog.phase("Play again");
    faultydrive_clear();
    const std::uint64_t before = player.presented();
    control.Play();
    control.PostStartCall();
    ASSERT_TRUE(reliability::pumpUntil([&] { return player.presented() > before; }, reliability::hangLimit(20s)));
    EXPECT_GT(player.sink().state().picture.pts, firstPts + engine::Ticks90k(45000)) << "Play started the title over";
    EXPECT_TRUE(control.errorLine().isEmpty());
}

// --- the disc pulled out ---------------------------------------------------------------------------

// Every open, stat and read on the disc failing while a title plays: the disc reader process
// (the player's own, with this file's open/read linked in, seeing the test's rule through
// $FAULTYDRIVE_GONE_FILE) gives up or goes down with libdvdnav; the player says the disc is
// gone and nothing else, Stop and destruction work, and Play works again once it is back.
class DiscGone : public ::testing::TestWithParam<bool> {};

// The disc back in the drive: Play shows pictures again with no line left, and Stop.
void playsOnceItIsBack(reliability::Player &player)
{
    faultydrive_clear();
    DvdEngineControl &control = player.control();
    const std::uint64_t before = player.presented();
    control.Play();
    EXPECT_TRUE(reliability::pumpUntil([&] { return player.presented() > before; }, reliability::hangLimit(20s)));
    EXPECT_TRUE(control.errorLine().isEmpty()) << qPrintable(control.errorLine());
    control.Stop();
} // true: Play once more while it is out

TEST_P(DiscGone, EndsWithTheLineAndPlayWorksOnceItIsBack)
{
    ClearedRules rules;
    reliability::Watchdog watchdog("DiscGone", reliability::hangLimit(90s));
    GoneFileSeam gone;
    ReaderWithTheSeam reader;
    const QString disc = fixtures::fixtureDir("plain");
    {
        LoopWatch loop;
        reliability::Player player;
        DvdEngineControl &control = player.control();
        ASSERT_EQ(player.play(disc, reliability::hangLimit(20s)), Outcome::Played);
        faultydrive_disc_gone(QFile::encodeName(disc).constData());
        watchdog.phase("waiting for the end");
        ASSERT_TRUE(reliability::pumpUntil([&] { return control.engine() == nullptr; }, reliability::hangLimit(30s)));
        EXPECT_EQ(control.errorLine().toStdString(), "The disc was removed or can no longer be read");
        EXPECT_LT(loop.longestGapMs(), freezeMs());
        if (GetParam()) {
            // Play while it is still out: it cannot be opened, and says so.
            watchdog.phase("Play while gone");
            QString error;
            EXPECT_EQ(player.play(disc, reliability::hangLimit(20s), &error), Outcome::Failed);
            EXPECT_FALSE(error.isEmpty());
        }
        watchdog.phase("Play once it is back");
        playsOnceItIsBack(player);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DiscGone, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return std::string(info.param ? "PlayWhileGone" : "PlayOnceBack"); });

// The disc pulled elsewhere than in a playing title: in the disc's menu (its still reads nothing
// until a button is chosen), paused (nothing reads until the resume) and right after a seek. The
// viewer's next step (the choice, the resume) or the seek itself meets the missing disc: the line
// in words, the loop never held up, and Play works once the disc is back.
enum class PulledIn { MenuStill, Paused, AfterSeek };

class DiscGoneWhere : public ::testing::TestWithParam<PulledIn> {};

TEST_P(DiscGoneWhere, TheNextStepSaysSoAndPlayWorksOnceItIsBack)
{
    const PulledIn where = GetParam();
    ClearedRules rules;
    reliability::Watchdog watchdog("DiscGoneWhere", reliability::hangLimit(90s));
    GoneFileSeam gone;
    ReaderWithTheSeam reader;
    const QString disc = fixtures::fixtureDir("basic");
    {
        LoopWatch loop;
        reliability::Player player;
        DvdEngineControl &control = player.control();
        ASSERT_EQ(player.play(disc, reliability::hangLimit(20s)), Outcome::Played);
        ASSERT_TRUE(reliability::pumpUntil(
            [&] {
                engine::Engine *e = control.engine();
                return e && e->snapshot().domain == engine::NavDomain::VmgMenu && e->snapshot().inStill;
            },
            reliability::hangLimit(20s)))
            << "the title menu's still never came";
        if (where != PulledIn::MenuStill) {
            control.PlayTitle(1);
            const fixtures::Rgb red = fixtures::basic::title1Chapters[0].colour;
            ASSERT_EQ(player.waitForColour(qRgb(red.r, red.g, red.b), reliability::hangLimit(20s)), Outcome::Played);
        }
        if (where == PulledIn::Paused) {
            ASSERT_TRUE(control.runTransport(TransportCommand::Pause));
        }
        if (where == PulledIn::AfterSeek) {
            ASSERT_TRUE(control.runTransport(TransportCommand::SeekTo, 5s));
        }
        watchdog.phase("the disc pulled");
        faultydrive_disc_gone(QFile::encodeName(disc).constData());
        reliability::pumpFor(300ms);
        if (where == PulledIn::MenuStill)
            control.PlayTitle(1);
        if (where == PulledIn::Paused) {
            EXPECT_TRUE(control.runTransport(TransportCommand::Resume));
        }
        watchdog.phase("waiting for the end");
        ASSERT_TRUE(reliability::pumpUntil([&] { return control.engine() == nullptr; }, reliability::hangLimit(30s)))
            << "still playing; the line: " << qPrintable(control.errorLine());
        EXPECT_EQ(control.errorLine().toStdString(), "The disc was removed or can no longer be read");
        EXPECT_LT(loop.longestGapMs(), freezeMs());
        watchdog.phase("Play once it is back");
        playsOnceItIsBack(player);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DiscGoneWhere, ::testing::Values(PulledIn::MenuStill, PulledIn::Paused, PulledIn::AfterSeek),
                         [](const ::testing::TestParamInfo<PulledIn> &info) {
                             return std::string(info.param == PulledIn::MenuStill ? "MenuStill"
                                                : info.param == PulledIn::Paused  ? "Paused"
                                                                                  : "AfterSeek");
                         });

// The same in the program's window: the disc pulled while its title plays, the line in words,
// Play once it is back (the button, its message box answered), and Close writes the settings.
TEST(DiscGoneInTheWindow, CloseWritesTheSettings)
{
    ClearedRules rules;
    reliability::Watchdog watchdog("DiscGoneInTheWindow", reliability::hangLimit(90s));
    GoneFileSeam gone;
    ReaderWithTheSeam reader;
    RecordingDialogs dialogs;
    const QString disc = fixtures::fixtureDir("plain");
    const QString settings = QDir(gone.shared.path()).filePath(QStringLiteral("Cordalune.ini"));
    {
        reliability::WindowPlayer window(settings, gone.shared.path() + QLatin1Char('/'));
        DvdEngineControl &control = window.control();
        ASSERT_TRUE(window.pressPlay(disc, reliability::hangLimit(20s)));
        faultydrive_disc_gone(QFile::encodeName(disc).constData());
        watchdog.phase("waiting for the end");
        ASSERT_TRUE(reliability::pumpUntil([&] { return control.engine() == nullptr; }, reliability::hangLimit(30s)));
        EXPECT_EQ(control.errorLine().toStdString(), "The disc was removed or can no longer be read");
        watchdog.phase("Play once it is back");
        faultydrive_clear();
        EXPECT_TRUE(window.pressPlay(disc, reliability::hangLimit(20s)));
        EXPECT_TRUE(control.errorLine().isEmpty()) << qPrintable(control.errorLine());
        watchdog.phase("Close");
        window.form().close();
    }
    EXPECT_EQ(IniFile(settings).readString(QStringLiteral("Option"), QStringLiteral("DVDDirectory"), {}), disc + QLatin1Char('/'));
    EXPECT_TRUE(dialogs.errors().isEmpty()) << qPrintable(dialogs.errors().join(QLatin1Char('\n')));
}

} // namespace

// A title whose program chain ends in a return to the disc's menu (basic's title 1): when
// nothing ahead reads, playback ends with the line in words in the title rather than running
// that return, and Play comes back to the title, not to the menu.
TEST(UnreadableArea, NothingReadableAheadDoesNotRunTheTitlesEndCommands)
{
    ClearedRules rules;
    reliability::Watchdog watchdog("UnreadableArea title end", reliability::hangLimit(90s));
    reliability::Player player;
    DvdEngineControl &control = player.control();
    faultydrive_add("VTS_01_1.VOB", 20 * kSector, -1, FaultyDriveFail, 0);
    ASSERT_EQ(player.play(fixtures::fixtureDir("basic"), reliability::hangLimit(20s)), Outcome::Played);
    control.PostStartCall();
    ASSERT_EQ(player.waitForColour(rgb(fixtures::kMenuGrey), reliability::hangLimit(20s)), Outcome::Played);
    control.PlayTitle(1);
    watchdog.phase("waiting for the end");
    ASSERT_TRUE(reliability::pumpUntil([&] { return control.engine() == nullptr; }, reliability::hangLimit(30s)))
        << "playback went on (the title's end command took the disc to its menu)";
    EXPECT_TRUE(control.errorLine().startsWith(QStringLiteral("The disc cannot be read beyond this point (title 1, chapter ")))
        << qPrintable(control.errorLine());

    watchdog.phase("Play again");
    faultydrive_clear();
    control.Play();
    control.PostStartCall();
    EXPECT_EQ(player.waitForColour(rgb(fixtures::basic::title1Chapters[0].colour), reliability::hangLimit(20s)), Outcome::Played);
    EXPECT_EQ(control.CurrentTitle(), 1) << "Play started the disc over";
    EXPECT_TRUE(control.errorLine().isEmpty());
}
