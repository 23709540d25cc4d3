#pragma once
// Sound output. AudioFeed is the pull side every output calls: it hands out the decoded chunks
// of the current timeline and of the user's latest audio choice, sets the master clock as they are played, and
// fills silence when there is nothing (or nothing due yet) - it never blocks.
//
// Outputs: SdlAudioOutput (the desktop's audio system through SDL2, loaded at its first use: see
// sdlaudiolibrary.h), and PacedAudioOutput, a
// thread that pulls in real time without a device: silent (no device available - playback
// must not stop or fail for lack of sound) or capturing every sample, for tests.
//
// Nothing heard, nothing pulled: while paused, or with nothing to play (a still menu without
// sound, a scan), no output wakes periodically. The silent output sleeps at once; the SDL
// output closes its device after QuietClose of it (SDL's thread wakes every period even with
// the device paused) and opens it again when there is sound to play. The clock's resume waits
// for that sound (Clock::holdResumeForSound), so it comes back in step.
//
// Threads: fill() runs on the output's pull thread (SDL's callback thread or the paced
// thread); the other feed calls but volume() on the thread that pulls it, or, while nothing
// pulls (the SDL device closed), on the thread that waits for sound; start()/stop() on the
// engine owner's thread; the feed's volume is set from any thread.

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
#include <limits>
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

    // How long the feed has handed out nothing but silence (paused, or nothing to play: no
    // chunk of the current timeline held or queued), by the clock's time; zero while it plays.
    // Any thread.
    std::chrono::steady_clock::duration quietFor() const;
    bool quiet() const { return m_quietSince.load() != NotQuiet; }
    // Sleeps while there is nothing to hand out - paused, or not paused with nothing queued -
    // until there is, or `stopping()` holds; whoever makes it hold calls interrupt() after. A
    // resume with nothing to play ends the clock's hold for the sound. Never while something
    // pulls the feed.
    void waitForSound(const std::function<bool()> &stopping);
    // Wakes waitForSound (any thread).
    void interrupt();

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
    // When the feed fell quiet, as the clock's time since its epoch; written by the output thread.
    static constexpr std::chrono::steady_clock::rep NotQuiet = std::numeric_limits<std::chrono::steady_clock::rep>::min();
    std::atomic<std::chrono::steady_clock::rep> m_quietSince{NotQuiet};
    void noteQuiet(std::chrono::steady_clock::time_point now);
    Volume m_volume;
};

class AudioOutput {
public:
    // A line in words for the viewer about the sound while playback goes on (the device lost);
    // called on the output's own thread, must not block.
    using TroubleReport = std::function<void(const QString &)>;

    virtual ~AudioOutput() = default;
    virtual QString name() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Before start().
    void setTroubleReport(TroubleReport report) { m_trouble = std::move(report); }

protected:
    void reportTrouble(const QString &line) const
    {
        if (m_trouble)
            m_trouble(line);
    }

private:
    TroubleReport m_trouble;
};

class PacedAudioOutput;

// Threads: while the device is open SDL's device thread ("sound") pulls the feed in callback();
// ours ("sound device", from start() to stop()) closes the device once the feed has been quiet
// for QuietClose - which joins SDL's thread, after which ours alone touches the feed's pull side -
// waits for sound, and opens the device again. A device that does not open again leaves a silent
// paced output pulling in its place (m_fallback, made and started by our thread), so that the
// sound queued keeps being taken and playback goes on. m_device, m_latency and m_fallback belong
// to our thread while it runs, to the owner's thread before start() and after stop() has joined
// it. m_mutex guards m_closeWanted; m_stopping is atomic (the feed's wait reads it); m_changed
// signals both.
class SdlAudioOutput final : public AudioOutput {
public:
    // How long the feed is quiet (paused, nothing to play) before the device closes.
    static constexpr std::chrono::seconds QuietClose{1};

    // nullptr when SDL cannot be loaded or open a device (no sound server or card).
    static std::unique_ptr<SdlAudioOutput> open(AudioFeed &feed);
    // Loads SDL on a short thread of its own, so that the first open() finds it loaded; returns
    // at once, from any thread.
    static void loadLibraryInBackground();
    ~SdlAudioOutput() override;

    QString name() const override { return m_name; }
    void start() override;
    void stop() override;

    // Any thread: the device is open now (false while it is closed for quiet, or after it
    // failed to open again); how many times it was opened, the first included.
    bool deviceOpen() const { return m_open.load(); }
    int opens() const { return m_opens.load(); }

private:
    SdlAudioOutput(const SdlAudioLibrary &sdl, AudioFeed &feed);
    static void callback(void *self, std::uint8_t *stream, int length);
    bool openDevice(QString &failure);
    void closeDevice();
    void run();

    const SdlAudioLibrary &m_sdl;
    AudioFeed &m_feed;
    std::uint32_t m_device = 0;
    std::chrono::microseconds m_latency{0};
    QString m_name;
    std::atomic<bool> m_open{false};
    std::atomic<int> m_opens{0};
    std::unique_ptr<PacedAudioOutput> m_fallback;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_closeWanted = false;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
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
    // How many periods it has pulled so far (any thread).
    std::size_t pulls() const { return m_pulls.load(); }

private:
    void run();

    AudioFeed &m_feed;
    const Mode m_mode;
    mutable std::mutex m_mutex; // guards m_samples
    mutable std::condition_variable m_changed;
    std::vector<std::int16_t> m_samples;
    std::atomic<bool> m_stopping{false}; // set under m_mutex; read by the feed's wait too
    std::atomic<std::size_t> m_pulls{0};
    std::thread m_thread;
};

// Which output the engine makes for its feed. The default tries SDL and falls back to a silent
// paced output.
using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>(AudioFeed &)>;
AudioOutputFactory defaultAudioOutputFactory();

} // namespace engine
