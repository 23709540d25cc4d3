// The disc reader process ended or stopped from outside while a disc of good files plays: the
// out-of-memory killer or a `kill -9` (SIGKILL), a quit signal sent to it alone, or SIGSTOP. In
// the disc's menu, in a title, paused in it and right after a seek. Ended, the video area says so
// in words without blaming the disc (paused, once the viewer resumes), and Play plays it again;
// stopped, Stop still returns, the stopped process goes, and Play plays again. Destruction leaves
// no thread.

#include "dvd/engine/discdamage.h"
#include "dvd/engine/engine.h"
#include "dvd/engine/readerprogram.h"
#include "dvd/playbacktransport.h"
#include "playerprobe.h"
#include "watchdog.h"

#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace std::chrono_literals;
using reliability::Outcome;

namespace {

// The disc reader this process started: a child whose name is the reader program's. 0 if none.
pid_t readerChild()
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the name may hold spaces, so read from its closing bracket.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        // A reader killed earlier may still be a zombie, not yet reaped by its channel thread.
        if (rest.size() > 1 && rest[0] != "Z" && rest[1].toInt() == ::getpid() && line.mid(open + 1, close - open - 1).startsWith("cordalune-rea"))
            return pid;
    }
    return 0;
}

bool gone(pid_t pid) { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }

enum class Where { MenuStill, Title, Paused, AfterSeek };

const char *toString(Where w)
{
    switch (w) {
    case Where::MenuStill: return "MenuStill";
    case Where::Title: return "Title";
    case Where::Paused: return "Paused";
    case Where::AfterSeek: return "AfterSeek";
    }
    return "?";
}

struct GoneCase {
    Where where;
    int signal;
};

std::string nameOf(const GoneCase &c)
{
    const char *signal = c.signal == SIGKILL ? "SIGKILL" : c.signal == SIGTERM ? "SIGTERM" : c.signal == SIGSTOP ? "SIGSTOP" : "other";
    return std::string(toString(c.where)) + "_" + signal;
}

void PrintTo(const GoneCase &c, std::ostream *os) { *os << nameOf(c); }

// Brings `player` on basic into `where`.
void reach(reliability::Player &player, Where where, reliability::Watchdog &watchdog)
{
    watchdog.phase("Play");
    ASSERT_EQ(player.play(fixtures::fixtureDir("basic"), 20s), Outcome::Played);
    ASSERT_TRUE(reliability::pumpUntil(
        [&] {
            engine::Engine *e = player.control().engine();
            return e && e->snapshot().domain == engine::NavDomain::VmgMenu && e->snapshot().inStill;
        },
        20s))
        << "the title menu's still never came";
    if (where == Where::MenuStill)
        return;
    watchdog.phase("PlayTitle(1)");
    player.control().PlayTitle(1);
    const fixtures::Rgb red = fixtures::basic::title1Chapters[0].colour;
    ASSERT_EQ(player.waitForColour(qRgb(red.r, red.g, red.b), 20s), Outcome::Played);
    if (where == Where::Paused) {
        watchdog.phase("Pause");
        ASSERT_TRUE(player.control().runTransport(TransportCommand::Pause));
    } else if (where == Where::AfterSeek) {
        watchdog.phase("seek");
        ASSERT_TRUE(player.control().runTransport(TransportCommand::SeekTo, 4s));
    }
}

class ReaderGone : public ::testing::TestWithParam<GoneCase> {
protected:
    static void SetUpTestSuite() { engine::setReaderProgram(QStringLiteral(CORDALUNE_READER_PROGRAM)); }
};

TEST_P(ReaderGone, SaysSoOrStopsAndPlaysAgain)
{
    const GoneCase c = GetParam();
    reliability::Watchdog watchdog(nameOf(c), reliability::hangLimit(90s));
    const int threadsBefore = reliability::threadCount();
    {
        reliability::Player player;
        reach(player, c.where, watchdog);
        const pid_t reader = readerChild();
        ASSERT_GT(reader, 0) << "no reader process: does the player run the reader in process?";
        ASSERT_EQ(::kill(reader, c.signal), 0);
        if (c.signal == SIGSTOP) {
            // Nothing to tell a stopped reader from a slow drive by; Stop must not wait for it.
            reliability::pumpFor(300ms);
            watchdog.phase("Stop with the reader stopped");
            player.stop();
            EXPECT_EQ(player.control().engine(), nullptr);
            EXPECT_TRUE(reliability::pumpUntil([&] { return gone(reader); }, 10s)) << "the stopped reader was left";
        } else {
            // Paused, the reader's channel may be waiting for the resume on the reader's behalf
            // and see the process gone only once the viewer resumes; the line comes then. If it
            // saw it already, playback has ended and there is nothing to resume.
            if (c.where == Where::Paused) {
                reliability::pumpFor(300ms);
                if (player.control().errorLine().isEmpty())
                    player.control().runTransport(TransportCommand::Resume);
            }
            watchdog.phase("waiting for the line");
            EXPECT_TRUE(reliability::pumpUntil([&] { return !player.control().errorLine().isEmpty(); }, 20s));
            EXPECT_EQ(player.control().errorLine(), engine::endedFromOutsideMessage());
            EXPECT_TRUE(reliability::pumpUntil([&] { return gone(reader); }, 10s)) << "the ended reader was not reaped";
        }
        watchdog.phase("Play again");
        EXPECT_EQ(player.play(fixtures::fixtureDir("basic"), 20s), Outcome::Played);
        EXPECT_TRUE(player.control().errorLine().isEmpty()) << player.control().errorLine().toStdString();
        const pid_t again = readerChild();
        EXPECT_GT(again, 0);
        EXPECT_NE(again, reader);
        player.stop();
        watchdog.phase("destruction");
    }
    EXPECT_TRUE(reliability::pumpUntil([&] { return reliability::threadCount() <= threadsBefore; }, 2s))
        << "threads before: " << threadsBefore << ", after: " << reliability::threadCount();
}

std::vector<GoneCase> allCases()
{
    std::vector<GoneCase> cases;
    for (Where w : {Where::MenuStill, Where::Title, Where::Paused, Where::AfterSeek})
        for (int signal : {SIGKILL, SIGSTOP})
            cases.push_back({w, signal});
    cases.push_back({Where::Title, SIGTERM});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Everywhere, ReaderGone, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<GoneCase> &info) { return nameOf(info.param); });

} // namespace
