// A VOBU's length read from its NAV pack: on the authored folders every NAV pack names where the
// next one is, and blocks that only look a little like one are not taken for one.

#include "dvd/engine/navpack.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <vector>

using engine::vobuBlocksFromNavPack;

namespace {

std::vector<std::uint8_t> navPack(std::uint32_t vobuEnd)
{
    std::vector<std::uint8_t> block(2048, 0);
    const auto code = [&](std::size_t at, std::uint8_t id) {
        block[at + 2] = 1;
        block[at + 3] = id;
    };
    code(0, 0xBA);
    code(14, 0xBB);
    code(38, 0xBF);
    block[44] = 0x00; // PCI
    code(1024, 0xBF);
    block[1030] = 0x01; // DSI
    block[1039] = std::uint8_t(vobuEnd >> 24);
    block[1040] = std::uint8_t(vobuEnd >> 16);
    block[1041] = std::uint8_t(vobuEnd >> 8);
    block[1042] = std::uint8_t(vobuEnd);
    return block;
}

} // namespace

TEST(NavPack, TheVobuLengthOnlyFromABlockLaidOutAsANavPack)
{
    struct Case {
        const char *what;
        std::vector<std::uint8_t> block;
        std::optional<std::uint32_t> blocks;
    };
    std::vector<Case> cases{
        {"a NAV pack, 57 sectors after it", navPack(57), 58},
        {"a NAV pack of a one-sector VOBU", navPack(1), 2},
        {"a NAV pack naming no sector after itself", navPack(0), std::nullopt},
        {"a NAV pack naming more sectors than a second holds", navPack(100000), std::nullopt},
    };
    Case video{"a video pack", navPack(57), std::nullopt};
    video.block[17] = 0xE0; // a PES packet where the system header is
    cases.push_back(video);
    Case pci{"the first packet not the PCI", navPack(57), std::nullopt};
    pci.block[44] = 0x01;
    cases.push_back(pci);
    Case dsi{"the second packet not the DSI", navPack(57), std::nullopt};
    dsi.block[1030] = 0x00;
    cases.push_back(dsi);
    Case padding{"padding where the DSI is", navPack(57), std::nullopt};
    padding.block[1027] = 0xBE;
    cases.push_back(padding);
    Case shortBlock{"a short block", navPack(57), std::nullopt};
    shortBlock.block.resize(2047);
    cases.push_back(shortBlock);
    cases.push_back({"nothing", {}, std::nullopt});
    for (const Case &c : cases)
        EXPECT_EQ(vobuBlocksFromNavPack(c.block), c.blocks) << c.what;
}

TEST(NavPack, EveryNavPackOfAnAuthoredTitleNamesWhereTheNextOneIs)
{
    // The title's VOBUs follow each other: from each NAV pack its VOBU's length leads to the
    // next NAV pack, and the last ends with the file.
    for (const char *fixture : {"basic", "plain"}) {
        QFile vob(QDir(fixtures::fixtureDir(fixture)).filePath(QStringLiteral("VTS_01_1.VOB")));
        ASSERT_TRUE(vob.open(QIODevice::ReadOnly)) << fixture;
        const QByteArray bytes = vob.readAll();
        ASSERT_EQ(bytes.size() % 2048, 0) << fixture;
        const auto block = [&](qsizetype n) {
            return std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()) + n * 2048, 2048);
        };
        const qsizetype count = bytes.size() / 2048;
        qsizetype at = 0;
        int vobus = 0;
        while (at < count) {
            const std::optional<std::uint32_t> length = vobuBlocksFromNavPack(block(at));
            ASSERT_TRUE(length) << fixture << ": no NAV pack at sector " << at;
            ++vobus;
            for (qsizetype inside = at + 1; inside < at + qsizetype(*length) && inside < count; ++inside)
                EXPECT_FALSE(vobuBlocksFromNavPack(block(inside))) << fixture << ": a NAV pack inside the VOBU at " << at;
            at += qsizetype(*length);
        }
        EXPECT_EQ(at, count) << fixture;
        EXPECT_GT(vobus, 4) << fixture;
    }
}
