// Scaling 4:2:0 to RGB in one pass: every pixel against a plain floating-point model of the
// same filter, positions and colour matrix, for enlargements, reductions, odd sizes and parts;
// nothing written outside the part; what it cannot do, declined.

#include "dvd/engine/yuvtorgbscaler.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using engine::YuvToRgbScaler;

enum class Content { Waves, HardEdges };

// Luma and chroma that change from each sample to the next (a shifted tap shows), or black and
// white bars whose edges make a sharp filter overshoot.
engine::AvFramePtr picture(QSize size, Content content)
{
    engine::AvFramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = size.width();
    frame->height = size.height();
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane ? (size.width() + 1) / 2 : size.width();
        const int h = plane ? (size.height() + 1) / 2 : size.height();
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                double value;
                if (content == Content::HardEdges)
                    value = ((x / 3 + y / 2 + plane) % 2) ? (plane ? 240 : 235) : 16;
                else if (plane == 0)
                    value = 126 + 100 * std::sin(x * 0.9 + y * 0.45);
                else
                    value = 128 + 90 * std::sin(x * (plane == 1 ? 1.1 : 0.6) + y * (plane == 1 ? 0.5 : 1.3));
                frame->data[plane][y * frame->linesize[plane] + x] = std::uint8_t(std::lround(value));
            }
        }
    }
    return frame;
}

double kernel(YuvToRgbScaler::Filter filter, double d)
{
    d = std::abs(d);
    if (filter == YuvToRgbScaler::Filter::Bilinear)
        return d < 1 ? 1 - d : 0;
    // Catmull-Rom.
    if (d < 1)
        return 1.5 * d * d * d - 2.5 * d * d + 1;
    if (d < 2)
        return -0.5 * d * d * d + 2.5 * d * d - 4 * d + 2;
    return 0;
}

// One plane's sample at (px, py) in its own coordinates: the filter down, then across, each
// clamped to 0..255 as the conversion clamps them; samples past the edges repeat the edge.
double sample(const AVFrame &frame, int plane, YuvToRgbScaler::Filter filter, double px, double py)
{
    const int w = plane ? (frame.width + 1) / 2 : frame.width;
    const int h = plane ? (frame.height + 1) / 2 : frame.height;
    px = std::clamp(px, 0.0, double(w - 1));
    py = std::clamp(py, 0.0, double(h - 1));
    const int reach = filter == YuvToRgbScaler::Filter::Bicubic ? 2 : 1;
    auto at = [&](int x, int y) {
        return double(frame.data[plane][std::clamp(y, 0, h - 1) * frame.linesize[plane] + std::clamp(x, 0, w - 1)]);
    };
    auto down = [&](int x) {
        double sum = 0;
        for (int y = int(std::floor(py)) - reach + 1; y <= int(std::floor(py)) + reach; ++y)
            sum += kernel(filter, py - y) * at(x, y);
        return std::clamp(sum, 0.0, 255.0);
    };
    double sum = 0;
    for (int x = int(std::floor(px)) - reach + 1; x <= int(std::floor(px)) + reach; ++x)
        sum += kernel(filter, px - x) * down(x);
    return std::clamp(sum, 0.0, 255.0);
}

// The expected pixel: MPEG-2's chroma siting, BT.601 video range to full range.
QRgb expectedPixel(const AVFrame &frame, QSize target, YuvToRgbScaler::Filter filter, int x, int y)
{
    const double sx = double(frame.width) / target.width(), sy = double(frame.height) / target.height();
    const double lx = (x + 0.5) * sx - 0.5, ly = (y + 0.5) * sy - 0.5;
    const double luma = sample(frame, 0, filter, lx, ly);
    const double cx = lx / 2, cy = (ly + 0.5) / 2 - 0.5;
    const double u = sample(frame, 1, filter, cx, cy) - 128, v = sample(frame, 2, filter, cx, cy) - 128;
    const double l = 1.164383 * (luma - 16);
    auto channel = [](double c) { return int(std::clamp(std::lround(c), 0L, 255L)); };
    return qRgb(channel(l + 1.596027 * v), channel(l - 0.391762 * u - 0.812968 * v), channel(l + 2.017232 * u));
}

constexpr QRgb Untouched = 0xff123456;

} // namespace

TEST(YuvToRgbScaler, EveryPixelMatchesTheFilterWrittenOutAndNothingBesideThePart)
{
    if (!YuvToRgbScaler::available())
        GTEST_SKIP() << "no SSSE3 on this CPU";
    struct Case {
        const char *name;
        QSize source, target;
        YuvToRgbScaler::Filter filter;
        Content content;
        QRect part; // empty: the whole target
    };
    // 6-bit weights and a byte between the two passes: a level or two on average; the worst
    // grows with the filter's negative lobes and the content's contrast, and doubles in blue
    // (its chroma factor is 2). A tap one sample off costs tens of levels on these pictures.
    auto worstAllowed = [](const Case &c) {
        const bool sharp = c.filter == YuvToRgbScaler::Filter::Bicubic;
        return c.content == Content::HardEdges ? (sharp ? 12 : 7) : (sharp ? 9 : 4);
    };
    using F = YuvToRgbScaler::Filter;
    const Case cases[] = {
        {"PAL 16:9 in a 1024x576 area", {720, 576}, {1024, 576}, F::Bilinear, Content::Waves, {}},
        {"PAL to full HD, bicubic", {720, 576}, {1920, 1080}, F::Bicubic, Content::Waves, {}},
        {"bicubic over hard edges (overshoot clamped)", {64, 48}, {150, 97}, F::Bicubic, Content::HardEdges, {}},
        {"bilinear over hard edges", {64, 48}, {150, 97}, F::Bilinear, Content::HardEdges, {}},
        {"reduced to a small window", {720, 576}, {640, 360}, F::Bilinear, Content::Waves, {}},
        {"reduced, bicubic", {720, 480}, {600, 338}, F::Bicubic, Content::Waves, {}},
        {"odd sizes both ways", {61, 37}, {101, 53}, F::Bilinear, Content::Waves, {}},
        {"a width not a whole number of blocks", {40, 18}, {29, 9}, F::Bilinear, Content::Waves, {}},
        {"a part on odd coordinates", {720, 576}, {1024, 576}, F::Bicubic, Content::Waves, {13, 7, 37, 11}},
        {"a part at the right and bottom edges", {61, 37}, {101, 53}, F::Bilinear, Content::Waves, {90, 40, 11, 13}},
    };
    // Every case through each row this CPU can run (AVX-512, AVX2, SSSE3: a CPU without one is
    // given the next narrower), not only the widest, which is the only one it would reach.
    using K = YuvToRgbScaler::Kernel;
    for (const Case &c : cases) {
        for (const K kernel : {K::Avx512, K::Avx2, K::Ssse3}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(kernel == K::Avx512 ? "AVX-512 row" : kernel == K::Avx2 ? "AVX2 row" : "SSSE3 row");
            const engine::AvFramePtr frame = picture(c.source, c.content);
            YuvToRgbScaler scaler;
            ASSERT_TRUE(scaler.configure(c.source, c.target, c.filter, kernel));
            const QRect part = c.part.isEmpty() ? QRect(QPoint(), c.target) : c.part;
            // The part lands at (3, 2) in a canvas with room around it.
            QImage canvas(part.width() + 6, part.height() + 4, QImage::Format_RGB32);
            canvas.fill(Untouched);
            ASSERT_TRUE(scaler.convert(*frame, part, canvas.scanLine(2) + 3 * 4, int(canvas.bytesPerLine())));
            int worst = 0, outside = 0;
            double total = 0;
            for (int y = 0; y < canvas.height(); ++y) {
                for (int x = 0; x < canvas.width(); ++x) {
                    const QRgb got = canvas.pixel(x, y);
                    if (x < 3 || y < 2 || x >= 3 + part.width() || y >= 2 + part.height()) {
                        outside += got != Untouched;
                        continue;
                    }
                    const QRgb want = expectedPixel(*frame, c.target, c.filter, part.left() + x - 3, part.top() + y - 2);
                    for (int shift : {0, 8, 16}) {
                        const int d = std::abs(int((got >> shift) & 0xff) - int((want >> shift) & 0xff));
                        worst = std::max(worst, d);
                        total += d;
                    }
                }
            }
            EXPECT_EQ(outside, 0);
            EXPECT_LE(worst, worstAllowed(c));
            EXPECT_LT(total / (3.0 * part.width() * part.height()), c.filter == F::Bicubic ? 1.5 : 1.0);
        }
    }
}

TEST(YuvToRgbScaler, DeclinesWhatItsReadsCannotCover)
{
    if (!YuvToRgbScaler::available())
        GTEST_SKIP() << "no SSSE3 on this CPU";
    using F = YuvToRgbScaler::Filter;
    struct Case {
        const char *name;
        QSize source, target;
        F filter;
        bool configures;
    };
    const Case cases[] = {
        {"chroma narrower than 16 samples", {30, 20}, {60, 40}, F::Bilinear, false},
        {"reduced to a third across", {720, 576}, {240, 576}, F::Bilinear, false},
        {"reduced by 1.6 across, bilinear", {720, 576}, {450, 288}, F::Bilinear, true},
        {"reduced to a third down only", {720, 576}, {720, 192}, F::Bilinear, true},
        {"empty target", {720, 576}, {0, 0}, F::Bilinear, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        YuvToRgbScaler scaler;
        EXPECT_EQ(scaler.configure(c.source, c.target, c.filter), c.configures);
        EXPECT_EQ(scaler.configured(), c.configures);
    }

    // A picture of another size than configured is refused, with nothing written.
    YuvToRgbScaler scaler;
    ASSERT_TRUE(scaler.configure({720, 576}, {1024, 576}, F::Bilinear));
    const engine::AvFramePtr other = picture({704, 576}, Content::Waves);
    QImage canvas(1024, 576, QImage::Format_RGB32);
    canvas.fill(Untouched);
    EXPECT_FALSE(scaler.convert(*other, QRect(0, 0, 1024, 576), canvas.bits(), int(canvas.bytesPerLine())));
    EXPECT_EQ(canvas.pixel(0, 0), Untouched);
}
