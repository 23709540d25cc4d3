#include "bench/displaywork.h"

#include "dvd/disc/videogeometry.h"

#include <QPainter>
#include <QRegion>
#include <ctime>

namespace bench {

namespace {

std::int64_t threadCpuNanos()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

SubtitleOverlay::SubtitleOverlay()
{
    // Two lines of "text" in a 4-colour subpicture's manner: opaque glyph strokes with a
    // half-transparent outline, on a fully transparent background, near the bottom.
    m_overlay.rect = QRect(60, 470, 600, 72);
    m_overlay.videoSize = QSize(720, 576);
    m_overlay.image = QImage(m_overlay.rect.size(), QImage::Format_ARGB32_Premultiplied);
    m_overlay.image.fill(Qt::transparent);
    QPainter painter(&m_overlay.image);
    for (int line = 0; line < 2; ++line) {
        for (int x = 8; x < 590; x += 14) {
            const QRect glyph(x, 6 + line * 34, 10, 26);
            painter.fillRect(glyph.adjusted(-2, -2, 2, 2), QColor(0, 0, 0, 128));
            painter.fillRect(glyph, QColor(235, 235, 235));
        }
    }
}

std::optional<engine::Overlay> SubtitleOverlay::overlayAt(engine::Ticks90k, int) { return m_overlay; }

DisplayWork::DisplayWork(OsdLoad osd) : m_osd(osd)
{
    if (osd == OsdLoad::Message)
        m_osdFrame.lines = {interactive::titleChapterText(1, 3), interactive::positionText(engine::Ticks90k(725LL * 90000), engine::Ticks90k(5560LL * 90000)),
                            interactive::volumeText(40, false)};
}

void DisplayWork::blend(QImage &picture) const
{
    if (picture.isNull())
        return;
    // As VideoPresenter::show blends an overlay.
    const engine::Overlay &overlay = m_subtitle.overlay();
    const double sx = double(picture.width()) / overlay.videoSize.width();
    const double sy = double(picture.height()) / overlay.videoSize.height();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(overlay.rect.x() * sx, overlay.rect.y() * sy, overlay.rect.width() * sx,
                             overlay.rect.height() * sy),
                      overlay.image);
}

QRect DisplayWork::placeOf(QSize displaySize)
{
    return dvd::letterboxRect(QSize(Width, Height), displaySize);
}

void DisplayWork::show(const AVFrame *decoded, QSize displaySize)
{
    QImage *picture = m_converter.convert(decoded, placeOf(displaySize).size());
    if (!picture)
        return;
    blend(*picture);
    paint(*picture, displaySize);
}

void DisplayWork::paint(const QImage &picture, QSize displaySize)
{
    if (picture.isNull())
        return;
    // As the widget paints: black bars, then the picture letterboxed at its aspect.
    QPainter painter(&m_area);
    const QRect target = placeOf(displaySize.isEmpty() ? picture.size() : displaySize);
    for (const QRect &bar : QRegion(m_area.rect()).subtracted(target))
        painter.fillRect(bar, Qt::black);
    if (picture.size() == target.size()) {
        painter.drawImage(target.topLeft(), picture);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture);
    }
    // As the widget's paint ends: the on-screen display over the picture.
    if (m_osd != OsdLoad::None) {
        const std::int64_t before = threadCpuNanos();
        m_osdLayer.paint(painter, m_area.rect(), m_osdFrame);
        // The first paint renders the text (and loads the fonts); the rest draw what it kept,
        // which is what a message on screen costs each picture.
        if (m_osdFirstDone) {
            m_osdNanos += threadCpuNanos() - before;
            ++m_osdPaints;
        } else {
            m_osdFirstNanos = threadCpuNanos() - before;
            m_osdFirstDone = true;
        }
    }
}

double DisplayWork::osdFirstPaintMicros() const { return double(m_osdFirstNanos.load()) / 1000.0; }

double DisplayWork::osdPaintMicros() const
{
    const std::int64_t paints = m_osdPaints.load();
    return paints > 0 ? double(m_osdNanos.load()) / 1000.0 / double(paints) : 0.0;
}

} // namespace bench
