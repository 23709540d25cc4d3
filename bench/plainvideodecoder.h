#pragma once
// PlainVideoDecoder: MPEG-2 video packets from the engine's packet queue to decoded pictures and
// nothing more - libavcodec set up exactly as the engine's VideoDecoder sets it up (one thread,
// the mpegvideo parser in front, 90 kHz packet time base, the NAV stamp riding along), without
// its deinterlacing and RGB conversion. FFmpeg's own decode does the same work.
//
// Threads: its own thread; the callbacks run there. start()/stop() from the owner's thread; the
// queue must be aborted before stop().

#include "dvd/engine/avptr.h"
#include "dvd/engine/packetqueue.h"

#include <cstdint>
#include <functional>
#include <thread>

namespace bench {

class PlainVideoDecoder {
public:
    struct Callbacks {
        std::function<void(std::int64_t stamp, int width, int height)> picture;
        std::function<void()> drained; // a Drain packet has been handled
    };

    PlainVideoDecoder(engine::PacketQueue &input, Callbacks callbacks);
    ~PlainVideoDecoder();

    void start();
    void stop();

private:
    void run();
    void handle(const engine::QueuedPacket &packet);
    void decode(AVPacket *packet);
    void reset();

    engine::PacketQueue &m_input;
    const Callbacks m_callbacks;
    engine::AvCodecContextPtr m_codec;
    engine::AvParserPtr m_parser;
    engine::AvPacketPtr m_packet{av_packet_alloc()};
    engine::AvFramePtr m_frame{av_frame_alloc()};
    int m_serial = -1;
    std::thread m_thread;
};

} // namespace bench
