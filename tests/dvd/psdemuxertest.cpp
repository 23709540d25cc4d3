// The program-stream demuxer against hand-built packs: every DVD stream family, timestamps in
// both PES layouts, and the malformed input a damaged disc produces.

#include "dvd/engine/psdemuxer.h"

#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <vector>

using engine::EsKind;
using engine::EsPacket;
using engine::PsDemuxer;
using engine::Ticks90k;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Exactly 14 bytes long. Tests that patch a byte by offset count from this size, so a change of
// length here shifts their targets.
Bytes packHeader()
{
    // MPEG-2 pack header: marker bits '01', SCR and mux rate irrelevant here, no stuffing.
    return {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
}

// Spreads a 33-bit value over five bytes: the prefix with bits 32-30, then 8, 7, 8 and 7 bits,
// with a marker bit of 1 ending the first, third and fifth bytes. With prefix 2, 900000 becomes 21
// 00 37 77 41 in hex.
void putTimestamp(Bytes &out, std::uint8_t prefix, std::int64_t value)
{
    out.push_back(std::uint8_t(prefix << 4 | ((value >> 29) & 0x0E) | 1));
    out.push_back(std::uint8_t(value >> 22));
    out.push_back(std::uint8_t(((value >> 14) & 0xFE) | 1));
    out.push_back(std::uint8_t(value >> 7));
    out.push_back(std::uint8_t((value << 1) | 1));
}

// An MPEG-2 PES packet; `pts` adds a PTS; `body` follows the header (sub-stream byte included).
Bytes pes(std::uint8_t streamId, const Bytes &body, std::optional<std::int64_t> pts = std::nullopt)
{
    // The bytes are the MPEG-2 marker bits, the flags (0x80 means PTS only) and the count of
    // optional header bytes, 5 for a PTS and 0 without.
    Bytes header{0x80, std::uint8_t(pts ? 0x80 : 0x00), std::uint8_t(pts ? 5 : 0)};
    if (pts)
        putTimestamp(header, 0x2, *pts);
    Bytes out{0x00, 0x00, 0x01, streamId};
    // The length field counts what follows it: 3 fixed bytes, 5 more with a PTS, and the body.
    // Four bytes of data with a PTS give 12. Only 16 bits are written, so header and body together
    // must stay within 65535.
    const std::size_t length = header.size() + body.size();
    out.push_back(std::uint8_t(length >> 8));
    out.push_back(std::uint8_t(length));
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// One delivered packet, holding its own copy of the payload so that it can be checked after the
// callback and the demuxer are gone.
struct Seen {
    EsKind kind;
    int index;
    Bytes payload;
    std::optional<std::int64_t> pts;
};

struct Demuxed {
    std::vector<Seen> seen;
    PsDemuxer::Stats stats;
};

// Feeds the whole input in a single call to a fresh demuxer, so no state carries over between
// cases. The statistics are read after feeding, once everything has been counted.
Demuxed demux(const Bytes &data)
{
    Demuxed run;
    PsDemuxer demuxer([&](const EsPacket &p) {
        run.seen.push_back({p.kind, p.index, Bytes(p.payload.begin(), p.payload.end()),
                            p.pts ? std::optional<std::int64_t>(p.pts->count()) : std::nullopt});
    });
    demuxer.feed(data);
    run.stats = demuxer.stats();
    return run;
}

// Contains no 00 00 01 sequence, so the payload itself cannot be taken for a start code.
const Bytes kData{0x0B, 0x77, 0x12, 0x34};

struct StreamCase {
    const char *name;
    Bytes input;
    EsKind kind;
    int index;
    Bytes payload;
    std::optional<std::int64_t> pts;
};

class DemuxerStreams : public ::testing::TestWithParam<StreamCase> {};

} // namespace

TEST_P(DemuxerStreams, DeliversThePayloadOfItsFamily)
{
    const StreamCase &c = GetParam();
    const Demuxed run = demux(c.input);
    // Fatal on a mismatch, because the checks below index the first packet.
    ASSERT_EQ(run.seen.size(), 1u);
    EXPECT_EQ(run.seen[0].kind, c.kind);
    EXPECT_EQ(run.seen[0].index, c.index);
    EXPECT_EQ(run.seen[0].payload, c.payload);
    EXPECT_EQ(run.seen[0].pts, c.pts);
    // Pack headers and payload prefixes are part of a sound stream and must not count as skipped.
    EXPECT_EQ(run.stats.skipped, 0u);
}

// The expected index is the stream's number within its family: 0x89 is DTS 1, 0xA2 is LPCM 2, 0xC3
// is MPEG audio 3. The PTS of 2^33 - 1 sets all 33 bits, so a timestamp cut to 32 bits would fail.
INSTANTIATE_TEST_SUITE_P(
    Families, DemuxerStreams,
    ::testing::Values(
        StreamCase{"video", concat({packHeader(), pes(0xE0, kData, 900000)}), EsKind::Video, 0, kData, 900000},
        // AC-3 and DTS lose sub-stream byte, frame count and first-access pointer.
        StreamCase{"ac3", concat({packHeader(), pes(0xBD, concat({{0x81, 0x01, 0x00, 0x01}, kData}), 3003)}), EsKind::Ac3, 1,
                   kData, 3003},
        StreamCase{"dts", concat({packHeader(), pes(0xBD, concat({{0x89, 0x01, 0x00, 0x01}, kData}))}), EsKind::Dts, 1, kData,
                   std::nullopt},
        // LPCM keeps its own 3-byte header for the decoder.
        StreamCase{"lpcm", concat({packHeader(), pes(0xBD, concat({{0xA2, 0x01, 0x00, 0x01, 0x00, 0x00, 0x80}, kData}), 1)}),
                   EsKind::Lpcm, 2, concat({{0x00, 0x00, 0x80}, kData}), 1},
        StreamCase{"subpicture", concat({packHeader(), pes(0xBD, concat({{0x25}, kData}))}), EsKind::Subpicture, 5, kData,
                   std::nullopt},
        StreamCase{"mpeg audio", concat({packHeader(), pes(0xC3, kData, (std::int64_t(1) << 33) - 1)}), EsKind::MpegAudio, 3,
                   kData, (std::int64_t(1) << 33) - 1},
        StreamCase{"nav", concat({packHeader(), Bytes{0x00, 0x00, 0x01, 0xBF, 0x00, 0x04, 0x00, 0x11, 0x22, 0x33}}), EsKind::Nav,
                   0, Bytes{0x00, 0x11, 0x22, 0x33}, std::nullopt},
        // MPEG-1 pack header (12 bytes) and MPEG-1 PES with stuffing and a PTS.
        StreamCase{"mpeg-1 layout",
                   concat({Bytes{0x00, 0x00, 0x01, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01},
                           [] {
                               // Two stuffing bytes come straight after the length; this layout
                               // has no flag bytes or header length.
                               Bytes body{0xFF, 0xFF};
                               putTimestamp(body, 0x2, 45000);
                               body.insert(body.end(), kData.begin(), kData.end());
                               // The body is 2 + 5 + 4 = 11 bytes, so the high length byte can
                               // stay zero.
                               Bytes out{0x00, 0x00, 0x01, 0xE0, 0x00, std::uint8_t(body.size())};
                               out.insert(out.end(), body.begin(), body.end());
                               return out;
                           }()}),
                   EsKind::Video, 0, kData, 45000}),
    [](const ::testing::TestParamInfo<StreamCase> &info) {
        // GoogleTest accepts only letters, digits and underscores in these names: "mpeg-1 layout"
        // becomes "mpeg_1_layout".
        std::string name = info.param.name;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

struct MalformedCase {
    const char *name;
    Bytes input;
    std::size_t delivered; // packets that still come through
};

class DemuxerMalformed : public ::testing::TestWithParam<MalformedCase> {};

// Checks how many packets survive and that something was counted as skipped, but not how much, so
// the demuxer's unit of counting may change.
TEST_P(DemuxerMalformed, SkipsWhatIsBrokenAndKeepsTheRest)
{
    const MalformedCase &c = GetParam();
    const Demuxed run = demux(c.input);
    EXPECT_EQ(run.seen.size(), c.delivered);
    EXPECT_GT(run.stats.skipped, 0u);
}

// Where a good packet follows the damage, the expected 1 proves that the demuxer finds its way
// back. In the header length case the packet has 3 bytes, all taken by the fixed header, while the
// last of them claims 0x20 more.
INSTANTIATE_TEST_SUITE_P(
    Damage, DemuxerMalformed,
    ::testing::Values(
        MalformedCase{"garbage before a pack", concat({Bytes{0x12, 0x00, 0x00, 0x01, 0x47}, packHeader(), pes(0xE0, kData)}), 1},
        MalformedCase{"packet longer than the block",
                      [] {
                          Bytes b = concat({packHeader(), pes(0xE0, kData)});
                          // Past the 14-byte pack header, offset 5 is the low length byte. It goes
                          // from 7 to 255 with only 7 bytes left.
                          b[14 + 5] = 0xFF; // length now runs past the end
                          return b;
                      }(),
                      0},
        MalformedCase{"truncated after the start code", concat({packHeader(), Bytes{0x00, 0x00, 0x01, 0xE0, 0x00}}), 0},
        MalformedCase{"header length past the packet",
                      concat({packHeader(), Bytes{0x00, 0x00, 0x01, 0xE0, 0x00, 0x03, 0x80, 0x80, 0x20}}), 0},
        MalformedCase{"unknown private sub-stream", concat({packHeader(), pes(0xBD, concat({{0xFF}, kData})), pes(0xE0, kData)}), 1},
        MalformedCase{"private packet without body", concat({packHeader(), pes(0xBD, {}), pes(0xC0, kData)}), 1},
        MalformedCase{"pack header cut short", Bytes{0x00, 0x00, 0x01, 0xBA, 0x44, 0x00}, 0},
        MalformedCase{"bad pack marker then a good pack",
                      concat({Bytes{0x00, 0x00, 0x01, 0xBA, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0}, packHeader(), pes(0xC1, kData)}), 1}),
    [](const ::testing::TestParamInfo<MalformedCase> &info) {
        std::string name = info.param.name;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(Demuxer, TimestampWithBrokenMarkerBitsIsDropped)
{
    Bytes b = concat({packHeader(), pes(0xE0, kData, 1234)});
    // 14 bytes of pack header and 9 of PES header lead to the PTS; 4 more reach its fifth byte.
    // The payload must still arrive, only without its time.
    b[14 + 9 + 4] &= 0xFE; // last marker bit of the PTS
    const Demuxed run = demux(b);
    ASSERT_EQ(run.seen.size(), 1u);
    EXPECT_FALSE(run.seen[0].pts);
}

// Both are well-formed, so they are passed over without being delivered or counted as skipped.
TEST(Demuxer, PaddingAndSystemHeadersAreNotPackets)
{
    const Bytes padding{0x00, 0x00, 0x01, 0xBE, 0x00, 0x02, 0xFF, 0xFF};
    const Bytes system{0x00, 0x00, 0x01, 0xBB, 0x00, 0x02, 0x80, 0x01};
    const Demuxed run = demux(concat({packHeader(), system, padding, pes(0xE0, kData)}));
    EXPECT_EQ(run.seen.size(), 1u);
    EXPECT_EQ(run.stats.skipped, 0u);
}

TEST(Demuxer, RandomBytesNeverCrashIt)
{
    // The fixed seed repeats the same blocks on every run, so a failure can be reproduced.
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        Bytes block = concat({packHeader(), pes(0xBD, concat({{0x80, 1, 0, 1}, kData}), 90000)});
        // Zeros fill the block up to 2048 bytes, the size of a DVD sector, and the random writes
        // may land anywhere in it.
        block.resize(2048);
        for (int i = 0; i < 40; ++i)
            block[random() % block.size()] = std::uint8_t(random());
        const Demuxed run = demux(block);
        for (const Seen &seen : run.seen)
            EXPECT_LE(seen.payload.size(), block.size());
    }
}
