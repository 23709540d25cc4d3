#pragma once
// The length of a VOBU, read from its NAV pack as it comes off the disc: the DSI's end address
// (`vobu_ea`, the last sector of the VOBU relative to the NAV pack). The reader process sends
// the rest of a VOBU without waiting for each block (readerservice.cpp); only a block laid out
// as a DVD NAV pack (pack header, system header, the PCI and DSI private-stream-2 packets at
// their fixed places) counts as one.

#include <cstdint>
#include <optional>
#include <span>

namespace engine {

// The number of blocks of the VOBU that `block` starts, itself included; nothing when `block`
// is not a NAV pack or names no sectors after itself.
std::optional<std::uint32_t> vobuBlocksFromNavPack(std::span<const std::uint8_t> block);

} // namespace engine
