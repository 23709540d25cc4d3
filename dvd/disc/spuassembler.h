#pragma once
// Joins the PES fragments of one subpicture stream into complete subpicture units. A unit's
// first two bytes give its length and its first fragment carries the PTS; the rest follow in
// later packets of the same sub-stream. Call reset() on every flush (jump, seek, stream change).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace dvd {

struct SubpictureUnit {
    std::vector<std::uint8_t> bytes;  // from the two size bytes on; for decodeSubpicture
    std::optional<std::int64_t> pts;  // 90 kHz, of the unit's first fragment
};

class SubpictureAssembler {
public:
    // One PES payload of the stream, after its sub-stream id byte (0x20 + n). Returns the unit
    // this fragment completes, if any; bytes beyond the unit's length are padding and dropped.
    std::optional<SubpictureUnit> push(const std::uint8_t *data, std::size_t size,
                                       std::optional<std::int64_t> pts);
    void reset();

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t expected_ = 0;
    std::optional<std::int64_t> pts_;
};

} // namespace dvd
