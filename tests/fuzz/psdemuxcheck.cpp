/*
 * Runs the whole input through one demuxer and judges each packet inside the sink, against the
 * block being fed at that moment. The loop and the sink share that block, so it must be set before
 * feed is called. The sink also counts what it receives, for comparison with the demuxer's own
 * counter at the end. Checking continues after a broken rule, but only the first one is kept.
 */
#include "tests/fuzz/psdemuxcheck.h"

#include "dvd/engine/psdemuxer.h"

#include <algorithm>
#include <cstdio>

namespace psdemuxcheck {

namespace {

constexpr std::size_t BlockSize = 2048;
// The first value that no longer fits in 33 bits; at 90 kHz that is about 26.5 hours.
constexpr std::int64_t TimestampLimit = std::int64_t(1) << 33;

int familySize(engine::EsKind kind)
{
    switch (kind) {
    case engine::EsKind::Video: return 1;
    case engine::EsKind::Ac3:
    case engine::EsKind::Dts:
    case engine::EsKind::Lpcm:
    case engine::EsKind::MpegAudio: return 8;
    case engine::EsKind::Subpicture: return 32;
    case engine::EsKind::Nav: return 1;
    }
    // Reached only by a kind outside the enumeration; a family of 0 makes every stream number
    // fail.
    return 0;
}

bool fits(const std::optional<engine::Ticks90k> &t) { return !t || (t->count() >= 0 && t->count() < TimestampLimit); }

} // namespace

std::string demuxAndCheck(std::span<const std::uint8_t> data)
{
    std::string broken;
    std::span<const std::uint8_t> block;
    std::uint64_t delivered = 0;
    auto complain = [&](const char *what, std::size_t offset) {
        if (broken.empty()) {
            char text[160];
            std::snprintf(text, sizeof text, "%s (block at byte %zu)", what, offset);
            broken = text;
        }
    };

    engine::PsDemuxer demuxer([&](const engine::EsPacket &packet) {
        ++delivered;
        const std::size_t at = std::size_t(block.data() - data.data());
        const auto *begin = packet.payload.data();
        const auto *end = begin + packet.payload.size();
        // An empty payload has no bytes to place, so its pointer is not compared.
        if (!packet.payload.empty() && (begin < block.data() || end > block.data() + block.size()))
            complain("payload outside the block", at);
        if (packet.payload.empty() && packet.kind != engine::EsKind::Nav)
            complain("empty payload delivered", at);
        if (packet.index < 0 || packet.index >= familySize(packet.kind))
            complain("stream number outside its family", at);
        if (!fits(packet.pts) || !fits(packet.dts))
            complain("timestamp beyond 33 bits", at);
    });

    std::uint64_t packsBefore = 0;
    for (std::size_t at = 0; at < data.size(); at += BlockSize) {
        // 5000 bytes give blocks of 2048, 2048 and 904.
        block = data.subspan(at, std::min(BlockSize, data.size() - at));
        demuxer.feed(block);
        // The counters run over the whole input, so the difference gives this block's packs: at
        // most 170 in a full block, 75 in one of 904 bytes. A counter that went backwards would
        // wrap to a huge difference and be reported as well.
        const engine::PsDemuxer::Stats &stats = demuxer.stats();
        // A pack header is at least 12 bytes: more packs than that would count bytes twice.
        if (stats.packs - packsBefore > block.size() / 12)
            complain("more packs counted than the block can hold", at);
        packsBefore = stats.packs;
    }
    if (demuxer.stats().packets != delivered)
        complain("packets counted differ from packets delivered", data.size());
    return broken;
}

} // namespace psdemuxcheck
