#pragma once
// The toy scrambling of the encrypted test disc: what toy_scramble.py does to a VOB sector and
// the libdvdcss test double undoes. A sector is scrambled like a CSS one: its first PES packet is
// video or audio, its scrambling-control bits (byte 0x14) are set, and every byte from 0x80 on is
// changed, so an undecrypted sector decodes as noise.

#include <cstddef>
#include <cstdint>

namespace toyscramble {

inline constexpr std::size_t kSector = 2048;
inline constexpr std::size_t kScrambledFrom = 0x80;
inline constexpr std::size_t kFlagByte = 0x14;

inline std::uint8_t keyByte(std::size_t offset) { return std::uint8_t(0x5A + 29 * offset); }

// Undoes the scrambling of one sector and clears its scrambling bits, as libdvdcss does; false
// when the sector was not scrambled.
inline bool descramble(std::uint8_t *sector)
{
    if ((sector[kFlagByte] & 0x30) == 0)
        return false;
    for (std::size_t i = kScrambledFrom; i < kSector; ++i)
        sector[i] ^= keyByte(i);
    sector[kFlagByte] &= 0x8F;
    return true;
}

} // namespace toyscramble
