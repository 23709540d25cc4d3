#pragma once
// PaddedBytes: a packet's bytes as FFmpeg's parsers and decoders must get them - followed by
// AV_INPUT_BUFFER_PADDING_SIZE zeroed bytes that size() does not count. Their bitstream readers
// fetch several bytes at a time and read past the end of what they are given; without the
// padding that read leaves the allocation. Reads like a std::vector of the bytes themselves.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

extern "C" {
#include <libavcodec/defs.h>
}

namespace engine {

class PaddedBytes {
public:
    static constexpr std::size_t Padding = AV_INPUT_BUFFER_PADDING_SIZE;

    PaddedBytes() = default;
    PaddedBytes(std::initializer_list<std::uint8_t> bytes) { assign(bytes.begin(), bytes.end()); }

    // Both reserve the bytes and the padding at once: a vector grown past its capacity by the
    // padding doubles it, and the packet queues hold a second of 2 KB packets.
    template <class Iterator>
    void assign(Iterator first, Iterator last)
    {
        const auto size = static_cast<std::size_t>(std::distance(first, last));
        m_bytes.clear();
        m_bytes.reserve(size + Padding);
        m_bytes.assign(first, last);
        m_size = size;
        m_bytes.resize(m_size + Padding, 0);
    }
    void resize(std::size_t size)
    {
        // Shrink first, so that what becomes padding is zeroed again.
        m_bytes.resize(std::min(size, m_size));
        m_bytes.reserve(size + Padding);
        m_bytes.resize(size + Padding, 0);
        m_size = size;
    }

    const std::uint8_t *data() const { return m_bytes.data(); }
    std::uint8_t *data() { return m_bytes.data(); }
    std::size_t size() const { return m_size; }
    // The memory the bytes take, the padding included.
    std::size_t allocated() const { return m_bytes.capacity(); }
    bool empty() const { return m_size == 0; }
    const std::uint8_t *begin() const { return data(); }
    const std::uint8_t *end() const { return data() + m_size; }
    std::uint8_t operator[](std::size_t at) const { return m_bytes[at]; }

private:
    std::vector<std::uint8_t> m_bytes; // m_size bytes, then Padding zeroes (empty when unset)
    std::size_t m_size = 0;
};

} // namespace engine
