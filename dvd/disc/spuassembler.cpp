/*
 * Collects fragments in buffer_ until the length announced by the unit's first two bytes is
 * reached, then hands the unit out and starts afresh.
 */
#include "dvd/disc/spuassembler.h"

namespace dvd {

std::optional<SubpictureUnit> SubpictureAssembler::push(const std::uint8_t *data, std::size_t size,
                                                        std::optional<std::int64_t> pts)
{
    if (!data || size == 0)
        return std::nullopt;
    if (buffer_.empty()) {
        // Taken only from the fragment that opens a unit; a PTS on later fragments is ignored.
        pts_ = pts;
        expected_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + size);
    if (expected_ == 0) {
        // The length itself may be split across fragments, so expected_ stays 0 until both bytes
        // are in.
        if (buffer_.size() < 2)
            return std::nullopt;
        expected_ = (std::size_t(buffer_[0]) << 8) | buffer_[1];
        if (expected_ < 4) { // not a unit start: we joined the stream mid-unit
            reset();
            return std::nullopt;
        }
    }
    if (buffer_.size() < expected_)
        return std::nullopt;
    SubpictureUnit unit{std::vector<std::uint8_t>(buffer_.begin(), buffer_.begin() + long(expected_)), pts_};
    reset();
    return unit;
}

void SubpictureAssembler::reset()
{
    buffer_.clear();
    expected_ = 0;
    pts_.reset();
}

} // namespace dvd
