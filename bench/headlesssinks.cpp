/*
 * Takes the engine's pictures and sound in real time without a window or sound card, and counts
 * them. The presenter's thread updates a state under a mutex and wakes those waiting on it, while
 * a thread of its own pulls sound in fixed periods between start() and stop().
 */
#include "bench/headlesssinks.h"

#include "dvd/engine/audioformat.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

void CountingVideoSink::present(const engine::Picture &picture)
{
    m_shownAs = picture.displaySize;
    if (m_work)
        m_work->paint(picture.image, picture.displaySize);
    // Taken after the paint, so the time includes it; the paint also stays outside the lock, so
    // readers of the state do not wait for it.
    const auto now = Stopwatch::now();
    if (m_trace)
        std::fprintf(stderr, "trace %9.1f ms  shown serial %d pts %lld\n", msBetween(m_origin, now), picture.serial,
                     static_cast<long long>(picture.pts.count()));
    std::lock_guard lock(m_mutex);
    ++m_state.presented;
    m_state.serial = picture.serial;
    m_state.stamp = picture.stamp;
    m_state.at = now;
    m_state.width = picture.displaySize.width();
    m_state.height = picture.displaySize.height();
    m_changed.notify_all();
}

CountingVideoSink::State CountingVideoSink::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

std::optional<CountingVideoSink::State> CountingVideoSink::waitFor(const std::function<bool(const State &)> &condition,
                                                                   std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // The condition runs with m_mutex held, so it must not call state(), which locks the same
    // mutex.
    if (m_changed.wait_for(lock, timeout, [&] { return condition(m_state); }))
        return m_state;
    return std::nullopt;
}

CountingAudioOutput::~CountingAudioOutput() { stop(); }

void CountingAudioOutput::start()
{
    {
        std::lock_guard lock(m_mutex);
        // Cleared before the thread starts; left over from an earlier stop(), it would end run()
        // after one period.
        m_stopping = false;
    }
    m_thread = std::thread([this] { run(); });
}

void CountingAudioOutput::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_stop.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
}

double CountingAudioOutput::soundSeconds() const { return double(m_soundFrames.load()) / engine::OutputRate; }

void CountingAudioOutput::run()
{
    constexpr std::size_t Frames = engine::OutputRate / 100;
    constexpr std::chrono::microseconds Period(Frames * 1000000 / engine::OutputRate);
    std::vector<std::int16_t> buffer(Frames * engine::OutputChannels);
    auto next = Stopwatch::now();
    try {
        for (;;) {
            // One nonzero sample is enough to count the whole period.
            m_feed.fill(buffer, Period);
            // Silence is what the feed plays when it has nothing: only periods with sound count.
            if (std::any_of(buffer.begin(), buffer.end(), [](std::int16_t s) { return s != 0; }))
                m_soundFrames += Frames;
            // The deadline advances from the previous one, not from now, so delays do not add up:
            // a fill of 4 ms leaves 6 ms of a 10 ms period to wait.
            next += Period;
            std::unique_lock lock(m_mutex);
            if (m_stop.wait_until(lock, next, [&] { return m_stopping; }))
                break;
        }
    } catch (...) {
        // The engine's feed never throws by contract; a benchmark must not take the process down.
    }
}

} // namespace bench
