#include "dvd/engine/videopresenter.h"

#include "dvd/engine/enginelog.h"
#include "dvd/engine/threadname.h"

#include <QPainter>

namespace engine {

namespace {

constexpr Ticks90k DropAfter{90000 * 200 / 1000};

} // namespace

VideoPresenter::VideoPresenter(VideoFrameQueue &input, Clock &clock, std::vector<VideoSink *> sinks, OverlaySource *overlay)
    : m_input(input), m_clock(clock), m_sinks(std::move(sinks)), m_overlay(overlay)
{
}

VideoPresenter::~VideoPresenter() { stop(); }

void VideoPresenter::start()
{
    m_thread = std::thread([this] { run(); });
    nameThread(m_thread, "presenter");
}

void VideoPresenter::stop()
{
    if (m_thread.joinable())
        m_thread.join();
}

void VideoPresenter::run()
{
    try {
        for (;;) {
            std::optional<VideoFrame> frame = m_input.pop();
            if (!frame)
                return;
            // Converted before the wait, so that the picture goes out at its time: to RGB at the
            // shown size for the sinks that want an image. A sink that scales and converts the
            // picture itself where it paints gets the decoder's own buffer, untouched.
            QImage *image = nullptr;
            std::shared_ptr<const AVFrame> yuv;
            if (frame->decoded && frame->serial >= m_input.flushSerial()) {
                if (anySink(true))
                    yuv = m_converter.scaled(frame->decoded.get(), QSize());
                if (anySink(false))
                    image = m_converter.convert(frame->decoded.get(), wantedSize());
            }
            frame->decoded.reset(); // the decoder's buffer goes back to its pool now (unless a sink holds it)
            // A picture of a timeline left behind (a jump, Stop) is discarded; only one that came
            // too late for its time counts as dropped.
            bool discard = false;
            bool drop = false;
            for (;;) {
                // Read first: a change after this (pause, resume, jump, abort) ends the wait below.
                const std::uint64_t seen = m_clock.changes();
                if (frame->serial < m_input.flushSerial() || m_input.aborted()) {
                    discard = true;
                    break;
                }
                if (frame->serial < m_clock.serial()) {
                    // The sound has already moved on to a later timeline.
                    discard = !frame->still;
                    break;
                }
                std::optional<Ticks90k> now = m_clock.position(frame->serial);
                if (!now) {
                    m_clock.set(frame->pts, frame->serial, Clock::Source::Picture);
                    break;
                }
                const Ticks90k early = frame->pts - *now;
                if (frame->serial != m_shownSerial) {
                    // The first picture of a new place replaces the old one at once and waits
                    // on screen for its time; sound may start before it.
                    break;
                }
                if (early <= Ticks90k(0)) {
                    drop = -early > DropAfter && !frame->still && m_input.size() > 0;
                    break;
                }
                if (m_steps > 0 && m_clock.paused()) {
                    // One picture on: the clock stands at it, so the sound resumes from here.
                    --m_steps;
                    m_clock.set(frame->pts, frame->serial, Clock::Source::Picture);
                    break;
                }
                // Until the picture's time, exactly: the clock runs at the playback rate, so the
                // wait in real time is that much shorter or longer. While paused the clock stands
                // still and only a change (resume, a step, a jump, an abort) moves on.
                std::optional<std::chrono::microseconds> wait;
                if (!m_clock.paused())
                    wait = std::chrono::microseconds(
                        std::int64_t(double(std::chrono::duration_cast<std::chrono::microseconds>(early).count()) / m_clock.rate()));
                m_clock.waitChange(seen, wait);
            }
            if (discard)
                continue;
            if (drop) {
                qCDebug(lcVideo) << "dropped picture" << frame->serial << frame->pts.count() << "clock serial" << m_clock.serial();
                ++m_stats.dropped;
                continue;
            }
            if (image || yuv)
                show(*frame, image, std::move(yuv));
        }
    } catch (...) {
        reportCurrentFailure(lcVideo(), "Showing the pictures failed", m_failed);
    }
}

bool VideoPresenter::anySink(bool takingYuv) const
{
    // Subtitles blended here go into the RGB image only: with them, every sink gets one.
    for (VideoSink *sink : m_sinks)
        if ((sink->takesYuv() && !m_overlay) == takingYuv)
            return true;
    return false;
}

QSize VideoPresenter::wantedSize() const
{
    for (VideoSink *sink : m_sinks)
        if (const QSize size = sink->wantedSize(); !size.isEmpty())
            return size;
    return {};
}

void VideoPresenter::show(const VideoFrame &frame, QImage *converted, std::shared_ptr<const AVFrame> yuv)
{
    if (m_overlay && converted) {
        QImage &image = *converted;
        if (std::optional<Overlay> overlay = m_overlay->overlayAt(frame.pts, frame.serial); overlay && !overlay->image.isNull()) {
            const double sx = double(image.width()) / overlay->videoSize.width();
            const double sy = double(image.height()) / overlay->videoSize.height();
            const QRectF target(overlay->rect.x() * sx, overlay->rect.y() * sy, overlay->rect.width() * sx, overlay->rect.height() * sy);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, overlay->image);
        }
    }
    // The first picture of a place is shown ahead of its time on purpose; the rest are measured.
    if (std::optional<Ticks90k> now = m_clock.position(frame.serial); now && frame.serial == m_shownSerial) {
        const std::int64_t offset = std::abs(std::chrono::duration_cast<std::chrono::microseconds>(frame.pts - *now).count());
        if (m_clock.drivenByAudio(frame.serial) && offset > m_stats.maxAudioOffsetUs.load())
            m_stats.maxAudioOffsetUs = offset;
    }
    Picture picture{converted ? *converted : QImage(), std::move(yuv), frame.size, frame.pts, frame.serial, frame.stamp};
    {
        // Before the sinks have it: whoever a sink wakes to paint it asks the state of this one.
        std::lock_guard lock(m_shownMutex);
        m_shown = Shown{frame.serial, frame.stamp, frame.pts};
    }
    for (VideoSink *sink : m_sinks)
        sink->present(picture);
    m_shownSerial = frame.serial;
    m_stats.lastPts = frame.pts.count();
    m_stats.lastStamp = frame.stamp;
    m_stats.lastSerial = frame.serial;
    ++m_stats.presented;
}

} // namespace engine
