// Recognising encrypted video: the scrambling bits of the first PES packets, and the verdict from
// what libdvdread delivered.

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

// What the first blocks libdvdread delivered say. A mounted CSS disc without libdvdcss cannot be
// made here: its drive refuses the scrambled sectors, so the reads fail on a UDF file system.
TEST(Encryption, DecidedFromWhatLibdvdreadDelivered)
{
    using engine::VideoReadResult;
    const QString missing = QStringLiteral("Encrypted disc: libdvdcss is not installed");
    const QString undecrypted = QStringLiteral("Encrypted disc: libdvdcss could not decrypt it");
    const struct {
        const char *name;
        VideoReadResult video;
        bool css, optical;
        QString expected; // empty: playable, or trouble other than encryption
    } cases[] = {
        {"plain video", VideoReadResult::Plain, false, true, {}},
        {"scrambled, no libdvdcss", VideoReadResult::Scrambled, false, false, missing},
        {"scrambled on a disc, no libdvdcss", VideoReadResult::Scrambled, false, true, missing},
        {"still scrambled through libdvdcss", VideoReadResult::Scrambled, true, true, undecrypted},
        {"reads refused on a disc, no libdvdcss", VideoReadResult::ReadFailed, false, true, missing},
        {"reads failing on a disc with libdvdcss: damage, not encryption", VideoReadResult::ReadFailed, true, true, {}},
        {"reads failing in a folder on a hard disk", VideoReadResult::ReadFailed, false, false, {}},
        {"no video at all", VideoReadResult::NothingToRead, false, true, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(engine::encryptionProblem(c.video, c.css, c.optical).value_or(QString()), c.expected) << c.name;
}
