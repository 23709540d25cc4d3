/*
 * Checks that the numbering of user operations, where operation n is bit n of the disc's 32-bit
 * word, agrees with libdvdread's named bit-fields. Masks are built by field name, from a disc word
 * or by parsing a PCI packet, then read back through the query and conversion functions, so a
 * mistake in one direction is not hidden by the same mistake in the other. The remaining cases
 * cover what builds on that numbering: merging two masks, mapping menu ids to operations and
 * wording a refusal.
 */
#include "dvd/disc/useroperations.h"

#include <dvdread/nav_read.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using dvd::UserOperation;

// Each operation set through its libdvdread field name, independently of our own switch.
user_ops_t onlyField(int op)
{
    // Starts from all fields clear; a number outside 0..24 matches no case and returns this empty
    // mask.
    user_ops_t o{};
    switch (op) {
    case 0: o.title_or_time_play = 1; break;
    case 1: o.chapter_search_or_play = 1; break;
    case 2: o.title_play = 1; break;
    case 3: o.stop = 1; break;
    case 4: o.go_up = 1; break;
    case 5: o.time_or_chapter_search = 1; break;
    case 6: o.prev_or_top_pg_search = 1; break;
    case 7: o.next_pg_search = 1; break;
    case 8: o.forward_scan = 1; break;
    case 9: o.backward_scan = 1; break;
    case 10: o.title_menu_call = 1; break;
    case 11: o.root_menu_call = 1; break;
    case 12: o.subpic_menu_call = 1; break;
    case 13: o.audio_menu_call = 1; break;
    case 14: o.angle_menu_call = 1; break;
    case 15: o.chapter_menu_call = 1; break;
    case 16: o.resume = 1; break;
    case 17: o.button_select_or_activate = 1; break;
    case 18: o.still_off = 1; break;
    case 19: o.pause_on = 1; break;
    case 20: o.audio_stream_change = 1; break;
    case 21: o.subpic_stream_change = 1; break;
    case 22: o.angle_change = 1; break;
    case 23: o.karaoke_audio_pres_mode_change = 1; break;
    case 24: o.video_pres_mode_change = 1; break;
    }
    return o;
}

TEST(UserOperations, EachNumberReadsItsOwnField)
{
    for (int op = 0; op < dvd::kUserOperationCount; ++op) {
        const user_ops_t o = onlyField(op);
        // Every pair is tried, so two numbers sharing a field, or two swapped fields, fail here,
        // which a check of the matching number alone could miss.
        for (int other = 0; other < dvd::kUserOperationCount; ++other)
            EXPECT_EQ(dvd::prohibited(o, other), other == op) << "field of " << op << ", asked " << other;
        EXPECT_EQ(dvd::toDiscWord(o), 1u << op) << op;
    }
}

TEST(UserOperations, SetProhibitedWritesTheNamedField)
{
    for (int op = 0; op < dvd::kUserOperationCount; ++op) {
        user_ops_t o{};
        dvd::setProhibited(o, op);
        const user_ops_t expected = onlyField(op);
        // Comparing the whole struct also catches a stray bit set in a field other than the
        // intended one, reserved bits included.
        EXPECT_EQ(std::memcmp(&o, &expected, sizeof o), 0) << op;
        // Passing false clears the field again, and the word must return to zero.
        dvd::setProhibited(o, op, false);
        EXPECT_EQ(dvd::toDiscWord(o), 0u) << op;
    }
}

TEST(UserOperations, NumbersOutsideTheRangeAreNeverProhibited)
{
    user_ops_t all = dvd::fromDiscWord(0xFFFFFFFFu);
    // 25 and 31 fit in the word but name no operation, while -1, 32 and 1000 are not valid shift
    // counts for 32 bits. All must answer false even with every operation prohibited.
    for (int op : {-1, 25, 31, 32, 1000})
        EXPECT_FALSE(dvd::prohibited(all, op)) << op;
    EXPECT_EQ(dvd::toDiscWord(all), 0x01FFFFFFu); // reserved bits 25..31 dropped
}

// The trap: libdvdread fills the struct from the disc's big-endian bytes field by field, so the
// struct's raw 32-bit value is not the disc word (on x86-64 GCC operation n is raw bit 31 - n).
// A reading of `raw & (1 << n)` fails here. Parse a PCI byte image as libdvdnav does.
TEST(UserOperations, NavPacketWordParsedByLibdvdreadMatchesDiscNumbering)
{
    std::array<unsigned char, PCI_BYTES> pci{};
    // Operation word at PCI +8, big-endian, bit n = operation n: 5 and 20 prohibited.
    const std::uint32_t word = (1u << 5) | (1u << 20);
    // The word is 0x00100020, so bytes 8 to 11 become 00 10 00 20.
    pci[8] = word >> 24;
    pci[9] = (word >> 16) & 0xFF;
    pci[10] = (word >> 8) & 0xFF;
    pci[11] = word & 0xFF;
    pci_t parsed{};
    // libdvdread does the byte order and field extraction itself, so the mask has the layout that
    // real navigation data would give.
    navRead_PCI(&parsed, pci.data());

    const user_ops_t &ops = parsed.pci_gi.vobu_uop_ctl;
    EXPECT_TRUE(dvd::prohibited(ops, UserOperation::TimeOrChapterSearch));
    EXPECT_TRUE(dvd::prohibited(ops, UserOperation::AudioStreamChange));
    EXPECT_EQ(dvd::toDiscWord(ops), word);
}

TEST(UserOperations, CombinedIsTheUnionOfPgcAndNavMasks)
{
    struct Case {
        std::uint32_t pgc, nav, expected;
    };
    // In the last case bit 11 is set on both sides and must stay set once: adding the words would
    // carry into bit 12, and an exclusive or would clear it.
    const Case cases[] = {
        {0, 0, 0},
        {1u << 5, 0, 1u << 5},
        {0, 1u << 20, 1u << 20},
        {(1u << 5) | (1u << 11), (1u << 11) | (1u << 24), (1u << 5) | (1u << 11) | (1u << 24)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dvd::toDiscWord(dvd::combined(dvd::fromDiscWord(c.pgc), dvd::fromDiscWord(c.nav))),
                  c.expected);
}

TEST(UserOperations, MenuCallOperationIsIdPlusEight)
{
    // Only ids 2..7 are menus. Without the range check, 1 and 8 would become 9 and 16, which are
    // backward scan and resume.
    const std::pair<int, int> cases[] = {{2, 10}, {3, 11}, {4, 12}, {5, 13}, {6, 14}, {7, 15},
                                         {1, -1}, {8, -1}, {0, -1}};
    for (auto [id, op] : cases)
        EXPECT_EQ(dvd::menuCallOperation(id), op) << id;
}

TEST(UserOperations, RefusalNamesTheOperation)
{
    const user_ops_t ops = dvd::fromDiscWord((1u << 2) | (1u << 5));
    EXPECT_EQ(dvd::refuseOperation(ops, UserOperation::TitlePlay), "the disc prohibits title play here");
    // Starting a chapter asks for a different operation depending on the flag: true gives number
    // 5, prohibited here, while false gives one this mask leaves allowed.
    EXPECT_EQ(dvd::refuseOperation(ops, dvd::chapterPlayOperation(true)),
              "the disc prohibits time or chapter search here");
    EXPECT_FALSE(dvd::refuseOperation(ops, dvd::chapterPlayOperation(false)));
    // A permitted operation yields an empty result, so having a text at all is what signals
    // refusal.
    EXPECT_FALSE(dvd::refuseOperation(ops, UserOperation::Stop));
}

} // namespace
