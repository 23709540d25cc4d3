#pragma once
// The demuxer's output for one decoder: elementary-stream packets with timestamps already on
// the engine's continuous timeline, and markers that ask the decoder to drain (before a still
// picture, so its last frame comes out).

#include "dvd/engine/audioformat.h"
#include "dvd/engine/mediatime.h"
#include "dvd/engine/paddedbytes.h"
#include "dvd/engine/psdemuxer.h"
#include "dvd/engine/serialqueue.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

struct QueuedPacket {
    // Drain: give up the held pictures (a still follows); Reset: drop them (data is missing).
    enum class Type { Data, Drain, Reset };
    Type type = Type::Data;
    EsKind kind = EsKind::Video;
    int index = 0;
    PaddedBytes data; // zero-padded for FFmpeg
    std::optional<Ticks90k> pts;
    std::optional<Ticks90k> dts;
    int serial = 0;
    // Where the packet came from on the disc (see NavStamp); carried to the frames it makes.
    std::int64_t stamp = 0;
    std::uint64_t block = 0; // the number of the block it came in
    AudioPlan audio;         // the audio streams where it was read
    bool scan = false;       // read by a scan: only key pictures are decoded, sound not at all
};

class PacketQueue : public SerialQueue<QueuedPacket> {
public:
    // Bounded by bytes and by the time the packets cover: the reader must not run far ahead of
    // what is shown, or the disc's navigation (and what the UI is told) runs ahead of the picture.
    PacketQueue(std::size_t capacityBytes, Ticks90k maxSpan)
        : SerialQueue<QueuedPacket>(capacityBytes, [](const QueuedPacket &p) { return p.data.size() + 64; })
    {
        limitSpan([](const QueuedPacket &p) -> std::optional<std::int64_t> {
            if (p.pts)
                return p.pts->count();
            return std::nullopt;
        }, maxSpan.count());
    }
};

} // namespace engine
