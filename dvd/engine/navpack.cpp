#include "dvd/engine/navpack.h"

namespace engine {

namespace {

constexpr std::size_t BlockSize = 2048;
// Where a NAV pack's parts start: after the 14-byte pack header the system header, then the
// PCI packet (stream 0xBF, sub-stream 0x00) and at the block's middle the DSI packet (0x01).
constexpr std::size_t SystemHeaderAt = 14, PciAt = 38, DsiAt = 1024;
// The DSI's general information follows its sub-stream byte: SCR, the pack's own sector, then
// the VOBU's end address.
constexpr std::size_t VobuEndAt = DsiAt + 6 + 1 + 4 + 4;

bool startCode(std::span<const std::uint8_t> block, std::size_t at, std::uint8_t id)
{
    return block[at] == 0 && block[at + 1] == 0 && block[at + 2] == 1 && block[at + 3] == id;
}

std::uint32_t bigEndian32(std::span<const std::uint8_t> block, std::size_t at)
{
    return std::uint32_t(block[at]) << 24 | std::uint32_t(block[at + 1]) << 16 | std::uint32_t(block[at + 2]) << 8
         | std::uint32_t(block[at + 3]);
}

} // namespace

std::optional<std::uint32_t> vobuBlocksFromNavPack(std::span<const std::uint8_t> block)
{
    if (block.size() != BlockSize || !startCode(block, 0, 0xBA) || !startCode(block, SystemHeaderAt, 0xBB)
        || !startCode(block, PciAt, 0xBF) || block[PciAt + 6] != 0x00 || !startCode(block, DsiAt, 0xBF)
        || block[DsiAt + 6] != 0x01)
        return std::nullopt;
    const std::uint32_t end = bigEndian32(block, VobuEndAt);
    // A VOBU lasts a second at most: at the format's highest rate some 620 blocks. A larger
    // figure is not one to trust.
    if (end == 0 || end > 4096)
        return std::nullopt;
    return end + 1;
}

} // namespace engine
