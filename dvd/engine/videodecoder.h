#pragma once
// VideoDecoder: the thread that turns MPEG-1/2 video packets into pictures ready to show:
// parse (libavcodec's mpegvideo parser), decode, deinterlace, then queue the picture (still in
// its YUV format) for the presenter with the display size it is shown at (the disc's aspect,
// square pixels). The presenter scales it to the size it is shown at (pictureconverter.h).
//
// Threads: its own thread runs everything; start() and stop() come from the engine's owner.
// A packet of a new serial resets parser, decoder and filter (a jump or a timeline break);
// a Drain packet pushes out the held pictures so a still shows its picture; a Reset packet drops
// them where data is missing (an unreadable area skipped). Of packets a scan read only key (I)
// pictures are decoded: the scan hands on little more than each VOBU's first picture, and what
// follows it in the last sectors is not shown.
// Output::DecodeOnly stops after libavcodec (no deinterlacing, no conversion: pictures carry no
// image), for measuring what the decode itself costs; it holds one picture back as the
// deinterlacer does, so drains and still marks come out the same.

#include "dvd/engine/avptr.h"
#include "dvd/engine/framequeue.h"
#include "dvd/engine/packetqueue.h"
#include "dvd/engine/deinterlacer.h"
#include "dvd/engine/workerfailure.h"

#include <atomic>
#include <functional>
#include <thread>

namespace engine {

class VideoDecoder {
public:
    enum class Output { Show, DecodeOnly };

    // `aspect` is libdvdnav's aspect code (0 = 4:3, 3 = 16:9), read at each picture.
    VideoDecoder(PacketQueue &input, VideoFrameQueue &output, const std::atomic<int> &aspect,
                 Output mode = Output::Show, Deinterlacer::Settings deinterlacing = {});
    ~VideoDecoder();

    // Before start(): where a failure goes (workerfailure.h).
    void setFailureReport(FailureReport report) { m_failed = std::move(report); }
    // Before start(), tests only: runs on the decoder's thread as each new timeline reaches it
    // (the first packet of a play, of every jump), before the decoder resets for it; what it
    // throws fails the decoder as a failure to reopen FFmpeg's decoder would.
    void setTimelineFault(std::function<void()> fault) { m_timelineFault = std::move(fault); }

    void start();
    void stop(); // the queues must be aborted first

private:
    void run();
    void handle(QueuedPacket &packet);
    void decode(AVPacket *packet);
    void receiveFrames(bool still);
    void emitPicture(AVFrame *frame, bool still);
    void pass(AVFrame *frame);
    void finishHeld();
    QSize displaySize(const AVFrame *frame) const;
    void resetCodec();
    void drain();

    PacketQueue &m_input;
    VideoFrameQueue &m_output;
    const std::atomic<int> &m_aspect;
    const Output m_mode;

    AvCodecContextPtr m_codec;
    AvParserPtr m_parser;
    AvPacketPtr m_packet{av_packet_alloc()};
    AvFramePtr m_frame{av_frame_alloc()};
    Deinterlacer m_deinterlacer;
    AvFramePtr m_held{av_frame_alloc()}; // decoding only: the picture held back
    bool m_holding = false;
    int m_serial = -1;
    std::int64_t m_nextPts = AV_NOPTS_VALUE;
    std::int64_t m_lastPts = AV_NOPTS_VALUE; // the last picture's time in this serial
    std::int64_t m_frameStamp = 0; // stamp of the packet where the picture being parsed began
    bool m_outputOk = true;
    FailureReport m_failed;
    std::function<void()> m_timelineFault;

    std::thread m_thread;
};

} // namespace engine
