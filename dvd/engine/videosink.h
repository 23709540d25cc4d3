#pragma once
// Where pictures go. The presenter calls present() at each picture's time; the engine calls
// clear() for a black area, with a line of text when something went wrong.
//
// LatestFrameSink keeps only the newest picture (a slot, never a queue) so the consumer can be
// slow without ever blocking the presenter: the widget reads it when it paints, after the wake
// callback has queued a repaint; tests and benchmarks (headless) read it or wait on it.
//
// Threads: present()/clear() from engine threads and the UI thread; reads from any thread.
// m_mutex guards the slot and the wanted size.

#include "dvd/engine/mediatime.h"

#include <QImage>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace engine {

struct Picture {
    QImage image; // RGB32 at the sink's wanted size, or the coded size; null when the area is black
    QSize displaySize; // its shape on screen: the display aspect in square pixels
    Ticks90k pts{0};
    int serial = 0;
    std::int64_t stamp = 0;
};

class VideoSink {
public:
    virtual ~VideoSink() = default;
    virtual void present(const Picture &picture) = 0;
    virtual void clear(const QString &message) = 0;
    // The size this sink shows pictures at, so they are made at that size (painting is then a
    // copy); empty: any size (they come at the coded size). Presenter thread; must not block.
    virtual QSize wantedSize() const { return {}; }
};

class LatestFrameSink final : public VideoSink {
public:
    struct State {
        Picture picture;     // picture.image is null after clear()
        QString message;     // the text on the black area, empty when none
        std::uint64_t presented = 0; // pictures presented so far
    };

    // `wake` is called after every change, on the caller's thread; it must not block.
    explicit LatestFrameSink(std::function<void()> wake = {}) : m_wake(std::move(wake)) {}

    void present(const Picture &picture) override;
    void clear(const QString &message) override;
    QSize wantedSize() const override;
    void setWantedSize(QSize size); // any thread

    State state() const;
    // Waits until `condition(state)` holds; false on timeout.
    bool waitFor(const std::function<bool(const State &)> &condition, std::chrono::milliseconds timeout) const;

private:
    const std::function<void()> m_wake;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    State m_state;
    QSize m_wantedSize; // guarded by m_mutex
};

} // namespace engine
