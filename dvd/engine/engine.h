#pragma once
// Engine: one playing disc. Owns the pipeline and its threads:
//
//   reader (NavReader) --blocks--> PsDemuxer --packets--> video queue --> VideoDecoder
//                                            \--packets--> audio queue --> AudioDecoder
//   VideoDecoder --pictures--> frame queue --> VideoPresenter --> sinks (widget slot, headless)
//   AudioDecoder --chunks--> chunk queue --> AudioFeed <-- audio device thread (SDL or paced)
//   subpicture packets --> SubpictureSink (plugged in by the disc-menu side)
//
// The master clock is set by the sound as it is played. A user jump flushes every queue to the
// new serial at once, so old picture and sound stop; a break the disc makes itself only
// starts a new serial. Engine to UI only by wake-up: events go to a small locked list and
// `wake` is called; the UI thread drains the list with takeEvents(). A change of the navigation
// state calls `stateChanged`; no thread here wakes in steps to look for one.
//
// Threads: constructed and destroyed on the UI thread; the NavOutput callbacks run on the
// reader thread (and onFlush/onAudioChoice from the UI thread, when a command is queued or
// runs at once), or on the reader process's channel thread. The reader may outlive the engine
// inside a stuck disc read; after its stop() it makes no NavOutput call.
// m_eventMutex guards m_events, m_discMutex m_disc, m_reportedMutex m_reportedState,
// m_reachedMutex m_reached. Shutdown: abort every queue, then join the reader, the
// decoders, the presenter and the audio output, the reverse of their start order. A decoder or
// the presenter that fails ends playback as a failing reader does: every queue is aborted at
// once (so no thread waits on the one that is gone) and Stopped is posted with the reason.

#include "dvd/engine/audiochoice.h"
#include "dvd/engine/audiodecoder.h"
#include "dvd/engine/audiooutput.h"
#include "dvd/engine/clock.h"
#include "dvd/engine/discinfo.h"
#include "dvd/engine/framequeue.h"
#include "dvd/engine/navreader.h"
#include "dvd/engine/packetqueue.h"
#include "dvd/engine/playbackspeed.h"
#include "dvd/engine/psdemuxer.h"
#include "dvd/engine/videodecoder.h"
#include "dvd/engine/videopresenter.h"
#include "dvd/engine/videosink.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

// A demultiplexed packet as the decoders take it: its timestamps moved onto the continuous
// timeline of the block it came in, with that block's serial and stamp.
QueuedPacket queuedOnTimeline(const EsPacket &packet, const NavOutput::Block &block);

// Receives the subpicture packets of the stream (all of them; it selects), on the reader
// thread. Must not block.
class SubpictureSink {
public:
    virtual ~SubpictureSink() = default;
    virtual void onSubpicturePacket(const QueuedPacket &packet) = 0;
    virtual void onFlush(int serial) = 0;
};

struct EngineConfig {
    std::vector<VideoSink *> sinks; // every picture and every clear goes to each
    AudioOutputFactory audioOutput = defaultAudioOutputFactory();
    OverlaySource *overlay = nullptr;
    SubpictureSink *subpictures = nullptr;
    std::function<void()> wake; // any thread; must not block
    // The navigation state that goes with the picture may have changed (the reader published a
    // state that differs in more than its place in the stream, or a subpicture came): any
    // thread, must not block. Called often while a disc plays; never while nothing moves.
    std::function<void()> stateChanged;
    // The time playback measures itself by (the clock's and the reader's waits); none:
    // steady_clock. Tests move it on.
    Clock::TimeSource time;
    double volume = 1.0;        // the sound's gain from the start (Volume::gainForLevel)
    PlayerSettings player;      // what the disc is told about the player (region, languages...)
    QLocale locale = QLocale::system();
    // The reader program (readerprocess.h: navigation in a process of its own, which no disc
    // can crash the player through); empty: navigation on a thread of this process.
    QString readerProgram;
    // How interlaced pictures are shown; the program keeps the default, the benchmarks choose.
    Deinterlacer::Settings deinterlacing;
    // Tests only: VideoDecoder::setTimelineFault (a decoder made to fail at a chosen jump).
    std::function<void()> videoDecoderFault;
    // Tests only, with the reader on a thread of this process: NavReader::setEventHook (a
    // command given at a chosen event).
    NavEventHook navigationEvents;
};

struct EngineEvent {
    enum class Kind { Opened, Stopped, Notice };
    Kind kind = Kind::Stopped;
    // Stopped: why, when playback failed (the reader or a worker); empty at the disc's own end.
    // Notice: a line for the viewer while playback goes on (the sound device lost).
    QString text;
};

class Engine final : private NavOutput {
public:
    // Starts at once: the reader thread opens `directory` (its IFO facts, then navigation) and
    // plays from first play. Opened follows, or Stopped with the reason it cannot be played.
    Engine(const QString &directory, EngineConfig config);
    ~Engine() override;

    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // The disc's facts once it is open (Opened has been posted); nullptr before.
    std::shared_ptr<const DiscInfo> disc() const;
    Navigation &navigation() { return *m_reader; }
    // The navigation state that goes with the picture on screen (the reader runs ahead of it);
    // after a jump, until the new place has a picture, the state of the new place's first block
    // (NavMoment::Reached), and before the reader has run the jump, the picture's still. So
    // successive answers never go back: not to a place left, nor from a place reached to what
    // the reader had read before the jump. Before the first block, the reader's state.
    NavSnapshot snapshot() const;
    const VideoPresenter::Stats &presenterStats() const { return m_presenter->stats(); }
    QString audioOutputName() const { return m_audioOutput ? m_audioOutput->name() : QString(); }

    // Pause, any thread: the clock stands still and the sound goes silent, so pictures wait
    // and the reader fills the queues and waits; the disc's navigation is untouched. A jump
    // while paused shows its first picture and stays paused.
    void setPaused(bool paused);
    bool paused() const { return m_clock.paused(); }
    // While paused: the next picture, and the clock stands at it. Any thread.
    void stepFrame();
    // UI thread. Up to twice the normal speed the clock runs at the rate and the sound keeps its
    // pitch; faster, and backward, the reader scans from the VOBU on screen (first pictures
    // only, no sound). A backward scan that reaches the title's start ends there by itself
    // (the snapshot's scanStops): the caller sets the normal speed again.
    void setSpeed(Speed speed);
    Speed speed() const { return m_speed.current(); }
    // The sound's gain, 0..1, any thread; ramped in the output (no click).
    void setVolume(double gain) { m_feed.volume().setGain(gain); }

    // UI thread.
    std::vector<EngineEvent> takeEvents();

    // The time source has jumped (a test moving it on): every wait measured on it looks again.
    void timeMoved();

private:
    void onOpened(const DiscInfo &disc) override;
    void onBlock(const Block &block) override;
    void onFlush(int serial) override;
    void onAudioChoice(const AudioPlan &plan, std::uint64_t fromBlock) override;
    void onStill(int serial) override;
    void onGap(int serial) override;
    bool waitIdle(std::chrono::milliseconds timeout) override;
    void onStateChanged() override;
    void onPublished(const NavPublication &publication) override { noteState(publication.state); }
    bool holding() const override { return m_clock.paused(); }
    bool waitWhileHolding(std::chrono::milliseconds timeout) override;
    void onStopped(const QString &error) override;

    void route(const EsPacket &packet);
    void post(EngineEvent event);
    // A worker thread cannot go on (workerfailure.h): the first such report ends playback.
    void workerFailed(const QString &why);
    void shutdown();
    // Calls stateChanged when `state` differs from the last one reported in more than its place
    // in the stream. Any thread.
    void noteState(NavSnapshot state);
    // Wakes the queue waits of waitIdle, which look at the clock's pause.
    void interruptIdleWaits();
    static Clock::TimeSource timeSourceOf(const EngineConfig &config);

    const EngineConfig m_config;
    mutable std::mutex m_discMutex;
    std::shared_ptr<const DiscInfo> m_disc; // set once, on the reader thread

    Clock m_clock{timeSourceOf(m_config)};
    std::mutex m_reportedMutex;
    NavSnapshot m_reportedState; // as last reported by stateChanged, its place left out
    // Video ahead of its decoder: up to a second, and no more than 640 KB (what a second held
    // was 1.1 MB on a 9 Mbit/s title). The multiplex never has more video read ahead of its
    // decoding than the decoder's buffer in the format's model (232 KB) while the sound of the
    // moment is being read, so that bound never holds the reader back from the sound; above
    // it, 0.33 s at the format's highest rate to ride over a seek or a layer change (a second
    // at 5 Mbit/s). Up to two seconds of sound, which is multiplexed ahead of its pictures.
    // Short enough, both, that navigation stays close to what is shown.
    PacketQueue m_videoPackets{640 * 1024, Ticks90k(90000)};
    PacketQueue m_audioPackets{4 * 1024 * 1024, Ticks90k(2 * 90000)};
    // One picture ready while the presenter waits with the next, a picture each 20 ms at field
    // rate: the decoder runs well ahead of real time, and each picture more here is another
    // 0.6 MB buffer in the filter's pool.
    VideoFrameQueue m_pictures{1};
    AudioChunkQueue m_chunks{OutputRate * 150 / 1000}; // 0.15 s
    AudioChoice m_audioChoice;
    PlaybackSpeed m_speed;
    AudioFeed m_feed{m_chunks, m_clock, m_audioChoice, m_speed};

    // Reader thread only: the block being demultiplexed.
    Block m_block;
    // What the newest jump reached: the first block delivered at or above its flush (the
    // reader's place at the jump, read and not necessarily shown).
    struct Reached {
        int flush = -1;  // the flush serial of the jump
        int serial = -1; // the block's
        std::int64_t stamp = 0;
    };
    mutable std::mutex m_reachedMutex;
    Reached m_reached;
    PsDemuxer m_demuxer;

    std::mutex m_eventMutex;
    std::vector<EngineEvent> m_events;
    std::atomic<bool> m_ending{false}; // a worker has failed, or shutdown has begun
    std::atomic<bool> m_shuttingDown{false};

    // Threads, in start order; stopped in reverse.
    std::unique_ptr<AudioOutput> m_audioOutput;
    std::unique_ptr<VideoPresenter> m_presenter;
    std::unique_ptr<AudioDecoder> m_audioDecoder;
    std::unique_ptr<VideoDecoder> m_videoDecoder;
    std::shared_ptr<Navigation> m_reader; // shared with its thread, which may outlive a stuck read
};

} // namespace engine
