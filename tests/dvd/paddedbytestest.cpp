// A packet's bytes as the decoders get them: the padding FFmpeg reads past the end is there and
// zeroed, and the packet holds no more memory than its bytes and that padding (the queues hold
// a second or two of 2 KB packets).

#include "dvd/engine/paddedbytes.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <numeric>
#include <vector>

using engine::PaddedBytes;

namespace {

std::vector<std::uint8_t> payload(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t(1));
    return bytes;
}

void expectPaddedCopyOf(const PaddedBytes &bytes, const std::vector<std::uint8_t> &expected)
{
    ASSERT_EQ(bytes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(bytes[i], expected[i]) << "at " << i;
    for (std::size_t i = 0; i < PaddedBytes::Padding; ++i)
        ASSERT_EQ(bytes.data()[expected.size() + i], 0) << "padding byte " << i;
}

} // namespace

TEST(PaddedBytes, AssignHoldsTheBytesAndThePaddingOnly)
{
    // A PES payload of a full pack, a short one, a single byte, a large one.
    for (const std::size_t size : {std::size_t(2025), std::size_t(184), std::size_t(1), std::size_t(65536)}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> source = payload(size);
        PaddedBytes bytes;
        bytes.assign(source.begin(), source.end());
        expectPaddedCopyOf(bytes, source);
        EXPECT_EQ(bytes.allocated(), size + PaddedBytes::Padding);
    }
}

TEST(PaddedBytes, ResizeKeepsThePaddingZeroedAndGrowsOnlyByWhatIsAsked)
{
    struct Case {
        std::size_t from, to;
    };
    for (const Case c : {Case{100, 2048}, Case{2048, 100}, Case{0, 4096}, Case{100, 100}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        std::vector<std::uint8_t> source = payload(c.from);
        PaddedBytes bytes;
        bytes.assign(source.begin(), source.end());
        bytes.resize(c.to);
        source.resize(c.to, 0); // grown bytes are zero; what was cut off must not reappear as padding
        expectPaddedCopyOf(bytes, source);
        EXPECT_LE(bytes.allocated(), std::max(c.from, c.to) + PaddedBytes::Padding);
    }
}

TEST(PaddedBytes, AssignAgainReusesTheMemoryAndClearsTheOldBytes)
{
    const std::vector<std::uint8_t> large = payload(2000), small(10, 0xFF);
    PaddedBytes bytes;
    bytes.assign(large.begin(), large.end());
    bytes.assign(small.begin(), small.end());
    expectPaddedCopyOf(bytes, small);
    EXPECT_EQ(bytes.allocated(), large.size() + PaddedBytes::Padding);
}
