// A title's chapter starts and length from its IFO's cells, against hand-built program chains
// (the shapes that matter: a last chapter of several cells, angle blocks, a chapter per chain,
// damage) and against libdvdnav's own answer on an authored disc, where the two must agree.

#include "dvd/engine/discinfo.h"
#include "dvd/engine/dvdreadptr.h"
#include "dvd/engine/titletimes.h"
#include "fixtures.h"

#include <QFile>
#include <dvdnav/dvdnav.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using engine::Ticks90k;

constexpr std::uint8_t Pal = 0x40; // the frame byte's rate bits for 25 pictures a second

// Packs a time into binary-coded decimal bytes. For example, seconds(3723, 12) gives hour 0x01,
// minute 0x02, second 0x03 and frame byte 0x52, which is 0x40 for the rate joined with 0x12 for
// the frame. The frame digits share their byte with the rate bits, so a count above 39 would spill
// into them.
dvd_time_t seconds(int s, int frames = 0)
{
    const auto bcd = [](int v) { return std::uint8_t(((v / 10) << 4) | (v % 10)); };
    return dvd_time_t{bcd(s / 3600), bcd(s / 60 % 60), bcd(s % 60), std::uint8_t(Pal | bcd(frames))};
}

// An angle block is written as consecutive cells with angleBlock set, the first of them also with
// firstOfBlock.
struct Cell {
    int seconds;
    bool angleBlock = false, firstOfBlock = false;
};

// One title set holding one title whose chapters are (chain, program) pairs over `chains`, each a
// list of programs, each a list of cells.
struct TitleSet {
    using Chains = std::vector<std::vector<std::vector<Cell>>>;
    TitleSet(Chains c, std::vector<ptt_info_t> p) : chains(std::move(c)), parts(std::move(p)) {}

    // The IFO structures built below hold plain pointers into these vectors, so the set has to
    // outlive any use of the handle, and resizing a vector after build() could leave those
    // pointers dangling.
    Chains chains;
    std::vector<ptt_info_t> parts;

    std::vector<std::vector<cell_playback_t>> cells;
    std::vector<std::vector<pgc_program_map_t>> maps;
    std::vector<pgc_t> pgcs;
    std::vector<pgci_srp_t> srps;
    pgcit_t pgcit{};
    ttu_t ttu{};
    vts_ptt_srpt_t ptts{};
    ifo_handle_t ifo{};

    // Call this once per set: cells and program maps are appended to, so a second call would
    // double them. The returned reference is to the member, not a copy.
    const ifo_handle_t &build()
    {
        // The outer vectors get their final size before the loop, because srps keeps the address
        // of each element of pgcs.
        cells.resize(chains.size());
        maps.resize(chains.size());
        pgcs.resize(chains.size());
        srps.resize(chains.size());
        for (std::size_t c = 0; c < chains.size(); ++c) {
            for (const auto &program : chains[c]) {
                // A program map entry is the 1-based number of the program's first cell, so it is
                // taken before that program's cells are added. Programs of one, two and one cells
                // give 1, 2, 4.
                maps[c].push_back(pgc_program_map_t(cells[c].size() + 1));
                for (const Cell &cell : program) {
                    cell_playback_t playback{};
                    playback.playback_time = seconds(cell.seconds);
                    playback.block_type = cell.angleBlock ? BLOCK_TYPE_ANGLE_BLOCK : 0;
                    playback.block_mode = cell.firstOfBlock ? BLOCK_MODE_FIRST_CELL : cell.angleBlock ? 2 : 0;
                    cells[c].push_back(playback);
                }
            }
            pgcs[c].nr_of_programs = std::uint8_t(maps[c].size());
            pgcs[c].nr_of_cells = std::uint8_t(cells[c].size());
            // These pointers are taken only once the chain's inner vectors are complete, since a
            // push_back may move their storage.
            pgcs[c].program_map = maps[c].data();
            pgcs[c].cell_playback = cells[c].data();
            srps[c].pgc = &pgcs[c];
        }
        pgcit.nr_of_pgci_srp = std::uint16_t(srps.size());
        pgcit.pgci_srp = srps.data();
        ttu.nr_of_ptts = std::uint16_t(parts.size());
        ttu.ptt = parts.data();
        // The set holds exactly one title, so title 1 is the only valid number and title 2 lies
        // past the table.
        ptts.nr_of_srpts = 1;
        ptts.title = &ttu;
        ifo.vts_ptt_srpt = &ptts;
        ifo.vts_pgcit = &pgcit;
        return ifo;
    }
};

// Converts 90 kHz ticks to seconds. The whole-second values used here are exact in a double, so
// the vectors can be compared with plain equality.
std::vector<double> inSeconds(const std::vector<Ticks90k> &ticks)
{
    std::vector<double> out;
    for (const Ticks90k t : ticks)
        out.push_back(double(t.count()) / 90000.0);
    return out;
}

} // namespace

TEST(TitleTimes, PlaybackTimeReadsTheIfosBcdAtEitherRate)
{
    // 3723 seconds is 1:02:03, and at 25 pictures a second a frame lasts 90000 / 25 = 3600 ticks.
    EXPECT_EQ(engine::playbackTime(seconds(3723, 12)), Ticks90k(3723LL * 90000 + 12 * 3600));
    dvd_time_t ntsc = seconds(59, 29);
    // Only the top two bits, the rate, are replaced. The digits 0x29 stay, and each of the 29
    // frames now counts 3000 ticks instead of 3600.
    ntsc.frame_u = std::uint8_t(0xC0 | (ntsc.frame_u & 0x3f));
    EXPECT_EQ(engine::playbackTime(ntsc), Ticks90k(59LL * 90000 + 29 * 3000));
}

TEST(TitleTimes, ChaptersAreTheirProgramsCellsAddedUp)
{
    // Parts are 1-based (chain, program) pairs; starts and length are in seconds. In the angle row
    // the second chapter is 20 + 5, because the other two 20-second angles are alternatives,
    // giving 10 + 25 = 35. With a chain per chapter the starts run on across chains: 12 + 3 = 15,
    // then 15 + 20 = 35, and the length is 42.
    const struct {
        const char *name;
        std::vector<std::vector<std::vector<Cell>>> chains;
        std::vector<ptt_info_t> parts;
        std::vector<double> starts;
        double length;
    } rows[] = {
        {"a cell per chapter", {{{{10}}, {{20}}, {{30}}}}, {{1, 1}, {1, 2}, {1, 3}}, {0, 10, 30}, 60},
        // libdvdnav 6.1.1 counts only the first of the last chapter's cells: 10 + 20 + 5 = 35.
        {"a last chapter of several cells", {{{{10}}, {{20}}, {{5}, {40}, {15}}}}, {{1, 1}, {1, 2}, {1, 3}}, {0, 10, 30}, 90},
        {"a middle chapter of several cells", {{{{10}}, {{7}, {8}}, {{30}}}}, {{1, 1}, {1, 2}, {1, 3}}, {0, 10, 25}, 55},
        {"an angle block counted once",
         {{{{10}}, {{20, true, true}, {20, true}, {20, true}, {5}}}}, {{1, 1}, {1, 2}}, {0, 10}, 35},
        {"a chain per chapter", {{{{12}, {3}}}, {{{20}}}, {{{7}}}}, {{1, 1}, {2, 1}, {3, 1}}, {0, 15, 35}, 42},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TitleSet set(row.chains, row.parts);
        const engine::TitleTimes times = engine::titleTimesOf(set.build(), 1);
        EXPECT_EQ(inSeconds(times.chapterStarts), row.starts);
        EXPECT_DOUBLE_EQ(double(times.length.count()) / 90000.0, row.length);
    }
}

TEST(TitleTimes, ADamagedTableGivesNoAnswerRatherThanAWrongOne)
{
    const struct {
        const char *name;
        std::vector<ptt_info_t> parts;
        int title;
    } rows[] = {
        {"a chain number past the table", {{1, 1}, {2, 1}}, 1},
        {"chain number zero", {{0, 1}}, 1},
        {"a program number past the chain", {{1, 3}}, 1},
        {"program number zero", {{1, 0}}, 1},
        {"a title past the set", {{1, 1}}, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // One chain of two single-cell programs, so chain 2 and program 3 are the first numbers
        // out of range.
        TitleSet set({{{{10}}, {{20}}}}, row.parts);
        // In the first row chapter one is valid and only the second is broken, yet no starts are
        // expected: a partial list would not do.
        EXPECT_TRUE(engine::titleTimesOf(set.build(), row.title).chapterStarts.empty());
    }

    TitleSet backwards({{{{10}}, {{20}}}}, {{1, 1}, {1, 2}});
    // The handle's program map points at maps[0], so the writes below change what titleTimesOf
    // reads without another build().
    const ifo_handle_t &ifo = backwards.build();
    backwards.maps[0][1] = 1; // the second program starting where the first does
    EXPECT_TRUE(engine::titleTimesOf(ifo, 1).chapterStarts.empty());
    backwards.maps[0][1] = 9; // past the chain's cells
    EXPECT_TRUE(engine::titleTimesOf(ifo, 1).chapterStarts.empty());
    // A zeroed handle has null table pointers, which must also give an empty answer.
    ifo_handle_t empty{};
    EXPECT_TRUE(engine::titleTimesOf(empty, 1).chapterStarts.empty());
}

// Where every chapter is one cell libdvdnav measures right: both must say the same, to the tick.
TEST(TitleTimes, AgreeWithLibdvdnavOnAnAuthoredDisc)
{
    for (const char *name : {"timecode", "flows", "manytitles"}) {
        SCOPED_TRACE(name);
        const engine::DiscInfo disc = engine::DiscInfo::load(fixtures::fixtureDir(name));
        dvdnav_t *opened = nullptr;
        ASSERT_EQ(dvdnav_open(&opened, QFile::encodeName(disc.navigationPath).constData()), DVDNAV_STATUS_OK);
        // Ownership is taken as soon as opening has succeeded, because a failing ASSERT further
        // down leaves the test early.
        const engine::DvdnavPtr owned(opened);
        dvdnav_t *const nav = owned.get();
        for (std::size_t t = 0; t < disc.titles.size(); ++t) {
            SCOPED_TRACE(t + 1);
            std::uint64_t *ends = nullptr, duration = 0;
            // Titles count from 1 in libdvdnav and from 0 in disc.titles. The call allocates the
            // array behind ends, which the caller has to free.
            const std::uint32_t parts = dvdnav_describe_title_chapters(nav, int(t + 1), &ends, &duration);
            const engine::TitleTimes &times = disc.titles[t].times;
            // This has to stop the test on a mismatch, since the loop below indexes chapterStarts
            // up to parts.
            ASSERT_EQ(times.chapterStarts.size(), parts);
            EXPECT_EQ(times.length.count(), std::int64_t(duration));
            // libdvdnav reports where chapters end, so the end of one is compared with the start
            // of the next: ends[0] with chapterStarts[1]. The first start has no counterpart
            // there.
            for (std::uint32_t i = 1; i < parts; ++i)
                EXPECT_EQ(times.chapterStarts[i].count(), std::int64_t(ends[i - 1]));
            std::free(ends);
        }
    }
}
