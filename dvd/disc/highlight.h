#pragma once
// A menu button highlight as the navigation packet defines it: inside rect (video coordinates,
// built from the disc's inclusive corners), subpicture code c takes colour
// CLUT[(word >> (16 + 4c)) & 0xF] and alpha ((word >> 4c) & 0xF) * 17.

#include <QRect>

#include <cstdint>

namespace dvd {

struct Highlight {
    QRect rect;
    std::uint32_t word = 0;

    friend bool operator==(const Highlight &, const Highlight &) = default;
};

} // namespace dvd
