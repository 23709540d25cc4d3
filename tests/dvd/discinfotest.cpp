// Recognising a folder copied without decryption: the scrambling bits of the first PES packets.

#include "dvd/engine/encryption.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// One 2048-byte pack: pack header, then a PES packet of `streamId` with the given flag byte.
std::vector<std::uint8_t> pack(std::uint8_t streamId, std::uint8_t flags)
{
    std::vector<std::uint8_t> p(2048, 0xFF);
    const std::uint8_t header[] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
    std::copy(std::begin(header), std::end(header), p.begin());
    const std::uint8_t pes[] = {0x00, 0x00, 0x01, streamId, 0x07, 0xEC, flags, 0x00, 0x00};
    std::copy(std::begin(pes), std::end(pes), p.begin() + 14);
    return p;
}

} // namespace

TEST(Scrambling, FlagBitsOfVideoAudioAndPrivatePacketsCount)
{
    for (std::uint8_t id : {0xE0, 0xBD, 0xC0}) {
        SCOPED_TRACE(int(id));
        EXPECT_FALSE(engine::looksScrambled(pack(id, 0x81).data(), 2048));
        EXPECT_TRUE(engine::looksScrambled(pack(id, 0x81 | 0x10).data(), 2048));
        EXPECT_TRUE(engine::looksScrambled(pack(id, 0x81 | 0x30).data(), 2048));
    }
}

TEST(Scrambling, NavPacksAndShortInputAreNotScrambled)
{
    EXPECT_FALSE(engine::looksScrambled(pack(0xBF, 0x30).data(), 2048)); // private 2 has no such bits
    EXPECT_FALSE(engine::looksScrambled(pack(0xE0, 0xB0).data(), 100));  // less than a pack
}
