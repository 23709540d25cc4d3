#include "dvd/engine/pictureconverter.h"

#include <atomic>
#include <cstdlib>

namespace engine {

QImage paddedRgbImage(QSize size)
{
    if (size.isEmpty())
        return {};
    const qsizetype stride = qsizetype((size.width() + ConversionGroup - 1) & ~(ConversionGroup - 1)) * 4;
    void *buffer = std::calloc(std::size_t(stride) * size.height(), 1);
    if (!buffer)
        return {};
    // The image owns the buffer: it is freed with the last copy of the image.
    return QImage(static_cast<uchar *>(buffer), size.width(), size.height(), stride, QImage::Format_RGB32,
                  [](void *owned) { std::free(owned); }, buffer);
}

QImage *PictureConverter::freeImage(QSize size)
{
    QImage *spare = nullptr;
    for (QImage &image : m_images) {
        if (image.isNull() || !image.isDetached())
            continue;
        if (image.size() == size) {
            // The other holders' reads of its pixels come before their release of it.
            std::atomic_thread_fence(std::memory_order_acquire);
            return &image;
        }
        spare = &image;
    }
    if (!spare) {
        // Every image is held elsewhere: let the ring forget the first; its holders keep it.
        for (QImage &image : m_images) {
            if (image.isNull()) {
                spare = &image;
                break;
            }
        }
        if (!spare)
            spare = &m_images.front();
    }
    *spare = paddedRgbImage(size);
    return spare->isNull() ? nullptr : spare;
}

bool PictureConverter::scale(const AVFrame *frame, QSize size)
{
    if (m_scaled->width != size.width() || m_scaled->height != size.height() || m_scaled->format != frame->format) {
        av_frame_unref(m_scaled.get());
        m_scaled->width = size.width();
        m_scaled->height = size.height();
        m_scaled->format = frame->format;
        if (av_frame_get_buffer(m_scaled.get(), 0) < 0) {
            av_frame_unref(m_scaled.get());
            return false;
        }
    }
    return scaleInto(frame, m_scaled.get());
}

bool PictureConverter::scaleInto(const AVFrame *frame, AVFrame *target)
{
    // Enlarging (the usual case: 720 wide to a wider window) with a fast bilinear filter costs a
    // fraction of a better one and looks the same at these factors; reducing averages areas.
    const bool enlarging = target->width >= frame->width && target->height >= frame->height;
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), frame->width, frame->height, AVPixelFormat(frame->format),
                                        target->width, target->height, AVPixelFormat(frame->format),
                                        enlarging ? SWS_FAST_BILINEAR : SWS_AREA, nullptr, nullptr, nullptr));
    if (!m_scaler)
        return false;
    return sws_scale(m_scaler.get(), frame->data, frame->linesize, 0, frame->height, target->data, target->linesize) > 0;
}

QImage *PictureConverter::convert(const AVFrame *frame, QSize size)
{
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return nullptr;
    if (size.isEmpty())
        size = QSize(frame->width, frame->height);
    const AVFrame *source = frame;
    if (size != QSize(frame->width, frame->height)) {
        if (!scale(frame, size))
            return nullptr;
        source = m_scaled.get();
    }
    m_converter.reset(sws_getCachedContext(m_converter.release(), source->width, source->height,
                                           AVPixelFormat(source->format), source->width, source->height,
                                           AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!m_converter)
        return nullptr;
    QImage *image = freeImage(size);
    if (!image)
        return nullptr;
    std::uint8_t *planes[4] = {image->bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image->bytesPerLine()), 0, 0, 0};
    sws_scale(m_converter.get(), source->data, source->linesize, 0, source->height, planes, strides);
    return image;
}

AVFrame *PictureConverter::freeYuv(const AVFrame *frame, QSize size)
{
    AVFrame *spare = nullptr;
    for (AvFramePtr &slot : m_yuv) {
        if (!slot)
            slot.reset(av_frame_alloc());
        if (!slot)
            return nullptr;
        if (slot->buf[0] && !av_frame_is_writable(slot.get()))
            continue; // still shown or painted
        if (slot->buf[0] && slot->width == size.width() && slot->height == size.height() && slot->format == frame->format)
            return slot.get();
        spare = slot.get();
    }
    if (!spare) {
        // Every buffer is held elsewhere: start a new one; the holders keep theirs.
        m_yuv.front().reset(av_frame_alloc());
        spare = m_yuv.front().get();
        if (!spare)
            return nullptr;
    }
    av_frame_unref(spare);
    spare->width = size.width();
    spare->height = size.height();
    spare->format = frame->format;
    if (av_frame_get_buffer(spare, 0) < 0) {
        av_frame_unref(spare);
        return nullptr;
    }
    return spare;
}

std::shared_ptr<const AVFrame> PictureConverter::scaled(const AVFrame *frame, QSize size)
{
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return nullptr;
    if (size.isEmpty())
        size = QSize(frame->width, frame->height);
    AvFramePtr shared(av_frame_alloc());
    if (!shared)
        return nullptr;
    if (size == QSize(frame->width, frame->height)) {
        // Already at its size: the decoder's own buffer, held until it has been shown.
        if (av_frame_ref(shared.get(), frame) < 0)
            return nullptr;
    } else {
        AVFrame *target = freeYuv(frame, size);
        if (!target)
            return nullptr;
        if (!scaleInto(frame, target) || av_frame_ref(shared.get(), target) < 0)
            return nullptr;
    }
    return std::shared_ptr<const AVFrame>(shared.release(), [](const AVFrame *f) {
        AVFrame *owned = const_cast<AVFrame *>(f);
        av_frame_free(&owned);
    });
}

} // namespace engine
