/*
 * Tests how subpicture units are put back together from the fragments pushed in stream order. The
 * assembler keeps a partial unit between calls and returns a unit only from the push that
 * completes it.
 */
#include "dvd/disc/spuassembler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SubpictureAssembler, JoinsFragmentsByTheUnitLength)
{
    dvd::SubpictureAssembler assembler;
    // The first two bytes are the unit's total length, high byte first and themselves included: 7
    // means these four bytes and three more.
    const Bytes first = {0x00, 0x07, 0xAA, 0xBB};
    const Bytes second = {0xCC, 0xDD, 0xEE, 0xFF, 0xFF}; // last two bytes: padding
    EXPECT_FALSE(assembler.push(first.data(), first.size(), 9000));
    const auto unit = assembler.push(second.data(), second.size(), std::nullopt);
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->bytes, (Bytes{0x00, 0x07, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE}));
    // The time stamp comes from the fragment that began the unit.
    EXPECT_EQ(unit->pts, 9000);

    const Bytes whole = {0x00, 0x04, 0x00, 0x00};
    const auto next = assembler.push(whole.data(), whole.size(), 18000);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->bytes, whole);
    EXPECT_EQ(next->pts, 18000);
}

TEST(SubpictureAssembler, SizeFieldSplitAcrossFragments)
{
    dvd::SubpictureAssembler assembler;
    // One byte is not enough to know the length, so it must be kept until the next push.
    const Bytes a = {0x00};
    const Bytes b = {0x05, 1, 2};
    const Bytes c = {3};
    EXPECT_FALSE(assembler.push(a.data(), a.size(), 1));
    EXPECT_FALSE(assembler.push(b.data(), b.size(), std::nullopt));
    const auto unit = assembler.push(c.data(), c.size(), std::nullopt);
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->bytes, (Bytes{0x00, 0x05, 1, 2, 3}));
    EXPECT_EQ(unit->pts, 1);
}

TEST(SubpictureAssembler, ResetAndImpossibleLengthsDropThePartialUnit)
{
    dvd::SubpictureAssembler assembler;
    const Bytes start = {0x00, 0x10, 1, 2};
    EXPECT_FALSE(assembler.push(start.data(), start.size(), 5));
    // Without this, the next bytes would be taken as the continuation of the 16-byte unit begun
    // above.
    assembler.reset();
    const Bytes tiny = {0x00, 0x02, 0x00};
    EXPECT_FALSE(assembler.push(tiny.data(), tiny.size(), 6)); // length 2 cannot be a unit
    const Bytes whole = {0x00, 0x04, 7, 7};
    const auto unit = assembler.push(whole.data(), whole.size(), 7);
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->bytes, whole);
    EXPECT_EQ(unit->pts, 7);
    EXPECT_FALSE(assembler.push(nullptr, 0, 8));
}

} // namespace
