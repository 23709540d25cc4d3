// Damaged folders (made by make_damaged.py from the authored fixtures; the manifest in the
// build tree says exactly what each got): Play shows what can be read or says clearly why it
// cannot, never crashes or hangs, and Stop and destruction always work and leave no thread.

#include "playerprobe.h"
#include "watchdog.h"

#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

using namespace std::chrono_literals;
using reliability::Outcome;

namespace {

enum class Expect {
    Plays,    // pictures from what is readable
    Fails,    // a clear error
    Either,   // a picture or a clear error: the damage leaves nothing certain to read
};

struct DamagedCase {
    const char *name;
    Expect expect;
    // > 0 (basic's folders only): after the first picture (a menu), PlayTitle(title), where the
    // damage is, and wait for its first chapter's colour.
    int title = 0;
    Expect titleExpect = Expect::Plays;
};

void PrintTo(const DamagedCase &c, std::ostream *os) { *os << c.name; }

const DamagedCase Cases[] = {
    // The folders the damage is made from, as they are: what every other case is compared with.
    {"intact-plain", Expect::Plays},
    {"intact-basic", Expect::Plays, 1, Expect::Plays},
    {"vob-cut-at-sector", Expect::Plays},
    {"vob-cut-mid-sector", Expect::Plays},
    {"vob-cut-in-first-sector", Expect::Fails},
    {"vob-bit-flips", Expect::Plays, 1, Expect::Plays},
    {"vob-nav-flips", Expect::Plays},
    {"vob-zeroed-run", Expect::Plays},
    // libdvdread reads the BUP when the IFO is bad, so these can still play.
    {"vmg-ifo-zeroed", Expect::Either},
    {"vmg-ifo-truncated", Expect::Either},
    {"vmg-ifo-missing", Expect::Either},
    {"vmg-ifo-and-bup-zeroed", Expect::Fails},
    {"vts-ifo-missing", Expect::Plays, 1, Expect::Either},
    {"vts2-ifo-and-bup-missing", Expect::Plays, 2, Expect::Fails},
    {"vob-no-permission", Expect::Either}, // refined below: plays only where the mode is not enforced
    {"vob-is-directory", Expect::Fails},
    {"vob-empty", Expect::Fails},
    {"menu-vob-empty", Expect::Either},
    {"video-ts-no-dvd-files", Expect::Fails},
};

QString damagedDir(const char *name)
{
    const QLatin1String intact("intact-");
    if (QLatin1String(name).startsWith(intact))
        return fixtures::fixtureDir(std::string_view(name).substr(intact.size()));
    return QStringLiteral(CORDALUNE_DAMAGED_DIR "/%1/VIDEO_TS").arg(QLatin1String(name));
}

bool matches(Outcome outcome, Expect expect)
{
    switch (expect) {
    case Expect::Plays: return outcome == Outcome::Played;
    case Expect::Fails: return outcome == Outcome::Failed;
    case Expect::Either: return outcome == Outcome::Played || outcome == Outcome::Failed;
    }
    return false;
}

const char *toString(Expect expect)
{
    switch (expect) {
    case Expect::Plays: return "plays";
    case Expect::Fails: return "fails with an error";
    case Expect::Either: return "plays or fails with an error";
    }
    return "?";
}

// Thread counts return to the baseline once every engine thread is joined; a short wait covers
// threads of libraries that finish on their own just after.
void expectNoThreadLeft(int baseline)
{
    const bool back = reliability::pumpUntil([&] { return reliability::threadCount() <= baseline; }, 2s);
    EXPECT_TRUE(back) << "threads before: " << baseline << ", after: " << reliability::threadCount();
}

// Plays `directory` and checks the outcome against `c`, then stops and destroys the player.
void playDamaged(const QString &directory, const DamagedCase &c, Expect expect)
{
    reliability::Watchdog watchdog(c.name, reliability::hangLimit(60s));
    const int threadsBefore = reliability::threadCount();
    std::chrono::microseconds stopTime{}, destroyTime{};
    {
        reliability::Player player;
        watchdog.phase("Play");
        QString error;
        const Outcome outcome = player.play(directory, 20s, &error);
        std::printf("[%s] Play %s%s%s\n", c.name, reliability::toString(outcome), error.isEmpty() ? "" : ": ",
                    qPrintable(error));
        EXPECT_TRUE(matches(outcome, expect)) << "expected: " << toString(expect) << ", got: " << toString(outcome);
        if (outcome == Outcome::Failed) {
            EXPECT_FALSE(error.trimmed().isEmpty()) << "an error must say what is wrong";
        }

        if (c.title > 0 && outcome == Outcome::Played) {
            watchdog.phase("PlayTitle");
            QString titleError;
            Outcome titleOutcome = Outcome::Nothing;
            try {
                player.control().PlayTitle(c.title);
                const fixtures::Rgb first = fixtures::basic::titles[std::size_t(c.title - 1)].chapters[0].colour;
                titleOutcome = player.waitForColour(qRgb(first.r, first.g, first.b), 20s, &titleError);
            } catch (const DvdError &e) {
                titleError = QString::fromUtf8(e.what());
                titleOutcome = Outcome::Failed;
            }
            std::printf("[%s] PlayTitle(%d) %s%s%s\n", c.name, c.title, reliability::toString(titleOutcome),
                        titleError.isEmpty() ? "" : ": ", qPrintable(titleError));
            EXPECT_TRUE(matches(titleOutcome, c.titleExpect))
                << "PlayTitle(" << c.title << "): expected: " << toString(c.titleExpect)
                << ", got: " << toString(titleOutcome);
        }
        // A few more pictures, if any come, take the decoders over more of the damage.
        if (player.control().engine()) {
            watchdog.phase("playing on");
            const std::uint64_t seen = player.presented();
            reliability::pumpUntil([&] { return player.presented() >= seen + 25 || !player.control().engine(); }, 3s);
        }
        watchdog.phase("Stop");
        stopTime = player.stop();
        watchdog.phase("destruction");
        destroyTime = player.destroy();
    }
    std::printf("[%s] Stop %s, destruction %s\n", c.name, reliability::milliseconds(stopTime).c_str(),
                reliability::milliseconds(destroyTime).c_str());
    watchdog.phase("threads");
    expectNoThreadLeft(threadsBefore);
}

class DamagedDisc : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedDisc, PlaysWhatIsReadableOrFailsClearly)
{
    const DamagedCase &c = GetParam();
    const QString directory = damagedDir(c.name);
    ASSERT_TRUE(QDir(directory).exists()) << qPrintable(directory) << " missing: the corpus was not made";
    Expect expect = c.expect;
    if (QLatin1String(c.name) == QLatin1String("vob-no-permission")) {
        // Root reads a mode-000 file all the same.
        const bool readable = ::access(qPrintable(directory + QStringLiteral("/VTS_01_1.VOB")), R_OK) == 0;
        expect = readable ? Expect::Plays : Expect::Fails;
    }
    playDamaged(directory, c, expect);
}

INSTANTIATE_TEST_SUITE_P(Corpus, DamagedDisc, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<DamagedCase> &info) {
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

// A disc file that is a FIFO nobody writes to: open() on it blocks until a writer comes, so any
// open of it without O_NONBLOCK hangs the opener. Made here, in a temporary directory, because
// in the build tree anything that reads every file (grep -r) would block on it.
class DamagedDiscFifo : public ::testing::TestWithParam<const char *> {};

TEST_P(DamagedDiscFifo, FileThatBlocksOnOpenDoesNotHang)
{
    const QString fifoName = QLatin1String(GetParam());
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString directory = fixtures::copyFixture("plain", scratch.path(), fifoName);
    ASSERT_FALSE(directory.isEmpty());
    ASSERT_EQ(::mkfifo(qPrintable(directory + QLatin1Char('/') + fifoName), 0644), 0);
    const std::string label = "fifo " + fifoName.toStdString();
    playDamaged(directory, {label.c_str(), Expect::Fails}, Expect::Fails);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedDiscFifo, ::testing::Values("VTS_01_1.VOB", "VIDEO_TS.IFO", "VTS_01_0.IFO"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             std::string name = info.param;
                             name[name.find('.')] = '_';
                             return name;
                         });

} // namespace
