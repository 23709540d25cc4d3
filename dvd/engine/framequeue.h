#pragma once
// Decoded output waiting for its presentation time: pictures for the presenter, sound for the
// audio device.

#include "dvd/engine/mediatime.h"
#include "dvd/engine/serialqueue.h"

#include <QImage>
#include <cstdint>
#include <vector>

namespace engine {

struct VideoFrame {
    QImage image; // RGB32 at the display aspect (square pixels)
    Ticks90k pts{0};
    int serial = 0;
    std::int64_t stamp = 0;
    bool still = false; // the last picture before a still: shown at once, never dropped
};

struct AudioChunk {
    std::vector<std::int16_t> samples; // interleaved, in the output format
    Ticks90k pts{0};
    int serial = 0;
    int streamId = -1; // the audio stream it was decoded from
};

using VideoFrameQueue = SerialQueue<VideoFrame>;
using AudioChunkQueue = SerialQueue<AudioChunk>;

} // namespace engine
