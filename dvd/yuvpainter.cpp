#include "dvd/yuvpainter.h"

#include "dvd/engine/pictureconverter.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <iterator>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

// Planar 8-bit YUV (what MPEG-2 decodes to): a part of it is found by moving each plane's start.
const AVPixFmtDescriptor *planarYuv(const AVFrame &picture)
{
    const AVPixFmtDescriptor *format = av_pix_fmt_desc_get(AVPixelFormat(picture.format));
    if (!format || format->nb_components != 3 || format->comp[0].depth != 8
        || (format->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL))
        || !(format->flags & AV_PIX_FMT_FLAG_PLANAR))
        return nullptr;
    return format;
}

} // namespace

bool YuvPainter::convert(const AVFrame &picture, QRect part, std::uint8_t *partOrigin, int stride)
{
    const std::uint8_t *planes[4] = {picture.data[0], picture.data[1], picture.data[2], nullptr};
    if (part != QRect(0, 0, picture.width, picture.height)) {
        const AVPixFmtDescriptor *format = planarYuv(picture);
        if (!format)
            return false;
        for (int plane = 0; plane < 3; ++plane) {
            const int x = plane ? part.left() >> format->log2_chroma_w : part.left();
            const int y = plane ? part.top() >> format->log2_chroma_h : part.top();
            planes[plane] = picture.data[plane] + y * picture.linesize[plane] + x;
        }
    }
    m_converter.reset(sws_getCachedContext(m_converter.release(), part.width(), part.height(),
                                           AVPixelFormat(picture.format), part.width(), part.height(),
                                           AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!m_converter)
        return false;
    std::uint8_t *out[4] = {partOrigin, nullptr, nullptr, nullptr};
    const int outStride[4] = {stride, 0, 0, 0};
    return sws_scale(m_converter.get(), planes, picture.linesize, 0, part.height(), out, outStride) > 0;
}

bool YuvPainter::directTarget(QPainter &painter, const QRect &area, DirectTarget &target)
{
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    auto *image = dynamic_cast<QImage *>(engine->paintDevice());
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied};
    // A buffer shared with another image would be copied by writing to it, and the copy painted.
    if (!image || !image->isDetached()
        || std::find(std::begin(formats), std::end(formats), image->format()) == std::end(formats)
        || image->devicePixelRatio() != 1.0 || painter.deviceTransform().type() > QTransform::TxTranslate)
        return false;
    const QRect onDevice = painter.deviceTransform().mapRect(area);
    if (!image->rect().contains(onDevice))
        return false;
    // Only where this paint may draw (the region being repainted).
    QRect part = onDevice;
    if (const QRegion clip = engine->systemClip(); !clip.isEmpty())
        part &= clip.boundingRect();
    part.translate(-onDevice.topLeft());
    target = {image, onDevice, part};
    return true;
}

bool YuvPainter::paintScaled(QPainter &painter, const AVFrame &picture, const QRect &area)
{
    const QSize source(picture.width, picture.height);
    if (m_scaler.source() != source || m_scaler.target() != area.size() || m_scaler.filter() != m_filter)
        m_scaler.configure(source, area.size(), m_filter);
    if (!m_scaler.configured())
        return false;
    DirectTarget target;
    if (directTarget(painter, area, target)) {
        if (target.part.isEmpty())
            return true;
        const int stride = int(target.image->bytesPerLine());
        std::uint8_t *origin = target.image->bits() + (target.onDevice.top() + target.part.top()) * stride
                               + (target.onDevice.left() + target.part.left()) * 4;
        if (m_scaler.convert(picture, target.part, origin, stride)) {
            m_lastWasDirect = true;
            return true;
        }
        return false;
    }
    if (m_image.size() != area.size())
        m_image = engine::paddedRgbImage(area.size());
    if (m_image.isNull() || !m_scaler.convert(picture, m_image.rect(), m_image.bits(), int(m_image.bytesPerLine())))
        return false;
    painter.drawImage(area.topLeft(), m_image);
    return true;
}

bool YuvPainter::paintDirect(QPainter &painter, const AVFrame &picture, const QRect &area)
{
    DirectTarget target;
    if (area.size() != QSize(picture.width, picture.height) || !directTarget(painter, area, target))
        return false;
    const QRect onDevice = target.onDevice;
    QRect part = target.part;
    const AVPixFmtDescriptor *format = planarYuv(picture);
    if (!format)
        return false;
    // libswscale converts 4:2:0 with its fast path only in pairs of rows (an odd height takes
    // another path, whose pixels differ): a picture of odd height is converted whole, below.
    const int alignX = (1 << format->log2_chroma_w) - 1;
    const int alignY = (1 << format->log2_chroma_h) - 1;
    if (picture.height & alignY)
        return false;
    // On whole chroma samples.
    if (part.isEmpty())
        return true;
    part.setLeft(part.left() & ~alignX);
    part.setTop(part.top() & ~alignY);
    part.setBottom(std::min(picture.height, (part.bottom() + 1 + alignY) & ~alignY) - 1);
    const int stride = int(target.image->bytesPerLine());
    std::uint8_t *origin = target.image->bits() + onDevice.top() * stride + onDevice.left() * 4;
    // Its SIMD code also writes whole groups of pixels (16 here): the part written in place is a
    // whole number of the widest group, so that nothing lands beside the picture; each row's
    // last pixels are taken from a full group converted into an image with room for it.
    constexpr int Group = engine::ConversionGroup;
    QRect direct = part;
    direct.setWidth(part.width() & ~(Group - 1));
    if (!direct.isEmpty() && !convert(picture, direct, origin + direct.top() * stride + direct.left() * 4, stride))
        return false;
    if (direct.width() == part.width())
        return true;
    // The group ends at the part's end (one column past it when that is odd: the source rows
    // have room for it) and starts on a whole chroma sample.
    const int end = part.left() + part.width();
    const int bandLeft = (end - Group + alignX) & ~alignX;
    if (bandLeft < 0)
        return false; // narrower than a group: nothing written yet, the whole picture goes below
    const QRect band(bandLeft, part.top(), Group, part.height());
    if (m_tail.height() < band.height())
        m_tail = engine::paddedRgbImage(QSize(Group, band.height()));
    if (m_tail.isNull() || !convert(picture, band, m_tail.bits(), int(m_tail.bytesPerLine())))
        return false;
    const int tailLeft = part.left() + direct.width();
    painter.drawImage(area.topLeft() + QPoint(tailLeft, part.top()), m_tail,
                      QRect(tailLeft - bandLeft, 0, end - tailLeft, part.height()));
    return true;
}

void YuvPainter::paint(QPainter &painter, const AVFrame &picture, const QRect &area)
{
    m_lastWasDirect = m_lastWasOnePass = false;
    if (area.size() != QSize(picture.width, picture.height) && paintScaled(painter, picture, area)) {
        m_lastWasOnePass = true;
        return;
    }
    m_lastWasDirect = paintDirect(painter, picture, area);
    if (m_lastWasDirect)
        return;
    const QSize size(picture.width, picture.height);
    if (m_image.size() != size)
        m_image = engine::paddedRgbImage(size);
    if (m_image.isNull() || !convert(picture, QRect(QPoint(), size), m_image.bits(), int(m_image.bytesPerLine())))
        return;
    if (size == area.size()) {
        painter.drawImage(area.topLeft(), m_image);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(area, m_image);
    }
}
