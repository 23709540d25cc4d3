#pragma once
// AudioDecoder: the thread that decodes the selected audio stream (AC-3, MPEG audio, LPCM,
// DTS) and resamples it to the output format (libswresample), queueing chunks for the device.
// The packet queue carries every audio stream of the title; the decoder keeps only the chosen
// one: the one each packet's AudioPlan chose where it was read (the disc's choice, heard when
// its sound is), unless the user chose since (AudioChoice), which is heard at once. A new
// serial or another stream resets parser and decoder.
//
// A stream the disc offers but whose packets the program chain does not carry (a title set
// declares three streams, one title holds only the first): after half a second of the plan's
// sound without a packet of it, the first stream of the plan that has packets is played
// instead, from the plan's start. The disc's own choice is left as it is, so the chosen stream
// is heard again wherever it exists.
//
// A switch is made audible at once: the decoder keeps the last second of packets of every
// stream and, when the selection changes, decodes the new stream's packets from about the clock's
// position on, instead of waiting for packets it has not read yet.
//
// At another speed (up to twice the normal one) the sound goes through AudioTempo, its pitch kept;
// a change of speed is heard at once the same way, from the clock's position. What the reader
// read scanning is not heard: those packets are dropped undecoded.
//
// Threads: its own thread; `choice` and `speed` are written by the UI thread; the clock is only read.

#include "dvd/engine/audiochoice.h"
#include "dvd/engine/audioformat.h"
#include "dvd/engine/audiotempo.h"
#include "dvd/engine/avptr.h"
#include "dvd/engine/clock.h"
#include "dvd/engine/framequeue.h"
#include "dvd/engine/packetqueue.h"
#include "dvd/engine/playbackspeed.h"
#include "dvd/engine/workerfailure.h"

#include <atomic>
#include <bitset>
#include <deque>
#include <thread>

namespace engine {

int audioStreamId(EsKind kind, int index);

// The FFmpeg decoder for a DVD sound format; AV_CODEC_ID_NONE for what is not sound.
AVCodecID audioCodecFor(EsKind kind);

class AudioDecoder {
public:
    AudioDecoder(PacketQueue &input, AudioChunkQueue &output, const AudioChoice &choice, const Clock &clock,
                 const PlaybackSpeed &speed);
    ~AudioDecoder();

    // Before start(): where a failure goes (workerfailure.h).
    void setFailureReport(FailureReport report) { m_failed = std::move(report); }

    void start();
    void stop(); // the queues must be aborted first

private:
    void run();
    void handle(const QueuedPacket &packet);
    void decodePacket(const QueuedPacket &packet);
    void remember(const QueuedPacket &packet);
    void replayRecent();
    void replayPlan();
    void notePlan(const QueuedPacket &packet);
    int playable(int wanted, const QueuedPacket &packet) const;
    bool openCodec(EsKind kind);
    void decode(AVPacket *packet);
    void emitFrame(AVFrame *frame);
    void push(std::vector<std::int16_t> samples, std::int64_t pts);

    PacketQueue &m_input;
    AudioChunkQueue &m_output;
    const AudioChoice &m_choice;
    const Clock &m_clock;
    const PlaybackSpeed &m_speed;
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
    int m_generation = 0; // of the AudioChoice decoded under
    int m_speedGeneration = 0;
    Speed m_speedNow;
    AudioTempo m_tempo;
    // Where the samples going into m_tempo are on the timeline: its first since the last
    // break, and where the next would continue without one.
    std::int64_t m_tempoStart = AV_NOPTS_VALUE;
    std::int64_t m_tempoNext = AV_NOPTS_VALUE;
    // The plan being played and what it has carried: which stream ids, since which timestamp.
    AudioPlan m_plan;
    std::bitset<256> m_carried;
    std::optional<Ticks90k> m_planStart;
    std::int64_t m_nextPts = AV_NOPTS_VALUE;
    bool m_outputOk = true;
    FailureReport m_failed;

    std::thread m_thread;
};

} // namespace engine
