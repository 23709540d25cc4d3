// bwdif per picture and per line, on the same data: our filter (AVX-512BW, AVX2 and scalar
// main lines; a kernel the CPU lacks runs as the next narrower one)
// beside libavfilter's bwdif with its own fastest lines (SSSE3 on x86) and with its C lines
// (CPU flags forced off). One 720x576 4:2:0 interlaced picture of noise in, both its fields out
// (the program's field rate); the line: one 720-pixel main line. Google Benchmark; one thread.
//
//   cordalune-bwdif-bench [--benchmark_filter=...]

#include "dvd/engine/bwdiffilter.h"
#include "dvd/engine/bwdifline.h"
#include "dvd/engine/deinterlacer.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

extern "C" {
#include <libavutil/cpu.h>
}

namespace {

using engine::AvFramePtr;
using engine::bwdif::Kernel;

std::vector<AvFramePtr> noisePictures()
{
    std::mt19937 random(1);
    std::vector<AvFramePtr> pictures;
    for (int i = 0; i < 4; ++i) {
        AvFramePtr frame(av_frame_alloc());
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = 720;
        frame->height = 576;
        av_frame_get_buffer(frame.get(), 0);
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < (plane ? 288 : 576); ++y)
                for (int x = 0; x < (plane ? 360 : 720); ++x)
                    frame->data[plane][y * frame->linesize[plane] + x] = std::uint8_t(96 + (random() & 63));
        frame->interlaced_frame = 1;
        frame->top_field_first = 1;
        pictures.push_back(std::move(frame));
    }
    return pictures;
}

template <typename Filter>
void run(benchmark::State &state, Filter &filter)
{
    const std::vector<AvFramePtr> pictures = noisePictures();
    std::int64_t pts = 0, fields = 0;
    const auto count = [&](AVFrame *f) { benchmark::DoNotOptimize(f->data[0][0]); ++fields; };
    for (auto _ : state) {
        AVFrame *frame = pictures[std::size_t(pts % 4)].get();
        frame->pts = pts++ * 3600;
        filter.process(frame, count);
    }
    state.counters["fields"] = benchmark::Counter(double(fields), benchmark::Counter::kAvgIterations);
}

void ours(benchmark::State &state, Kernel kernel)
{
    engine::BwdifFilter filter(true, kernel);
    run(state, filter);
}

void libavfilter(benchmark::State &state, int cpuFlags)
{
    av_force_cpu_flags(cpuFlags);
    engine::Deinterlacer filter({engine::Deinterlacer::Rate::Field, engine::Deinterlacer::Filter::LibavfilterBwdif});
    run(state, filter);
    av_force_cpu_flags(-1);
}

void line(benchmark::State &state, Kernel kernel)
{
    constexpr int Width = 720;
    std::mt19937 random(2);
    std::vector<std::vector<std::uint8_t>> pictures(3, std::vector<std::uint8_t>(9 * Width));
    for (auto &picture : pictures)
        for (auto &byte : picture)
            byte = std::uint8_t(96 + (random() & 63));
    std::vector<std::uint8_t> out(Width);
    const engine::bwdif::MainLine mainLine = engine::bwdif::mainLine(kernel);
    for (auto _ : state) {
        mainLine(out.data(), pictures[0].data() + 4 * Width, pictures[1].data() + 4 * Width, pictures[2].data() + 4 * Width,
                 Width, Width, true);
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK_CAPTURE(ours, Avx512, Kernel::Avx512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ours, Avx2, Kernel::Avx2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ours, Scalar, Kernel::Scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(libavfilter, OwnFastest, -1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(libavfilter, C, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(line, Avx512, Kernel::Avx512)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(line, Avx2, Kernel::Avx2)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(line, Scalar, Kernel::Scalar)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
