// Painting a YUV picture: straight into a raster buffer (moved, and only the part being
// repainted), or through an image of its own; either way the same pixels as converting the
// whole picture to RGB, in the right place, and nothing outside the part touched.

#include "dvd/engine/pictureconverter.h"
#include "dvd/engine/yuvtorgbscaler.h"
#include "dvd/yuvpainter.h"

#include <QPaintEngine>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A 4:2:0 picture whose every pixel differs from its neighbours, so that a shifted plane or a
// wrong stride shows.
engine::AvFramePtr pattern(int width, int height)
{
    engine::AvFramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame->data[0][y * frame->linesize[0] + x] = std::uint8_t(16 + (x * 7 + y * 13) % 220);
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] = std::uint8_t(40 + (x * (plane == 1 ? 11 : 5) + y * 3) % 170);
    return frame;
}

constexpr QRgb Untouched = 0xff123456;

} // namespace

TEST(YuvPainter, WritesTheConvertedPictureWhereItGoesAndNowhereElse)
{
    // 61 wide: the conversion writes whole groups of pixels, and the last ones of each row must
    // still come out right without anything written beside the picture.
    const engine::AvFramePtr picture = pattern(61, 36);
    engine::PictureConverter converter;
    const QImage expected = converter.convert(picture.get(), QSize(61, 36))->copy();

    struct Case {
        const char *name;
        QPoint offset;        // where the painter's origin lies on the device
        QRect area;           // the picture's place, painter coordinates
        QRegion repainted;    // the system clip, device coordinates; empty: everything
    };
    const Case cases[] = {
        {"whole picture at the origin", {0, 0}, {0, 0, 61, 36}, {}},
        {"moved, as a child widget is", {10, 7}, {3, 5, 61, 36}, {}},
        {"only a part repainted, on odd coordinates", {10, 7}, {3, 5, 61, 36}, QRegion(27, 19, 21, 9)},
        {"a part reaching the picture's right edge", {10, 7}, {3, 5, 61, 36}, QRegion(40, 20, 60, 9)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage device(100, 60, QImage::Format_RGB32);
        device.fill(Untouched);
        if (!c.repainted.isEmpty())
            device.paintEngine()->setSystemClip(c.repainted);
        YuvPainter yuvPainter;
        {
            QPainter painter(&device);
            painter.translate(c.offset);
            yuvPainter.paint(painter, *picture, c.area);
        }
        EXPECT_TRUE(yuvPainter.lastWasDirect());
        const QRect placed = c.area.translated(c.offset);
        const QRect written = c.repainted.isEmpty() ? placed : (placed & c.repainted.boundingRect());
        int wrong = 0, stray = 0;
        for (int y = 0; y < device.height(); ++y)
            for (int x = 0; x < device.width(); ++x) {
                const QRgb pixel = device.pixel(x, y);
                if (written.contains(x, y))
                    wrong += pixel != expected.pixel(x - placed.x(), y - placed.y());
                else if (!placed.contains(x, y))
                    stray += pixel != Untouched;
            }
        EXPECT_EQ(wrong, 0) << "pixels in the repainted part that differ from the whole conversion";
        EXPECT_EQ(stray, 0) << "pixels outside the picture's place that were written";
    }
}

TEST(YuvPainter, APaintThatCannotWriteDirectlyDrawsTheSamePicture)
{
    const engine::AvFramePtr picture = pattern(61, 36);
    engine::PictureConverter converter;
    const QImage expected = converter.convert(picture.get(), QSize(61, 36))->copy();
    // A buffer in a format the conversion does not write: the painter draws an image of its own.
    QImage device(80, 50, QImage::Format_RGB888);
    device.fill(QColor::fromRgb(Untouched));
    YuvPainter yuvPainter;
    {
        QPainter painter(&device);
        yuvPainter.paint(painter, *picture, QRect(8, 6, 61, 36));
    }
    EXPECT_FALSE(yuvPainter.lastWasDirect());
    const QImage shown = device.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.copy(8, 6, 61, 36), expected);
    EXPECT_EQ(shown.pixel(2, 2), Untouched);
}

// An odd number of rows takes another path through libswscale: such a picture is converted
// whole rather than in parts that would not match.
TEST(YuvPainter, APictureOfOddHeightIsConvertedWhole)
{
    const engine::AvFramePtr picture = pattern(61, 35);
    engine::PictureConverter converter;
    const QImage expected = converter.convert(picture.get(), QSize(61, 35))->copy();
    QImage device(80, 50, QImage::Format_RGB32);
    device.fill(Untouched);
    device.paintEngine()->setSystemClip(QRegion(20, 10, 30, 9));
    YuvPainter yuvPainter;
    {
        QPainter painter(&device);
        yuvPainter.paint(painter, *picture, QRect(8, 6, 61, 35));
    }
    EXPECT_FALSE(yuvPainter.lastWasDirect());
    EXPECT_EQ(device.copy(20, 10, 30, 9), expected.copy(12, 4, 30, 9));
}

// A picture of another size than its area is scaled and converted in one pass: straight into
// the buffer where it can be (only the repainted part, nothing beside it), through an image of
// its own elsewhere; both the same pixels as the one-pass conversion of the whole picture.
TEST(YuvPainter, APictureOfAnotherSizeIsScaledInOnePassWhereverItIsPainted)
{
    if (!engine::YuvToRgbScaler::available())
        GTEST_SKIP() << "no SSSE3 on this CPU";
    const engine::AvFramePtr picture = pattern(61, 36);
    const QSize shown(97, 53);
    engine::YuvToRgbScaler scaler;
    ASSERT_TRUE(scaler.configure(QSize(61, 36), shown, engine::YuvToRgbScaler::Filter::Bilinear));
    QImage expected(shown, QImage::Format_RGB32);
    ASSERT_TRUE(scaler.convert(*picture, expected.rect(), expected.bits(), int(expected.bytesPerLine())));

    struct Case {
        const char *name;
        QImage::Format format; // RGB888: a buffer the conversion cannot write directly
        QPoint offset;
        QRegion repainted;
        bool direct;
    };
    const Case cases[] = {
        {"whole area, moved", QImage::Format_RGB32, {4, 3}, {}, true},
        {"a part on odd coordinates", QImage::Format_RGB32, {4, 3}, QRegion(31, 17, 23, 11), true},
        {"an image of its own", QImage::Format_RGB888, {4, 3}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage device(120, 70, c.format);
        device.fill(QColor::fromRgb(Untouched));
        if (!c.repainted.isEmpty())
            device.paintEngine()->setSystemClip(c.repainted);
        YuvPainter yuvPainter;
        const QRect area(QPoint(5, 6), shown);
        {
            QPainter painter(&device);
            painter.translate(c.offset);
            yuvPainter.paint(painter, *picture, area);
        }
        EXPECT_TRUE(yuvPainter.lastWasOnePass());
        EXPECT_EQ(yuvPainter.lastWasDirect(), c.direct);
        const QImage result = device.convertToFormat(QImage::Format_RGB32);
        const QRect placed = area.translated(c.offset);
        const QRect written = c.repainted.isEmpty() ? placed : (placed & c.repainted.boundingRect());
        int wrong = 0, stray = 0;
        for (int y = 0; y < result.height(); ++y)
            for (int x = 0; x < result.width(); ++x) {
                if (written.contains(x, y))
                    wrong += result.pixel(x, y) != expected.pixel(x - placed.x(), y - placed.y());
                else
                    stray += result.pixel(x, y) != Untouched;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(stray, 0);
    }
}
