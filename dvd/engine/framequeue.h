#pragma once
// Decoded output waiting for its presentation time: pictures for the presenter, sound for the
// audio device.

#include "dvd/engine/avptr.h"
#include "dvd/engine/mediatime.h"
#include "dvd/engine/serialqueue.h"

#include <QSize>
#include <cstdint>
#include <vector>

namespace engine {

struct VideoFrame {
    // The decoded, deinterlaced picture in the decoder's own format (a reference, not a copy):
    // it is converted to RGB only when it is shown, at the size it is shown at. Null from a
    // decode-only decoder.
    AvFramePtr decoded;
    QSize size; // its display size: the disc's display aspect in square pixels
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
    int choice = 0;    // the AudioChoice generation it was decoded under
    int speed = 0;     // the PlaybackSpeed generation it was made for
    double rate = 1.0; // programme time per sample time: each sample stands for this much of the programme
};

using VideoFrameQueue = SerialQueue<VideoFrame>;

// Bounded by the sound it holds, in sample frames: that much is always ready for the device,
// and that much is what a stream switch throws away before the new stream is heard.
class AudioChunkQueue : public SerialQueue<AudioChunk> {
public:
    explicit AudioChunkQueue(std::size_t capacityFrames)
        : SerialQueue<AudioChunk>(capacityFrames, [](const AudioChunk &c) { return c.samples.size() / 2; })
    {
    }
};

} // namespace engine
