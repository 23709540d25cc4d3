#pragma once
// DecodePipeline: one title decoded as fast as the machine goes, through the engine's own front
// end - NavReader (libdvdnav on its reader thread) -> PsDemuxer -> the engine's packet queues -
// with nothing waiting for a clock and no output device. Ends when the title does.
//
//   plain:   the engine's VideoDecoder in its decode-only output (libavcodec, no deinterlacing,
//            no RGB conversion); sound through the engine's AudioDecoder (decode, then
//            conversion to 16-bit stereo - FFmpeg's null output converts to 16-bit as well).
//            This is FFmpeg's "decode to the null muxer" work.
//   display: the engine's own VideoDecoder (bwdif, bicubic BGRA at the display aspect) and a
//            consumer doing DisplayWork (overlay blend, 1280 x 720 paint) on every picture.
//
// Threads: the reader thread runs the NavOutput callbacks and the demuxer; the engine
// VideoDecoder's and AudioDecoder's threads, a sound consumer and a picture consumer. Counters are atomics; m_endMutex guards m_ended/m_error.
// Shutdown: abort every queue, then join the reader first and the consumers last.

#include "bench/benchreport.h"
#include "bench/displaywork.h"
#include "dvd/engine/audiochoice.h"
#include "dvd/engine/audiodecoder.h"
#include "dvd/engine/clock.h"
#include "dvd/engine/discinfo.h"
#include "dvd/engine/framequeue.h"
#include "dvd/engine/navreader.h"
#include "dvd/engine/packetqueue.h"
#include "dvd/engine/psdemuxer.h"
#include "dvd/engine/videodecoder.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace bench {

struct DecodeResult {
    std::uint64_t videoFrames = 0;
    double audioSeconds = 0;
    std::optional<double> firstFrameMs; // from `requested` to the first picture of the title
    int audioStreamId = -1;
    int displayWidth = 0, displayHeight = 0;
    QString error; // empty when the title played to its end
};

class DecodePipeline final : private engine::NavOutput {
public:
    DecodePipeline(const engine::DiscInfo &disc, int title, bool display, engine::Deinterlacer::Settings deinterlacing = {});
    ~DecodePipeline() override;

    // Plays the title to its end. `requested` is when the play was asked for.
    DecodeResult run(Stopwatch::time_point requested);

private:
    void onOpened(const engine::DiscInfo &) override {}
    void onBlock(const Block &block) override;
    void onFlush(int serial) override;
    void onAudioChoice(const engine::AudioPlan &plan, std::uint64_t fromBlock) override;
    void onStill(int serial) override;
    void onGap(int serial) override;
    bool waitIdle(std::chrono::milliseconds timeout) override;
    void onStateChanged() override;
    void onStopped(const QString &error) override;

    void route(const engine::EsPacket &packet);
    void finish(const QString &error);
    void picture(std::int64_t stamp, bool still);
    void consumePictures();
    void consumeSound();
    void shutdown();

    const int m_title;
    const bool m_display;
    Stopwatch::time_point m_requested;

    // Sized as the engine sizes its own queues.
    engine::PacketQueue m_videoPackets{640 * 1024, engine::Ticks90k(90000)};
    engine::PacketQueue m_audioPackets{4 * 1024 * 1024, engine::Ticks90k(2 * 90000)};
    engine::VideoFrameQueue m_pictures{3};
    engine::AudioChunkQueue m_chunks{engine::OutputRate * 150 / 1000}; // 0.15 s, as the engine
    engine::AudioChoice m_audioChoice;
    std::atomic<int> m_plannedAudio{engine::NoAudioStream}; // the stream the last block's plan chose
    engine::Clock m_clock; // never set: nothing is played, so an audio switch has no "now".

    Block m_block; // reader thread only
    engine::PsDemuxer m_demuxer;
    bool m_reachedTitle = false; // reader thread only

    std::atomic<std::uint64_t> m_frames{0};
    std::atomic<std::uint64_t> m_samples{0}; // per channel
    std::atomic<std::int64_t> m_firstFrameUs{-1};
    std::atomic<int> m_lastSerial{0}; // of the last packet queued
    std::atomic<int> m_drainsPushed{0};
    std::atomic<int> m_drainsDone{0};
    std::atomic<int> m_width{0}, m_height{0};

    std::mutex m_endMutex;
    std::condition_variable m_endChanged;
    bool m_ended = false;
    QString m_error;

    std::shared_ptr<engine::NavReader> m_reader;
    std::unique_ptr<engine::VideoDecoder> m_videoDecoder;
    std::unique_ptr<engine::AudioDecoder> m_audioDecoder;
    std::thread m_pictureConsumer;
    std::thread m_soundConsumer;
};

} // namespace bench
