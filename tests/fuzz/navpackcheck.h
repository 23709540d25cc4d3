#pragma once
// A NAV pack as the player meets it at every VOBU's start: libdvdread's PCI and DSI reading at the
// pack's fixed places (as libdvdnav calls it), the VOBU length the reader process takes from the
// DSI (dvd/engine/navpack.cpp) and the menu's button table built from the PCI
// (dvd/disc/buttons.cpp) with every question the UI asks of it.
//
// Rules: a VOBU length only from a block laid out as a NAV pack, within the format's sizes; at
// most 36 buttons, numbered 1..count; a neighbour, a button under a point and the first button
// for Enter are 0 or an existing button; a highlight only for an existing button.

#include <cstdint>
#include <span>
#include <string>

namespace navpackcheck {

// The rules for one block (the input cut or padded with zeroes to a sector); "" when all hold.
std::string check(std::span<const std::uint8_t> input);

} // namespace navpackcheck
