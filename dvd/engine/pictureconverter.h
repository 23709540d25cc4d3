#pragma once
// PictureConverter: a decoded picture (the decoder's YUV) at the size it is shown at, scaled in
// YUV, then as the RGB32 image a sink shows, or left in YUV for a sink that converts it itself
// where it paints. Images and YUV buffers are reused once nobody else holds them (the sink has
// replaced them and the widget has finished painting them), so playing allocates nothing.
//
// Threads: one owner thread (the presenter; a benchmark's consumer). The images it hands out
// may be read on any thread; it reuses only those whose last other holder has let go.

#include "dvd/engine/avptr.h"

#include <QImage>
#include <QSize>
#include <array>
#include <memory>

namespace engine {

// libswscale's SIMD colour conversion writes each row in whole groups of pixels (16 with SSSE3
// in this release; 32 leaves room for wider code) and leaves a row's last pixels unconverted
// when the row's stride has no room for the group they are in.
constexpr int ConversionGroup = 32;

// An RGB32 image whose rows have room past their end for a whole conversion group.
QImage paddedRgbImage(QSize size);

class PictureConverter {
public:
    // Converts `frame` to `size` (the frame's own size when empty). The image stays the
    // converter's until the next call: draw on it (nobody else holds it yet), then copy the
    // QImage to hand it on. nullptr when the frame cannot be converted.
    QImage *convert(const AVFrame *frame, QSize size);

    // `frame` in its own YUV format at `size` (the frame's own size when empty), for a sink that
    // converts it to RGB itself; shared read-only with whoever shows it. The buffers are reused
    // once every holder has let go. Null when it cannot be made.
    std::shared_ptr<const AVFrame> scaled(const AVFrame *frame, QSize size);

private:
    QImage *freeImage(QSize size);

    bool scale(const AVFrame *frame, QSize size);
    bool scaleInto(const AVFrame *frame, AVFrame *target);
    AVFrame *freeYuv(const AVFrame *frame, QSize size);

    // Scaling in YUV first, then converting at the shown size: libswscale's SIMD paths cover
    // both steps that way, whereas scaling straight to RGB runs its generic C output.
    SwsContextPtr m_scaler;    // YUV at the coded size -> YUV at the shown size
    SwsContextPtr m_converter; // YUV -> RGB32, same size
    AvFramePtr m_scaled{av_frame_alloc()};
    std::array<QImage, 3> m_images; // the one being made, the one shown, one being painted
    std::array<AvFramePtr, 3> m_yuv;  // the same for scaled() (writable: held by nobody else)
};

} // namespace engine
