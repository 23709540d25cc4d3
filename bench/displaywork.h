#pragma once
// What showing a picture costs beyond decoding it, done the way the program does it: a
// subtitle-sized overlay blended in at the disc's coordinates (as the presenter blends
// subpictures), the picture converted to the size it is painted at (as the presenter does for
// the widget) and copied letterboxed into a 1280 x 720 area (as the video widget paints). The overlay is also offered to the real presenter in realtime
// runs, so it blends exactly what it would blend for a subtitle.
//
// Threads: a DisplayWork belongs to the one thread that calls it; SubtitleOverlay is immutable
// after construction.

#include "bench/benchoptions.h"
#include "dvd/engine/pictureconverter.h"
#include "dvd/engine/videopresenter.h"
#include "dvd/interactive/osdpainter.h"

#include <QImage>
#include <atomic>
#include <cstdint>

namespace bench {

class SubtitleOverlay final : public engine::OverlaySource {
public:
    SubtitleOverlay();
    std::optional<engine::Overlay> overlayAt(engine::Ticks90k pts, int serial) override;
    const engine::Overlay &overlay() const { return m_overlay; }

private:
    engine::Overlay m_overlay;
};

class DisplayWork {
public:
    static constexpr int Width = 1280, Height = 720;

    explicit DisplayWork(OsdLoad osd = OsdLoad::None);

    // Where a picture of this display shape goes in the area (letterboxed).
    static QRect placeOf(QSize displaySize);
    // The presenter's conversion (to the size it is painted at) and blend, then the widget's
    // paint, for a decoded picture.
    void show(const AVFrame *decoded, QSize displaySize);
    void blend(QImage &picture) const;
    // As the widget paints: a copy when the picture is at its place's size, a scale otherwise.
    void paint(const QImage &picture, QSize displaySize);
    // The presenter thread's CPU time in the on-screen display's paint: per picture after the
    // first, and the first (which renders the text).
    double osdPaintMicros() const;
    double osdFirstPaintMicros() const;

private:
    SubtitleOverlay m_subtitle;
    engine::PictureConverter m_converter;
    QImage m_area{Width, Height, QImage::Format_RGB32};
    const OsdLoad m_osd;
    interactive::OsdFrame m_osdFrame; // what the widget's display would show
    interactive::OsdLayer m_osdLayer;
    std::atomic<std::int64_t> m_osdNanos{0};
    std::atomic<std::int64_t> m_osdPaints{0};
    std::atomic<std::int64_t> m_osdFirstNanos{0};
    bool m_osdFirstDone = false; // presenter thread
};

} // namespace bench
