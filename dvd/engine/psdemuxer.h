#pragma once
// PsDemuxer: splits the MPEG program stream that the navigation delivers (2048-byte packs) into
// elementary-stream packets. Our own small parser rather than libavformat's, because it must
// see each block as it comes (block boundaries, discontinuities, the NAV packs) and never buffer
// across a jump.
//
// DVD sub-streams: private stream 1 carries AC-3 (0x80-0x87), DTS (0x88-0x8F), LPCM (0xA0-0xA7)
// and subpictures (0x20-0x3F) behind a sub-stream byte; MPEG audio is 0xC0-0xC7, video 0xE0,
// the NAV data (PCI, DSI) private stream 2. A malformed pack or packet is skipped and counted;
// parsing resumes at the next pack start code. Single-threaded: the reader thread owns it.

#include "dvd/engine/mediatime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace engine {

enum class EsKind { Video, Ac3, Dts, Lpcm, MpegAudio, Subpicture, Nav };

struct EsPacket {
    EsKind kind = EsKind::Video;
    int index = 0; // number within its family: 0x81 is AC-3 1, 0xC2 MPEG audio 2, 0x21 subpicture 1
    // Elementary payload: AC-3/DTS without the 4-byte DVD header; LPCM keeps its 3-byte
    // header (the pcm_dvd decoder reads it); subpictures without the sub-stream byte.
    std::span<const std::uint8_t> payload;
    std::optional<Ticks90k> pts;
    std::optional<Ticks90k> dts;
};

class PsDemuxer {
public:
    using Sink = std::function<void(const EsPacket &)>;
    struct Stats {
        std::uint64_t packs = 0;
        std::uint64_t packets = 0; // delivered to the sink
        std::uint64_t skipped = 0; // malformed or unknown, dropped
    };

    explicit PsDemuxer(Sink sink);

    // Parses whole packs; calls the sink for each packet before returning.
    void feed(std::span<const std::uint8_t> data);

    const Stats &stats() const { return m_stats; }

private:
    // Each returns the offset just after what it consumed.
    std::size_t parsePackHeader(std::span<const std::uint8_t> data, std::size_t at);
    std::size_t parsePes(std::span<const std::uint8_t> data, std::size_t at);
    void deliverPes(std::uint8_t streamId, std::span<const std::uint8_t> packet);
    std::size_t resync(std::span<const std::uint8_t> data, std::size_t from);

    Sink m_sink;
    Stats m_stats;
};

} // namespace engine
