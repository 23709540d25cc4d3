#pragma once
// AudioDecoder: the thread that decodes the selected audio stream (AC-3, MPEG audio, LPCM,
// DTS) and resamples it to the output format (libswresample), queueing chunks for the device.
// The packet queue carries every audio stream of the title; the decoder keeps only the one
// whose stream id equals `selection`, so a switch is heard as soon as the device has played
// what is already decoded. A new serial or a new selection resets parser and decoder.
//
// A switch is made audible at once: the decoder keeps the last second of packets of every
// stream and, when the selection changes, decodes the new stream's packets from about the clock's
// position on, instead of waiting for packets it has not read yet.
//
// Threads: its own thread; `selection` is written by the reader and the UI thread; the clock is
// only read.

#include "dvd/engine/audioformat.h"
#include "dvd/engine/avptr.h"
#include "dvd/engine/clock.h"
#include "dvd/engine/framequeue.h"
#include "dvd/engine/packetqueue.h"

#include <atomic>
#include <deque>
#include <thread>

namespace engine {

int audioStreamId(EsKind kind, int index);

class AudioDecoder {
public:
    AudioDecoder(PacketQueue &input, AudioChunkQueue &output, const std::atomic<int> &selection, const Clock &clock);
    ~AudioDecoder();

    void start();
    void stop(); // the queues must be aborted first

private:
    void run();
    void handle(const QueuedPacket &packet);
    void decodePacket(const QueuedPacket &packet);
    void remember(const QueuedPacket &packet);
    void replayRecent();
    bool openCodec(EsKind kind);
    void decode(AVPacket *packet);
    void emitFrame(AVFrame *frame);

    PacketQueue &m_input;
    AudioChunkQueue &m_output;
    const std::atomic<int> &m_selection;
    const Clock &m_clock;
    std::deque<QueuedPacket> m_recent; // this serial's latest packets, all streams

    AvCodecContextPtr m_codec;
    AvParserPtr m_parser; // none for LPCM: its packets are whole
    AvPacketPtr m_packet{av_packet_alloc()};
    AvFramePtr m_frame{av_frame_alloc()};
    SwrContextPtr m_resampler;
    AVChannelLayout m_resamplerLayout{};
    int m_resamplerRate = 0;
    int m_resamplerFormat = -1;

    int m_serial = -1;
    int m_streamId = NoAudioStream;
    std::int64_t m_nextPts = AV_NOPTS_VALUE;
    bool m_outputOk = true;

    std::thread m_thread;
};

} // namespace engine
