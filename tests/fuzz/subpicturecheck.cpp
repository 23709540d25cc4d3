/*
 * Splits the input into one byte that steers the highlight and a unit to decode, then checks the
 * decoded fields before rendering them twice, plain and highlighted. By the time rendering starts,
 * the pixel codes are known to fill the rectangle. A unit the decoder refuses breaks no rule.
 */
#include "tests/fuzz/subpicturecheck.h"

#include "dvd/disc/subpicture.h"

namespace subpicturecheck {

std::string decodeAndCheck(std::span<const std::uint8_t> input)
{
    // Without a first byte, both input[0] and subspan(1) would be out of range. A single byte is
    // enough and gives an empty unit.
    if (input.empty())
        return {};
    const std::uint8_t place = input[0];
    const std::span<const std::uint8_t> unit = input.subspan(1);
    // A copy of exactly the unit's size, so that a read past it is a read past the heap block.
    const std::vector<std::uint8_t> owned(unit.begin(), unit.end());
    const std::optional<dvd::Subpicture> decoded = dvd::decodeSubpicture(owned.data(), owned.size());
    if (!decoded)
        return {};
    const dvd::Subpicture &s = *decoded;
    // Signs come first because the next test converts to unsigned: -2 by -3 would wrap round to 6
    // and match six codes.
    if (s.rect.x() < 0 || s.rect.y() < 0 || s.rect.width() < 0 || s.rect.height() < 0)
        return "negative rectangle";
    if (s.codes.size() != std::size_t(s.rect.width()) * std::size_t(s.rect.height()))
        return "pixel codes do not fill the rectangle";
    for (std::uint8_t code : s.codes) {
        if (code > 3)
            return "pixel code above 3";
    }
    for (int i = 0; i < 4; ++i) {
        if (s.colour[i] > 15 || s.contrast[i] > 15)
            return "colour index or alpha above 15";
    }
    if (s.startDelay < 0 || (s.endDelay && *s.endDelay < 0))
        return "negative delay";

    dvd::Clut clut{};
    for (std::size_t i = 0; i < clut.size(); ++i)
        clut[i] = std::uint32_t(0x108080 + 0x0e0000 * i);
    const QImage plain = dvd::renderSubpicture(s, clut);
    if (!s.rect.isEmpty() && plain.size() != s.rect.size())
        return "rendered image is not the rectangle's size";
    // A highlight over some corner of the unit, reaching outside it too.
    dvd::Highlight highlight;
    // The low four bits move the highlight right and the high four down, in sixteenths of the
    // rectangle, less 4 pixels. With 0x28 on 160x80 it starts 76 right and 6 down, and being full
    // size it overhangs the far edges.
    highlight.rect = QRect(s.rect.x() + (place & 0x0f) * s.rect.width() / 16 - 4,
                           s.rect.y() + (place >> 4) * s.rect.height() / 16 - 4, s.rect.width(), s.rect.height());
    // The byte is repeated over all four bytes of the word: 0x01 gives 0xffdd3311.
    highlight.word = 0xfedc3210u ^ (std::uint32_t(place) * 0x01010101u);
    const QImage lit = dvd::renderSubpicture(s, clut, highlight);
    if (!s.rect.isEmpty() && lit.size() != s.rect.size())
        return "highlighted image is not the rectangle's size";
    return {};
}

} // namespace subpicturecheck
