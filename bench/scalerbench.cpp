// Showing one 720x576 picture at another size, per picture: the one-pass scale and conversion
// the video area paints with (YuvToRgbScaler, bilinear and bicubic) beside the two libswscale
// passes it replaced (a fast bilinear scale in YUV, then the SIMD conversion to BGRA at the
// shown size) and beside libswscale asked for the same in one call. Google Benchmark; one
// thread. Also prints, once, the sharpness figures: a zone plate drawn at 720x576 and shown at
// 1920x1080 by each way, against libswscale's lanczos (PSNR of luma-weighted RGB).
//
//   cordalune-scaler-bench [--benchmark_filter=...] [--quality]

#include "dvd/engine/avptr.h"
#include "dvd/engine/pictureconverter.h"
#include "dvd/engine/yuvtorgbscaler.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using engine::AvFramePtr;
using engine::SwsContextPtr;
using engine::YuvToRgbScaler;

// A busy picture: a zone plate (rings whose frequency grows outwards to the Nyquist limit) in
// luma, slow waves in chroma.
AvFramePtr zonePlate(int width, int height)
{
    AvFramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame.get(), 0);
    const double cx = width / 2.0, cy = height / 2.0, k = M_PI / (2.0 * std::max(cx, cy));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            frame->data[0][y * frame->linesize[0] + x] = std::uint8_t(std::lround(126 + 109 * std::cos(k * r2)));
        }
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] =
                    std::uint8_t(128 + 60 * std::sin((plane == 1 ? x : y) * 0.05));
    return frame;
}

QSize sizeOf(const benchmark::State &state) { return QSize(int(state.range(0)), int(state.range(1))); }

void onePass(benchmark::State &state, YuvToRgbScaler::Filter filter,
             YuvToRgbScaler::Kernel kernel = YuvToRgbScaler::Kernel::Widest)
{
    const AvFramePtr picture = zonePlate(720, 576);
    const QSize size = sizeOf(state);
    YuvToRgbScaler scaler;
    if (!scaler.configure({720, 576}, size, filter, kernel)) {
        state.SkipWithError("declined");
        return;
    }
    QImage image = engine::paddedRgbImage(size);
    for (auto _ : state) {
        scaler.convert(*picture, image.rect(), image.bits(), int(image.bytesPerLine()));
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_OnePassBilinear(benchmark::State &state) { onePass(state, YuvToRgbScaler::Filter::Bilinear); }
void BM_OnePassBicubic(benchmark::State &state) { onePass(state, YuvToRgbScaler::Filter::Bicubic); }
// The AVX2 row where the CPU has a wider one (beside it, what the wider one gains).
void BM_OnePassBilinearAvx2(benchmark::State &state)
{
    onePass(state, YuvToRgbScaler::Filter::Bilinear, YuvToRgbScaler::Kernel::Avx2);
}
void BM_OnePassBicubicAvx2(benchmark::State &state)
{
    onePass(state, YuvToRgbScaler::Filter::Bicubic, YuvToRgbScaler::Kernel::Avx2);
}

// The same into buffers that are cold, as the window's is in the program (the X server reads it
// between two paints, and the decoder and deinterlacer pass through the caches meanwhile): each
// picture goes to the next of enough buffers to overflow the last-level cache, one pixel off
// the alignment of its rows, as the video area lies in the window inside the panel's frame.
void onePassCold(benchmark::State &state, YuvToRgbScaler::Filter filter)
{
    const AvFramePtr picture = zonePlate(720, 576);
    const QSize size = sizeOf(state);
    YuvToRgbScaler scaler;
    if (!scaler.configure({720, 576}, size, filter)) {
        state.SkipWithError("declined");
        return;
    }
    const QSize window(size.width() + 2, size.height() + 2);
    const int count = std::max(2, int(64 * 1024 * 1024 / (std::int64_t(window.width()) * window.height() * 4)));
    std::vector<QImage> images;
    for (int i = 0; i < count; ++i) {
        images.push_back(engine::paddedRgbImage(window));
        images.back().fill(0);
    }
    std::size_t next = 0;
    for (auto _ : state) {
        QImage &image = images[next++ % images.size()];
        scaler.convert(*picture, QRect(QPoint(), size), image.scanLine(1) + 4, int(image.bytesPerLine()));
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_OnePassBilinearColdTarget(benchmark::State &state) { onePassCold(state, YuvToRgbScaler::Filter::Bilinear); }
void BM_OnePassBicubicColdTarget(benchmark::State &state) { onePassCold(state, YuvToRgbScaler::Filter::Bicubic); }

// What the presenter and the paint did before: scale in YUV (fast bilinear up, area down),
// then convert at the shown size.
void BM_SwscaleTwoPasses(benchmark::State &state)
{
    const AvFramePtr picture = zonePlate(720, 576);
    const QSize size = sizeOf(state);
    engine::PictureConverter converter;
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.convert(picture.get(), size));
}

void swscaleOneCall(benchmark::State &state, int flags)
{
    const AvFramePtr picture = zonePlate(720, 576);
    const QSize size = sizeOf(state);
    SwsContextPtr context(sws_getContext(720, 576, AV_PIX_FMT_YUV420P, size.width(), size.height(), AV_PIX_FMT_BGRA,
                                         flags, nullptr, nullptr, nullptr));
    QImage image = engine::paddedRgbImage(size);
    std::uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    for (auto _ : state)
        sws_scale(context.get(), picture->data, picture->linesize, 0, 576, planes, strides);
}

void BM_SwscaleOneCallBilinear(benchmark::State &state) { swscaleOneCall(state, SWS_FAST_BILINEAR); }
void BM_SwscaleOneCallBicubic(benchmark::State &state) { swscaleOneCall(state, SWS_BICUBIC); }

#define SIZES ->Args({1024, 576})->Args({1920, 1080})->Args({640, 360})->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_OnePassBilinear) SIZES;
BENCHMARK(BM_OnePassBicubic) SIZES;
BENCHMARK(BM_OnePassBilinearAvx2) SIZES;
BENCHMARK(BM_OnePassBicubicAvx2) SIZES;
BENCHMARK(BM_OnePassBilinearColdTarget) SIZES;
BENCHMARK(BM_OnePassBicubicColdTarget) SIZES;
BENCHMARK(BM_SwscaleTwoPasses) SIZES;
BENCHMARK(BM_SwscaleOneCallBilinear) SIZES;
BENCHMARK(BM_SwscaleOneCallBicubic) SIZES;

QImage swscaled(const AVFrame &picture, QSize size, int flags)
{
    SwsContextPtr context(sws_getContext(picture.width, picture.height, AVPixelFormat(picture.format), size.width(),
                                         size.height(), AV_PIX_FMT_BGRA, flags | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                         nullptr, nullptr, nullptr));
    QImage image = engine::paddedRgbImage(size);
    std::uint8_t *planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(context.get(), picture.data, picture.linesize, 0, picture.height, planes, strides);
    return image;
}

// PSNR over R, G and B, and the same over luma only (0.299 R + 0.587 G + 0.114 B).
void printPsnr(const char *name, const QImage &image, const QImage &reference)
{
    double error = 0, lumaError = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb a = image.pixel(x, y), b = reference.pixel(x, y);
            const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
            error += dr * dr + dg * dg + db * db;
            const double dl = 0.299 * dr + 0.587 * dg + 0.114 * db;
            lumaError += dl * dl;
        }
    const double n = double(image.width()) * image.height();
    std::printf("%-40s PSNR %6.2f dB  luma %6.2f dB\n", name, 10 * std::log10(255.0 * 255.0 / (error / (3 * n))),
                10 * std::log10(255.0 * 255.0 / (lumaError / n)));
}

void quality()
{
    const AvFramePtr picture = zonePlate(720, 576);
    const QSize size(1920, 1080);
    const QImage reference = swscaled(*picture, size, SWS_LANCZOS);
    std::printf("720x576 zone plate shown at 1920x1080, against libswscale's lanczos:\n");
    for (auto [name, filter] : {std::pair{"one pass, bilinear", YuvToRgbScaler::Filter::Bilinear},
                                std::pair{"one pass, bicubic (the default)", YuvToRgbScaler::Filter::Bicubic}}) {
        YuvToRgbScaler scaler;
        scaler.configure({720, 576}, size, filter);
        QImage image = engine::paddedRgbImage(size);
        scaler.convert(*picture, image.rect(), image.bits(), int(image.bytesPerLine()));
        printPsnr(name, image, reference);
    }
    engine::PictureConverter converter;
    printPsnr("libswscale two passes (before)", converter.convert(picture.get(), size)->copy(), reference);
    printPsnr("libswscale fast bilinear, one call", swscaled(*picture, size, SWS_FAST_BILINEAR), reference);
    printPsnr("libswscale bilinear", swscaled(*picture, size, SWS_BILINEAR), reference);
    printPsnr("libswscale bicubic", swscaled(*picture, size, SWS_BICUBIC), reference);
}

} // namespace

int main(int argc, char **argv)
{
    bool onlyQuality = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quality") == 0)
            onlyQuality = true;
    if (onlyQuality) {
        quality();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
