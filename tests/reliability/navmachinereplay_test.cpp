// libdvdnav's navigation machine on an authored disc whose commands and tables are changed
// (tests/fuzz/navmachinecheck.h): the inputs the machine's fuzzer found crashing or hanging it,
// and a table of hand-made changes, each one a fault of libdvdnav 6.1.1 the player's own build
// mends (scripts/dvdnav). The sanitizer build catches what the normal build would only survive
// by luck; a machine that loops inside one call is caught by the watchdog.

#include "tests/fuzz/navmachinecheck.h"
#include "watchdog.h"

#include "fixtures.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const QString Regressions = QStringLiteral(CORDALUNE_SOURCE_DIR "/tests/fuzz/navmachine-regressions");

class NavMachineReplay : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifndef CORDALUNE_DVDNAV_NAVIGATION_CHECKED
        GTEST_SKIP() << "libdvdnav without the player's navigation checks (run scripts/build-dvdnav): these inputs "
                        "abort or hang it";
#endif
        ASSERT_EQ(navmachine::prepare(fixtures::fixtureDir("basic"), m_scratch.filePath(QStringLiteral("VIDEO_TS")), m_disc),
                  "");
        m_seed = navmachine::seedOf(m_disc);
    }

    navmachine::Outcome run(const std::string &input, int budget = 3000)
    {
        return navmachine::run(m_disc, {reinterpret_cast<const std::uint8_t *>(input.data()), input.size()}, budget);
    }

    QTemporaryDir m_scratch;
    navmachine::Disc m_disc;
    std::string m_seed;
};

TEST_F(NavMachineReplay, FoundInputsKeepTheRules)
{
    reliability::Watchdog watchdog("found navigation inputs", reliability::hangLimit(120s));
    const QStringList inputs = QDir(Regressions).entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(inputs.isEmpty());
    for (const QString &name : inputs) {
        watchdog.phase(name.toStdString());
        QFile file(QDir(Regressions).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
        const QByteArray bytes = file.readAll();
        const navmachine::Outcome outcome = run(bytes.toStdString());
        EXPECT_EQ(outcome.broken, "") << qPrintable(name);
        EXPECT_LE(outcome.calls, 3000) << qPrintable(name);
    }
}

struct MachineCase {
    const char *name;
    const char *region;  // navmachinecheck.cpp's name of the bytes changed
    const char *bytes;   // in hex, from the region's start
    int budget;
    bool plays;          // more than a few hundred blocks come before the end or the budget
    const char *error;   // libdvdnav's words for a start that ended; "" for none
    bool broken;         // the machine was stopped for breaking a rule
};

void PrintTo(const MachineCase &c, std::ostream *os) { *os << c.name; }

const char *const Vmg = "VIDEO_TS.IFO";
const char *const FirstCommandsEnd = "The disc's first commands end its playback.";
const char *const BrokeARule = "The disc's navigation broke a rule before anything played.";

const MachineCase Cases[] = {
    // As authored: the menu, its button, title 1.
    {"as-authored", "", "", 3000, true, "", false},
    {"first-play-exits", "VIDEO_TS.IFO first-play pre", "3001000000000000", 3000, false, FirstCommandsEnd, false},
    // LinkCN 0 and LinkPGN 0: assertions in play_Cell and play_PG.
    {"first-play-links-to-cell-0", "VIDEO_TS.IFO first-play pre", "2007000000000000", 3000, false, BrokeARule, true},
    {"first-play-links-to-program-0", "VIDEO_TS.IFO first-play pre", "2006000000000000", 3000, false, BrokeARule, true},
    // LinkCN 9 in a chain of no cells: past the end is the chain's end, and first play has no
    // next chain.
    {"first-play-links-past-its-cells", "VIDEO_TS.IFO first-play pre", "2007000000000009", 3000, false, FirstCommandsEnd,
     false},
    // JumpTT 7 of a disc with two titles: a jump that fails.
    {"first-play-jumps-to-no-title", "VIDEO_TS.IFO first-play pre", "3002000000070000", 3000, false, FirstCommandsEnd, false},
    // LinkPGCN 1 in the menu chain's own pre commands: for ever inside one call.
    {"menu-links-to-itself", "VIDEO_TS.IFO menus 1 pgc 1 pre", "2004000000000001", 3000, false, BrokeARule, true},
    // An unknown special instruction: assert(0) in the decoder; now passed over.
    {"menu-unknown-instruction", "VIDEO_TS.IFO menus 1 pgc 1 pre", "0004000000000000", 3000, true, "", false},
    // A cell of no block with a block type, the first of a block of no type: play_Cell's
    // assertions; now played as normal cells.
    {"cell-of-no-block-with-a-block-type", "VTS_01_0.IFO titles pgc 1 cell 1", "10", 3000, true, "", false},
    {"cell-first-in-a-block-of-no-type", "VTS_01_0.IFO titles pgc 1 cell 1", "40", 3000, true, "", false},
    // A program map that names a cell the chain does not have: the title cannot be entered
    // (read outside the cell table before); the menu plays.
    {"program-map-past-the-cells", "VTS_01_0.IFO titles pgc 1 program map", "09", 3000, false, "", false},
    // Title 1's post command links to its own tail: the post commands again, for ever, once
    // the title has played.
    {"title-post-links-to-its-own-tail", "VTS_01_0.IFO titles pgc 1 post", "200100000000000d", 8000, true, "", true},
};

class NavMachineCases : public NavMachineReplay, public ::testing::WithParamInterface<MachineCase> {};

TEST_P(NavMachineCases, EndsOrPlaysAsTheDiscSays)
{
    const MachineCase &c = GetParam();
    reliability::Watchdog watchdog(c.name, reliability::hangLimit(60s));
    std::string input = m_seed;
    if (*c.region) {
        input = navmachine::withRegion(m_disc, m_seed, c.region, QByteArray::fromHex(c.bytes).toStdString());
        ASSERT_FALSE(input.empty()) << "no region named " << c.region;
    }
    const navmachine::Outcome outcome = run(input, c.budget);
    EXPECT_EQ(outcome.broken, "");
    if (c.plays)
        EXPECT_GT(outcome.blocks, 300);
    else
        EXPECT_LT(outcome.blocks, 300);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.navigationBroken, c.broken);
    if (c.broken)
        EXPECT_TRUE(outcome.stopped);
}

INSTANTIATE_TEST_SUITE_P(Basic, NavMachineCases, ::testing::ValuesIn(Cases), [](const auto &info) {
    std::string name = info.param.name;
    for (char &ch : name)
        if (ch == '-')
            ch = '_';
    return name;
});

} // namespace
