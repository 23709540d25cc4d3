#pragma once
// Sound output. AudioFeed is the pull side every output calls: it hands out the decoded chunks
// of the current timeline and of the user's latest audio choice, sets the master clock as they are played, and
// fills silence when there is nothing (or nothing due yet) - it never blocks.
//
// Outputs: SdlAudioOutput (the desktop's audio system through SDL2, loaded at its first use: see
// sdlaudiolibrary.h), and PacedAudioOutput, a
// thread that pulls in real time without a device: silent (no device available - playback
// must not stop or fail for lack of sound; it sleeps while playback is paused) or capturing
// every sample, for tests.
//
// Threads: fill() runs on the output's thread (SDL's callback thread or the paced thread);
// start()/stop() on the engine owner's thread; the feed's volume is set from any thread.

#include "dvd/engine/audiochoice.h"
#include "dvd/engine/audioformat.h"
#include "dvd/engine/clock.h"
#include "dvd/engine/framequeue.h"
#include "dvd/engine/playbackspeed.h"
#include "dvd/engine/volume.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace engine {

struct SdlAudioLibrary;

class AudioFeed {
public:
    // Sound made for another speed than `speed`'s current one is not played.
    AudioFeed(AudioChunkQueue &chunks, Clock &clock, const AudioChoice &choice,
              const PlaybackSpeed &speed = normalPlaybackSpeed());

    // Fills `out` (interleaved output format). `latency` is how long until its first sample is
    // heard. Called on the output's thread only.
    void fill(std::span<std::int16_t> out, std::chrono::microseconds latency);

    // The listener's volume, applied to everything fill() hands out; set from any thread.
    Volume &volume() { return m_volume; }
    // The clock it sets, which an output may wait on (any thread).
    Clock &clock() { return m_clock; }

private:
    bool current();

    AudioChunkQueue &m_chunks;
    Clock &m_clock;
    const AudioChoice &m_choice;
    const PlaybackSpeed &m_speed;
    std::optional<AudioChunk> m_chunk; // output thread only
    std::size_t m_offset = 0;          // samples of m_chunk already played (interleaved count)
    int m_clockSerial = -1;            // the timeline this feed last set the clock on
    int m_clockStream = -1;            // and the stream it played then
    int m_clockSpeed = -1;             // and the speed
    Volume m_volume;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual QString name() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

class SdlAudioOutput final : public AudioOutput {
public:
    // nullptr when SDL cannot be loaded or open a device (no sound server or card).
    static std::unique_ptr<SdlAudioOutput> open(AudioFeed &feed);
    // Loads SDL on a short thread of its own, so that the first open() finds it loaded; returns
    // at once, from any thread.
    static void loadLibraryInBackground();
    ~SdlAudioOutput() override;

    QString name() const override { return m_name; }
    void start() override;
    void stop() override;

private:
    SdlAudioOutput(const SdlAudioLibrary &sdl, AudioFeed &feed) : m_sdl(sdl), m_feed(feed) {}
    static void callback(void *self, std::uint8_t *stream, int length);

    const SdlAudioLibrary &m_sdl;
    AudioFeed &m_feed;
    std::uint32_t m_device = 0;
    std::chrono::microseconds m_latency{0};
    QString m_name;
};

class PacedAudioOutput final : public AudioOutput {
public:
    enum class Mode { Silent, Capture };
    PacedAudioOutput(AudioFeed &feed, Mode mode);
    ~PacedAudioOutput() override;

    QString name() const override { return m_mode == Mode::Capture ? QStringLiteral("capture") : QStringLiteral("silent"); }
    void start() override;
    void stop() override;

    // Capture mode: every sample "heard" so far (interleaved), from any thread.
    std::vector<std::int16_t> captured() const;
    std::size_t capturedFrames() const;
    bool waitForFrames(std::size_t frames, std::chrono::milliseconds timeout) const;

private:
    void run();
    // Silent mode: while playback is paused, until it resumes or stop(); true when it waited.
    bool waitWhilePaused();

    AudioFeed &m_feed;
    const Mode m_mode;
    mutable std::mutex m_mutex; // guards m_samples and m_stopping
    mutable std::condition_variable m_changed;
    std::vector<std::int16_t> m_samples;
    bool m_stopping = false;
    std::thread m_thread;
};

// Which output the engine makes for its feed. The default tries SDL and falls back to a silent
// paced output.
using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>(AudioFeed &)>;
AudioOutputFactory defaultAudioOutputFactory();

} // namespace engine
