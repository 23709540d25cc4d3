#pragma once
// DVD subpicture units (SPUs): our own decoder for the run-length pictures and their control
// sequences, rendering with the disc's colour table (CLUT) and a menu button highlight, and the
// blend onto the displayed picture.
//
// Decoding never trusts the packet: every read is bounds-checked, and a malformed unit gives
// nothing (or the part that was well formed) instead of reading past the buffer.

#include "dvd/disc/highlight.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace dvd {

// The program chain's colour table: 16 entries 0x00YYCrCb (BT.601, studio range).
using Clut = std::array<std::uint32_t, 16>;

// One CLUT entry as opaque RGB.
QRgb clutEntryToRgb(std::uint32_t yCrCb);

struct Subpicture {
    QRect rect;                        // video coordinates; empty when nothing is drawn
    std::vector<std::uint8_t> codes;   // rect.width() * rect.height() pixel codes 0..3, row-major
    std::array<std::uint8_t, 4> colour{};   // CLUT index of code 0..3
    std::array<std::uint8_t, 4> contrast{}; // alpha 0..15 of code 0..3
    // 90 kHz ticks after the unit's PTS. endDelay is empty when the unit shows until the next.
    std::int64_t startDelay = 0;
    std::optional<std::int64_t> endDelay;
    bool forced = false; // shown even when subpictures are off (menus use it)
};

// One complete SPU (from its two size bytes on). Empty when the unit has no usable control
// sequence or picture.
std::optional<Subpicture> decodeSubpicture(const std::uint8_t *data, std::size_t size);

// The subpicture as an ARGB32 image the size of its rect; the highlight recolours the pixels it
// covers.
QImage renderSubpicture(const Subpicture &subpicture, const Clut &clut,
                        const std::optional<Highlight> &highlight = std::nullopt);

// Draws an image of video pixels at videoRect (a subpicture's overlay) with painter, where the
// whole video (videoSize, 720x576 or 720x480) has been scaled into displayRect (the letterboxed
// picture), never outside it. The painter's render hints are the caller's.
void blendOnto(QPainter &painter, const QRectF &displayRect, const QSize &videoSize,
               const QImage &image, const QRect &videoRect);

} // namespace dvd
