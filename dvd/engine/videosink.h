#pragma once
// Where pictures go. The presenter calls present() at each picture's time; the engine calls
// clear() for a black area, with a line of text when something went wrong.
//
// LatestFrameSink keeps only the newest picture (a slot, never a queue) so the consumer can be
// slow without ever blocking the presenter: the widget takes it when it paints, after the wake
// callback has queued a repaint, and the slot counts the pictures replaced before a paint took
// them; tests and benchmarks (headless) read it or wait on it.
//
// Threads: present()/clear() from engine threads and the UI thread; reads from any thread.
// m_mutex guards the slot and the wanted size.

#include "dvd/engine/avptr.h"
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
    // The same picture in YUV at its coded size (the decoder's buffer), for a sink that scales
    // and converts it itself (takesYuv()): then `image` may be null. Read-only: other sinks and
    // painters share it.
    std::shared_ptr<const AVFrame> yuv;
    QSize displaySize; // its shape on screen: the display aspect in square pixels
    Ticks90k pts{0};
    int serial = 0;
    std::int64_t stamp = 0;

    bool isNull() const { return image.isNull() && !yuv; }
    // The size it was made at.
    QSize size() const { return yuv ? QSize(yuv->width, yuv->height) : image.size(); }
};

class VideoSink {
public:
    virtual ~VideoSink() = default;
    virtual void present(const Picture &picture) = 0;
    virtual void clear(const QString &message) = 0;
    // The size this sink shows RGB images at, so they are made at that size (painting then
    // scales nothing); empty: any size (they come at the coded size). Pictures in YUV always
    // come at their coded size. Presenter thread; must not block.
    virtual QSize wantedSize() const { return {}; }
    // True when the sink scales and converts YUV to RGB itself where it shows it (the widget,
    // in one pass straight into the window's buffer, which spares a scaled copy and an RGB copy
    // of every picture): it gets Picture::yuv, and an image only when another sink needs one.
    // Fixed for the sink's life.
    virtual bool takesYuv() const { return false; }
};

class LatestFrameSink final : public VideoSink {
public:
    struct State {
        Picture picture;     // null (Picture::isNull) after clear()
        QString message;     // the text on the black area, empty when none
        std::uint64_t presented = 0; // pictures presented so far
        // Pictures replaced by the next one before a paint took them (takeForPaint): made and
        // handed over, never seen.
        std::uint64_t replacedUnpainted = 0;
    };

    // `wake` is called after every change, on the caller's thread; it must not block.
    explicit LatestFrameSink(std::function<void()> wake = {}, bool takesYuv = false)
        : m_wake(std::move(wake)), m_takesYuv(takesYuv)
    {
    }

    void present(const Picture &picture) override;
    void clear(const QString &message) override;
    QSize wantedSize() const override;
    void setWantedSize(QSize size); // any thread
    bool takesYuv() const override { return m_takesYuv; }

    State state() const;
    // The state for a paint: the picture in it counts as painted.
    State takeForPaint();
    // Waits until `condition(state)` holds; false on timeout.
    bool waitFor(const std::function<bool(const State &)> &condition, std::chrono::milliseconds timeout) const;

private:
    const std::function<void()> m_wake;
    const bool m_takesYuv;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    State m_state;
    bool m_taken = false; // the picture in m_state has been painted; guarded by m_mutex
    QSize m_wantedSize; // guarded by m_mutex
};

} // namespace engine
