#pragma once
// The benchmark's outputs, standing in for the window and the sound card.
//
// CountingVideoSink: counts the pictures the presenter shows and keeps the newest one's serial
// and stamp for waiting on; with `display` it also paints each one into a 1280 x 720 area as the
// widget would (on the presenter's thread, so a slow paint shows up as late pictures).
// CountingAudioOutput: a device-less output that pulls the engine's sound on a 10 ms real-time
// grid, as PacedAudioOutput does, and counts the periods that carried sound.
//
// Threads: present()/clear() on engine threads, reads and waits from any thread (m_mutex).
// The audio output's pull runs on its own thread; its counter is an atomic.

#include "bench/benchreport.h"
#include "bench/displaywork.h"
#include "dvd/engine/audiooutput.h"
#include "dvd/engine/videosink.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace bench {

class CountingVideoSink final : public engine::VideoSink {
public:
    struct State {
        std::uint64_t presented = 0;
        int serial = -1;
        std::int64_t stamp = 0;
        Stopwatch::time_point at{};
        int width = 0, height = 0;
    };

    // `trace`: each picture's time (ms since `origin`), serial and timestamp go to stderr.
    CountingVideoSink(bool display, bool trace, Stopwatch::time_point origin, OsdLoad osd = OsdLoad::None)
        : m_work(display ? std::make_unique<DisplayWork>(osd) : nullptr), m_trace(trace), m_origin(origin)
    {
    }

    void present(const engine::Picture &picture) override;
    void clear(const QString &) override {}
    // With --display, the size the last picture is painted at, as the widget asks for it.
    QSize wantedSize() const override { return m_work && !m_shownAs.isEmpty() ? DisplayWork::placeOf(m_shownAs).size() : QSize(); }

    State state() const;
    double osdPaintMicros() const { return m_work ? m_work->osdPaintMicros() : 0.0; }
    double osdFirstPaintMicros() const { return m_work ? m_work->osdFirstPaintMicros() : 0.0; }
    // The first state (checked at each picture) for which `condition` holds; nullopt on timeout.
    std::optional<State> waitFor(const std::function<bool(const State &)> &condition, std::chrono::milliseconds timeout) const;

private:
    // Presenter thread only; none without --display (its 1280 x 720 area would count in the RSS).
    const std::unique_ptr<DisplayWork> m_work;
    QSize m_shownAs; // presenter thread only: the last picture's display size
    const bool m_trace;
    const Stopwatch::time_point m_origin;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    State m_state;
};

class CountingAudioOutput final : public engine::AudioOutput {
public:
    explicit CountingAudioOutput(engine::AudioFeed &feed) : m_feed(feed) {}
    ~CountingAudioOutput() override;

    QString name() const override { return QStringLiteral("bench (paced, silent)"); }
    void start() override;
    void stop() override;

    double soundSeconds() const;

private:
    void run();

    engine::AudioFeed &m_feed;
    std::atomic<std::uint64_t> m_soundFrames{0};
    std::mutex m_mutex; // guards m_stopping
    std::condition_variable m_stop;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace bench
