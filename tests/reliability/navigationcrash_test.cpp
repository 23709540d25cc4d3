// Navigation data that takes libdvdread or libdvdnav down: each fixture is an authored folder
// with its IFO and BUP cut or changed the way damaged discs are. The disc reader process goes
// down with the library; the player says so in words, and Stop, Play of a good disc and
// destruction work afterwards. The player process's own heap is checked by the sanitizer build.

#include "dvd/dvdenginecontrol.h"
#include "dvd/engine/audiooutput.h"
#include "dvd/engine/readerprocess.h"
#include "player/player.h"
#include "settings/inifile.h"
#include "tests/support/recordingdialogs.h"
#include "playerprobe.h"
#include "watchdog.h"
#include "windowplayer.h"

#include "fixtures.h"

#include <QDir>
#include <QToolButton>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

using namespace std::chrono_literals;
using reliability::Outcome;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    file.write(bytes);
}

// The change applied to an IFO, and alike to its BUP (libdvdread falls back to the backup).
using Change = std::function<void(QByteArray &)>;

void changeWithBackup(const QString &folder, const QString &ifo, const Change &change)
{
    for (const QString &name : {ifo, QString(ifo).replace(QLatin1String(".IFO"), QLatin1String(".BUP"))}) {
        QByteArray bytes = readAll(QDir(folder).filePath(name));
        ASSERT_FALSE(bytes.isEmpty()) << qPrintable(name);
        change(bytes);
        writeAll(QDir(folder).filePath(name), bytes);
    }
}

Change cutAt(int size)
{
    return [size](QByteArray &bytes) { bytes.truncate(size); };
}

int bigEndian(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | quint8(bytes[at + i]);
    return int(value);
}

// Where a program chain starts in an IFO's bytes.
using PgcAt = int (*)(const QByteArray &);

// VIDEO_TS.IFO's first-play PGC (VMGI_MAT +0x84, a byte offset).
int firstPlayPgc(const QByteArray &bytes) { return bigEndian(bytes, 0x84, 4); }

// The first PGC of the first language unit of a menu table at `sector`.
int firstMenuPgc(const QByteArray &bytes, int sector)
{
    const int unit = sector * 2048;
    const int pgcit = unit + bigEndian(bytes, unit + 8 + 4, 4);
    return pgcit + bigEndian(bytes, pgcit + 8 + 4, 4);
}

// VIDEO_TS.IFO's first menu PGC (the VMGM's table at VMGI_MAT +0xC8).
int firstVmgMenuPgc(const QByteArray &bytes) { return firstMenuPgc(bytes, bigEndian(bytes, 0xC8, 4)); }

// A VTS IFO's first title PGC (VTS_PGCIT at VTSI_MAT +0xCC).
int firstTitlePgc(const QByteArray &bytes)
{
    const int pgcit = bigEndian(bytes, 0xCC, 4) * 2048;
    return pgcit + bigEndian(bytes, pgcit + 8 + 4, 4);
}

enum class Commands { Pre, Post };

// The first pre or post command of the PGC at `pgc` made `command` (eight bytes).
Change pgcCommand(PgcAt pgc, Commands which, QByteArray command)
{
    return [pgc, which, command](QByteArray &bytes) {
        const int at = pgc(bytes);
        const int table = at + bigEndian(bytes, at + 0xE4, 2); // PGC: its command table's offset
        const int pre = bigEndian(bytes, table, 2), post = bigEndian(bytes, table + 2, 2);
        ASSERT_GT(which == Commands::Pre ? pre : post, 0) << "no such command to change";
        bytes.replace(table + 8 + (which == Commands::Pre ? 0 : 8 * pre), 8, command);
    };
}

// The first-play program's first command made `command` (eight bytes).
Change firstPlayCommand(QByteArray command) { return pgcCommand(firstPlayPgc, Commands::Pre, std::move(command)); }

// The first byte of cell `cell`'s playback entry (block mode in bits 7-6, block type in 5-4)
// made `flags`.
Change cellFlags(PgcAt pgc, int cell, quint8 flags)
{
    return [pgc, cell, flags](QByteArray &bytes) {
        const int at = pgc(bytes);
        ASSERT_GE(bigEndian(bytes, at + 3, 1), cell) << "no such cell";
        bytes[at + bigEndian(bytes, at + 0xE8, 2) + 24 * (cell - 1)] = char(flags);
    };
}

struct CrashCase {
    const char *name;
    const char *disc;
    const char *ifo;
    Change change;
    int title;            // 0: the damage shows at Play; else at PlayTitle(title) from the menu
    const char *expected; // the line in words; nullptr: any, as long as there is one
    const char *never = nullptr; // a line it must not be (the reader's crash, where it is mended)
    std::chrono::seconds wait = std::chrono::seconds(20); // for the line, after PlayTitle
};

void PrintTo(const CrashCase &c, std::ostream *os) { *os << c.name; }

const char *const VmgDamaged = "The disc's navigation data is damaged (VIDEO_TS.IFO); playback stopped";

// A VIDEO_TS.IFO cut inside its title table: libdvdread 6.1.3's ifoOpen frees the table twice
// as it gives up, which takes the reader down; the player's own build of it has that mended
// (scripts/dvdread), and the folder is refused in words as it opens.
#ifdef CORDALUNE_DVDREAD_OWN
const char *const VmgCut = "Not a DVD-Video folder: VIDEO_TS.IFO is damaged";
#else
const char *const VmgCut = VmgDamaged;
#endif

// With the check the reader lives on and says what libdvdnav says; which words those are is
// not this row's concern, only that the reader did not go down.
#ifdef CORDALUNE_DVDNAV_COMMANDS_CHECKED
const char *const FirstPlayJumpSays = nullptr;
const char *const FirstPlayJumpNever = VmgDamaged;
#else
const char *const FirstPlayJumpSays = VmgDamaged;
const char *const FirstPlayJumpNever = nullptr;
#endif

#ifdef CORDALUNE_DVDNAV_NAVIGATION_CHECKED
const char *const FirstCommandsEnd = "The disc ended its own playback before anything played: its first commands stop it";
const char *const FirstCommandsFaulty =
    "The disc's navigation is faulty: its commands break the DVD rules before anything plays, so playback stopped";
const char *const CommandsFaulty = "The disc's navigation is faulty: its commands break the DVD rules, so playback stopped";
#endif

const CrashCase Cases[] = {
    {"vmg-cut-2400", "basic", "VIDEO_TS.IFO", cutAt(2400), 0, VmgCut},
    {"vmg-cut-3000", "basic", "VIDEO_TS.IFO", cutAt(3000), 0, VmgCut},
    {"vmg-cut-3900", "basic", "VIDEO_TS.IFO", cutAt(3900), 0, VmgCut},
    // libdvdnav cannot open the title set (on other discs: null reads once it is entered).
    {"vts-cut-short", "basic", "VTS_01_0.IFO", cutAt(3 * 2048), 1, nullptr},
    // JumpSS to a title set's menu with no title set named, from first play: libdvdnav 6.1.1
    // asserts it came from a title set's menu and aborts; with the player's own build the disc's
    // navigation ends there instead (scripts/dvdnav).
    {"first-play-jumps-to-no-title-set", "basic", "VIDEO_TS.IFO",
     firstPlayCommand(QByteArray::fromHex("3006000100830000")), 0, FirstPlayJumpSays, FirstPlayJumpNever},
#ifdef CORDALUNE_DVDNAV_NAVIGATION_CHECKED
    // The disc's first command is Exit: the disc ends itself, and says nothing of reading.
    {"first-play-exits", "basic", "VIDEO_TS.IFO", firstPlayCommand(QByteArray::fromHex("3001000000000000")), 0,
     FirstCommandsEnd},
    // Links to cell 0 and program 0 (LinkCN, LinkPGN), which libdvdnav 6.1.1 asserts against;
    // a menu chain whose pre command links to itself (LinkPGCN 1), which looped for ever inside
    // one libdvdnav call; all before anything plays.
    {"first-play-links-to-cell-0", "basic", "VIDEO_TS.IFO", firstPlayCommand(QByteArray::fromHex("2007000000000000")), 0,
     FirstCommandsFaulty},
    {"first-play-links-to-program-0", "basic", "VIDEO_TS.IFO", firstPlayCommand(QByteArray::fromHex("2006000000000000")), 0,
     FirstCommandsFaulty},
    {"menu-links-to-itself", "basic", "VIDEO_TS.IFO",
     pgcCommand(firstVmgMenuPgc, Commands::Pre, QByteArray::fromHex("2004000000000001")), 0, FirstCommandsFaulty},
    // Title 1's post command links to its own tail (LinkTailPGC): the post commands again, for
    // ever, once the title has played.
    {"title-post-links-to-its-own-tail", "basic", "VTS_01_0.IFO",
     pgcCommand(firstTitlePgc, Commands::Post, QByteArray::fromHex("200100000000000d")), 1, CommandsFaulty, nullptr,
     std::chrono::seconds(40)},
    // An unknown special instruction (the menu's pre command) is passed over, and cells whose
    // block type contradicts their mode play as normal cells: the menu and title 1 play, and
    // nothing is said within a few seconds of it.
    {"menu-unknown-instruction", "basic", "VIDEO_TS.IFO",
     pgcCommand(firstVmgMenuPgc, Commands::Pre, QByteArray::fromHex("0004000000000000")), 1, "", nullptr,
     std::chrono::seconds(4)},
    {"cell-of-no-block-with-a-block-type", "basic", "VTS_01_0.IFO", cellFlags(firstTitlePgc, 1, 0x10), 1, "", nullptr,
     std::chrono::seconds(4)},
    {"cell-first-in-a-block-of-no-type", "basic", "VTS_01_0.IFO", cellFlags(firstTitlePgc, 1, 0x40), 1, "", nullptr,
     std::chrono::seconds(4)},
#endif
};

class NavigationCrash : public ::testing::TestWithParam<CrashCase> {
protected:
    // The default already; said here because these rows are about the reader process.
    static void SetUpTestSuite() { engine::setReaderProgram(QStringLiteral(CORDALUNE_READER_PROGRAM)); }
};

// Thread counts return to the baseline once every engine thread is joined.
void expectNoThreadLeft(int baseline)
{
    const bool back = reliability::pumpUntil([&] { return reliability::threadCount() <= baseline; }, 2s);
    EXPECT_TRUE(back) << "threads before: " << baseline << ", after: " << reliability::threadCount();
}

// Play of `directory`, and PlayTitle(title) from its first picture when `title` > 0: the line
// in words that ends it ("" when it played on).
QString lineInWords(reliability::Player &player, const QString &directory, int title, std::chrono::seconds wait = 20s)
{
    QString error;
    const Outcome outcome = player.play(directory, 20s, &error);
    if (outcome != Outcome::Played || title == 0)
        return error;
    try {
        player.control().PlayTitle(title);
    } catch (const DvdError &e) {
        return QString::fromUtf8(e.what());
    }
    reliability::pumpUntil([&] { return !player.control().errorLine().isEmpty(); }, wait);
    return player.control().errorLine();
}

TEST_P(NavigationCrash, SaysSoAndEverythingElseWorksOn)
{
    const CrashCase &c = GetParam();
    reliability::Watchdog watchdog(c.name, reliability::hangLimit(90s));
    QTemporaryDir temporary;
    const QString damaged = fixtures::copyFixture(c.disc, temporary.path() + QStringLiteral("/damaged"));
    changeWithBackup(damaged, QString::fromLatin1(c.ifo), c.change);
    const QString good = fixtures::copyFixture("plain", temporary.path() + QStringLiteral("/good"));

    const int threadsBefore = reliability::threadCount();
    {
        reliability::Player player;
        watchdog.phase("Play of the damaged disc");
        const std::string line = lineInWords(player, damaged, c.title, c.wait).toStdString();
        if (c.expected) {
            EXPECT_EQ(line, c.expected);
        } else {
            EXPECT_FALSE(line.empty());
        }
        if (c.never) {
            EXPECT_NE(line, c.never);
        }
        watchdog.phase("Stop");
        player.stop();
        watchdog.phase("Play of a good disc");
        EXPECT_EQ(player.play(good, 20s), Outcome::Played);
        player.stop();
        watchdog.phase("destruction");
    }
    expectNoThreadLeft(threadsBefore);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, NavigationCrash, ::testing::ValuesIn(Cases),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

// A fresh mutant of basic's IFO/BUP pair in `folder` (changed bytes, or a cut and changed bytes),
// from `random`; what was done, in words.
std::string mutate(const QString &folder, std::mt19937 &random)
{
    const char *ifo = random() % 2 ? "VIDEO_TS.IFO" : "VTS_01_0.IFO";
    const bool cut = random() % 4 == 0;
    const int size = int(QFile(QDir(folder).filePath(QString::fromLatin1(ifo))).size());
    const int cutAt = int(random() % unsigned(size));
    std::vector<std::pair<int, char>> changes;
    for (int n = 1 + int(random() % 16); n > 0; --n)
        changes.emplace_back(int(random() % unsigned(std::min(size, 4096))), char(random() % 256));
    changeWithBackup(folder, QString::fromLatin1(ifo), [&](QByteArray &bytes) {
        if (cut)
            bytes.truncate(cutAt);
        for (const auto &[at, value] : changes)
            if (at < bytes.size())
                bytes[at] = value;
    });
    return std::string(ifo) + (cut ? " cut" : " changed");
}

// The seed for a run of mutants: $CORDALUNE_MUTANT_SEED, or a fresh one (printed either way).
unsigned mutantSeed()
{
    const QByteArray given = qgetenv("CORDALUNE_MUTANT_SEED");
    return given.isEmpty() ? std::random_device{}() : unsigned(given.toUInt());
}

// Fresh mutants of basic's IFO/BUP pairs (changed bytes or a cut, seeded: the seed and the row
// are printed): Play, then title 1 from the menu, then Stop; the player lives through every one
// and plays a good disc after them. $CORDALUNE_MUTANTS sets how many (a few by default; a few
// hundred for a sweep under the sanitizer build).
TEST(NavigationMutants, ThePlayerOutlivesEveryOne)
{
    engine::setReaderProgram(QStringLiteral(CORDALUNE_READER_PROGRAM));
    const int count = std::max(1, std::atoi(qgetenv("CORDALUNE_MUTANTS").isEmpty() ? "4" : qgetenv("CORDALUNE_MUTANTS").constData()));
    const unsigned seed = mutantSeed();
    std::printf("mutant seed %u, %d mutants\n", seed, count);
    std::mt19937 random(seed);
    reliability::Watchdog watchdog("mutants", reliability::hangLimit(std::chrono::seconds(60 + 30 * count)));
    QTemporaryDir temporary;
    const QString good = fixtures::copyFixture("plain", temporary.path() + QStringLiteral("/good"));
    reliability::Player player;
    int lines = 0;
    for (int i = 0; i < count; ++i) {
        const QString folder = fixtures::copyFixture("basic", temporary.path() + QStringLiteral("/m%1").arg(i));
        const std::string what = mutate(folder, random);
        watchdog.phase("mutant " + std::to_string(i));
        const QString line = lineInWords(player, folder, 1, 3s);
        std::printf("mutant %d: %s: %s\n", i, what.c_str(), qPrintable(line.isEmpty() ? QStringLiteral("(played)") : line));
        lines += line.isEmpty() ? 0 : 1;
        player.stop();
    }
    std::printf("%d of %d mutants ended with a line in words\n", lines, count);
    watchdog.phase("a good disc");
    EXPECT_EQ(player.play(good, 20s), Outcome::Played);
    player.stop();
}

// The same through the program's own window, as a viewer meets it: a VIDEO_TS.IFO cut short and
// a few fresh mutants, each played with the Play button (its message box answered) and stopped
// with Stop; then a good disc plays, and Close writes the settings, naming that disc.
TEST(NavigationMutants, TheWindowPlaysAGoodDiscAfterThemAndCloseWritesTheSettings)
{
    engine::setReaderProgram(QStringLiteral(CORDALUNE_READER_PROGRAM));
    const int count = 3;
    const unsigned seed = mutantSeed();
    std::printf("mutant seed %u, %d mutants\n", seed, count);
    std::mt19937 random(seed);
    reliability::Watchdog watchdog("mutants in the window", reliability::hangLimit(std::chrono::seconds(60 + 30 * count)));
    RecordingDialogs dialogs;
    QTemporaryDir temporary;
    const QString good = fixtures::copyFixture("plain", temporary.path() + QStringLiteral("/good"));
    const QString settings = QDir(temporary.path()).filePath(QStringLiteral("Cordalune.ini"));
    {
        reliability::WindowPlayer window(settings, temporary.path() + QLatin1Char('/'));
        DvdEngineControl &control = window.control();
        const auto played = [&](const QString &folder) {
            return window.pressPlay(folder, reliability::hangLimit(20s), [&] { return !control.errorLine().isEmpty(); });
        };
        // First one that crashed libdvdread 6.1.3 whatever the seed (a double free as it fails to
        // open; refused in words with the player's own build).
        const QString crashing = fixtures::copyFixture("basic", temporary.path() + QStringLiteral("/vmg-cut"));
        changeWithBackup(crashing, QStringLiteral("VIDEO_TS.IFO"), cutAt(2400));
        watchdog.phase("the VIDEO_TS.IFO cut short");
        EXPECT_TRUE(played(crashing));
        EXPECT_EQ(control.errorLine().toStdString(), VmgCut);
        window.pressStop();
        for (int i = 0; i < count; ++i) {
            const QString folder = fixtures::copyFixture("basic", temporary.path() + QStringLiteral("/m%1").arg(i));
            const std::string what = mutate(folder, random);
            watchdog.phase("mutant " + std::to_string(i));
            EXPECT_TRUE(played(folder)) << what << ": neither a picture nor a line in words";
            std::printf("mutant %d: %s: %s\n", i, what.c_str(),
                        qPrintable(control.errorLine().isEmpty() ? QStringLiteral("(played)") : control.errorLine()));
            window.pressStop();
        }
        watchdog.phase("a good disc");
        EXPECT_TRUE(window.pressPlay(good, reliability::hangLimit(20s)));
        EXPECT_TRUE(control.errorLine().isEmpty()) << qPrintable(control.errorLine());
        watchdog.phase("Close");
        window.form().close();
    }
    EXPECT_EQ(IniFile(settings).readString(QStringLiteral("Option"), QStringLiteral("DVDDirectory"), {}), good + QLatin1Char('/'));
    EXPECT_TRUE(dialogs.errors().isEmpty()) << qPrintable(dialogs.errors().join(QLatin1Char('\n')));
}

} // namespace
