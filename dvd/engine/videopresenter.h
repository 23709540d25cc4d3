#pragma once
// VideoPresenter: the thread that shows each decoded picture at its time on the master clock.
// Audio is master; with no sound on a timeline yet, the first picture anchors the clock. A
// picture far behind the clock is dropped (unless it is the last one queued or a still). A
// picture to show is converted to RGB at the size the first sink that names one shows it at
// (the coded size otherwise) for the sinks that take RGB; an overlay (the benchmarks' subtitles)
// is blended into that image, and then every sink gets it. A sink that takes YUV (the widget,
// which scales and converts it itself) gets the decoded picture itself, at its coded size.
// Paused, it shows one picture more each time it is asked to step.
//
// Threads: its own thread. Sinks and the overlay source are set before start() and live longer
// than the presenter. Statistics are atomics, read from any thread; the picture shown last is
// under m_shownMutex, so that its facts are read together.

#include "dvd/engine/clock.h"
#include "dvd/engine/framequeue.h"
#include "dvd/engine/pictureconverter.h"
#include "dvd/engine/videosink.h"
#include "dvd/engine/workerfailure.h"

#include <QImage>
#include <QRect>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace engine {

// An ARGB image to blend over the picture, with its rectangle in the disc's video coordinates
// (720 x 576 or 720 x 480).
struct Overlay {
    QImage image;
    QRect rect;
    QSize videoSize{720, 576};
};

class OverlaySource {
public:
    virtual ~OverlaySource() = default;
    // Presenter thread; must not block.
    virtual std::optional<Overlay> overlayAt(Ticks90k pts, int serial) = 0;
};

class VideoPresenter {
public:
    struct Stats {
        std::atomic<std::uint64_t> presented{0};
        std::atomic<std::uint64_t> dropped{0};
        std::atomic<std::int64_t> maxAudioOffsetUs{0}; // largest |picture - sound| seen while sound plays
        std::atomic<std::int64_t> lastStamp{0};
        std::atomic<std::int64_t> lastPts{0}; // 90 kHz ticks, the blocks' timeline
        std::atomic<int> lastSerial{-1};
    };

    VideoPresenter(VideoFrameQueue &input, Clock &clock, std::vector<VideoSink *> sinks, OverlaySource *overlay);
    ~VideoPresenter();

    // Before start(): where a failure goes (workerfailure.h).
    void setFailureReport(FailureReport report) { m_failed = std::move(report); }

    void start();
    void stop(); // the queue must be aborted first

    const Stats &stats() const { return m_stats; }
    // The picture shown last, its serial, stamp and time read together (the stats' three are
    // separate atomics, which a reader can catch from two pictures). Serial -1: none yet.
    struct Shown {
        int serial = -1;
        std::int64_t stamp = 0;
        Ticks90k pts{0};
    };
    Shown shown() const
    {
        std::lock_guard lock(m_shownMutex);
        return m_shown;
    }
    // While the clock is paused: show the next picture of the place on screen, and stand the
    // clock at its time. Any thread.
    void step() { ++m_steps; }
    void cancelSteps() { m_steps = 0; }

private:
    void run();
    // `converted`: the frame in RGB when a sink needs it; `yuv`: the decoded frame when one takes it.
    void show(const VideoFrame &frame, QImage *converted, std::shared_ptr<const AVFrame> yuv);
    bool anySink(bool takingYuv) const;
    QSize wantedSize() const;

    VideoFrameQueue &m_input;
    Clock &m_clock;
    const std::vector<VideoSink *> m_sinks;
    OverlaySource *const m_overlay;
    Stats m_stats;
    std::atomic<int> m_steps{0};
    int m_shownSerial = -1; // presenter thread only
    mutable std::mutex m_shownMutex; // m_shown: written here, read by whoever asks the engine's state
    Shown m_shown;
    PictureConverter m_converter; // presenter thread only
    FailureReport m_failed;
    std::thread m_thread;
};

} // namespace engine
