// Our bwdif against libavfilter's C filter, pixel for pixel: the AVX2 and AVX-512 main lines
// against the scalar one on single lines (widths around the vectors', extreme values, both
// parities), and whole runs of pictures (first and last pictures, the plane's edge lines, odd sizes, film
// between interlaced pictures, strides that differ between pictures, both field orders).

#include "dvd/engine/bwdiffilter.h"
#include "dvd/engine/bwdifline.h"
#include "dvd/engine/deinterlacer.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/pixdesc.h>
}

namespace {

using engine::AvFramePtr;
using engine::bwdif::Kernel;

// Noise and Extremes draw from the random generator, while Fields, Flat and Ramp follow from
// position and picture number alone. Between them they cover arbitrary bytes, the largest possible
// differences, lines that swap value from picture to picture, no difference at all, and a steady
// slope.
enum class Pattern { Noise, Extremes, Fields, Flat, Ramp };

const char *name(Pattern p)
{
    switch (p) {
    case Pattern::Noise: return "noise";
    case Pattern::Extremes: return "0 or 255";
    case Pattern::Fields: return "fields 0 and 255";
    case Pattern::Flat: return "flat";
    case Pattern::Ramp: return "ramp";
    }
    return "";
}

// The byte at (x, y) of picture `picture` (0: previous, 1: current, 2: next).
std::uint8_t sample(Pattern pattern, std::mt19937 &random, int x, int y, int picture)
{
    // The two random patterns take one draw per pixel, so the order in which a caller walks the
    // pixels decides the picture. The same seed and the same loop order give the same bytes again.
    switch (pattern) {
    case Pattern::Noise: return std::uint8_t(random());
    case Pattern::Extremes: return (random() & 1) ? 255 : 0;
    // In picture 0 the even lines are 0 and the odd ones 255; picture 1 swaps them and picture 2
    // is like picture 0. A line thus differs as much as it can from itself one picture earlier.
    case Pattern::Fields: return ((y + picture) & 1) ? 255 : 0;
    case Pattern::Flat: return 128;
    // The sum wraps at 256: x 10, y 5 in picture 1 gives 70 + 155 + 50 = 275, stored as 19. The
    // slope therefore has sharp drops in it as well.
    case Pattern::Ramp: return std::uint8_t(x * 7 + y * 31 + picture * 50);
    }
    return 0;
}

// The vector kernels this CPU has, by name.
std::vector<std::pair<Kernel, const char *>> vectorKernels()
{
    // An empty list is a valid answer: the single-line test then skips itself, and the
    // whole-picture test still runs the scalar kernel.
    std::vector<std::pair<Kernel, const char *>> kernels;
    if (engine::bwdif::hasAvx2())
        kernels.emplace_back(Kernel::Avx2, "AVX2");
    if (engine::bwdif::hasAvx512())
        kernels.emplace_back(Kernel::Avx512, "AVX-512");
    return kernels;
}

TEST(BwdifLine, VectorMainAndEdgeLinesGiveTheScalarLinesPixels)
{
    if (vectorKernels().empty())
        GTEST_SKIP() << "no AVX2 on this CPU";
    // The fixed seed makes a failure repeatable. The generator runs on through all the loops, so
    // every noise case gets bytes of its own.
    std::mt19937 random(7);
    for (const auto &[kernel, kernelName] : vectorKernels()) {
        const engine::bwdif::MainLine vector = engine::bwdif::mainLine(kernel);
        const engine::bwdif::EdgeLine edge = engine::bwdif::edgeLine(kernel);
        // Were the lookup to fall back to the scalar function, everything below would compare that
        // function with itself and pass without testing a vector line.
        ASSERT_NE(vector, engine::bwdif::mainLine(Kernel::Scalar)) << kernelName;
        ASSERT_NE(edge, engine::bwdif::edgeLine(Kernel::Scalar)) << kernelName;
        // Widths one off a multiple of 16, 32 or 64 make a kernel deal with a remainder: 722, for
        // instance, is 22 blocks of 32 with 18 pixels left over.
        for (const int width : {1, 3, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 360, 361, 720, 722}) {
            for (const Pattern pattern : {Pattern::Noise, Pattern::Extremes, Pattern::Fields, Pattern::Flat, Pattern::Ramp}) {
                for (const bool parity : {false, true}) {
                    // Nine lines each, exactly as wide as the line: a read past them is a fault
                    // the sanitizer build sees.
                    std::vector<std::vector<std::uint8_t>> pictures(3, std::vector<std::uint8_t>(std::size_t(9 * width)));
                    for (int p = 0; p < 3; ++p)
                        for (int y = 0; y < 9; ++y)
                            for (int x = 0; x < width; ++x)
                                pictures[p][std::size_t(y * width + x)] = sample(pattern, random, x, y, p);
                    std::vector<std::uint8_t> expected(static_cast<std::size_t>(width)), actual(static_cast<std::size_t>(width));
                    // Row 4 is the middle one of rows 0 to 8, which leaves four rows above and
                    // four below for the filter to reach. The rows are packed, so the stride is
                    // the width itself.
                    const auto line = [&](int p) { return pictures[p].data() + 4 * width; };
                    engine::bwdif::mainLineScalar(expected.data(), line(0), line(1), line(2), width, width, parity);
                    vector(actual.data(), line(0), line(1), line(2), width, width, parity);
                    EXPECT_EQ(actual, expected) << kernelName << ", width " << width << ", " << name(pattern) << ", parity " << parity;
                    // The edge line: between two lines, and at a plane's first and last line
                    // (the one line there stands for both), with and without the spatial check.
                    const std::ptrdiff_t s = width;
                    // The pairs are the offsets to the lines below and above. With s of 16, {16,
                    // -16} is a line with both neighbours, {16, 16} the first line, which has only
                    // one below, and {-16, -16} the last, which has only one above.
                    for (const auto &[below, above] : {std::pair{s, -s}, std::pair{s, s}, std::pair{-s, -s}}) {
                        for (const bool spatial : {false, true}) {
                            engine::bwdif::edgeLineScalar(expected.data(), line(0), line(1), line(2), width, below, above, s, parity, spatial);
                            edge(actual.data(), line(0), line(1), line(2), width, below, above, s, parity, spatial);
                            EXPECT_EQ(actual, expected) << kernelName << " edge, width " << width << ", " << name(pattern)
                                                        << ", parity " << parity << ", below " << below << ", above " << above
                                                        << ", spatial " << spatial;
                        }
                    }
                }
            }
        }
    }
}

// A packed copy without the padding at the end of rows, so that pictures from two filters compare
// with == even if their strides differ.
struct Picture {
    std::int64_t pts;
    int interlaced;
    std::vector<std::vector<std::uint8_t>> planes; // each plane's visible bytes, row after row
};

// The frame belongs to the filter that hands it to the callback, so whatever is compared later is
// copied out here.
Picture copyOf(const AVFrame *frame)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    Picture picture{frame->pts, frame->interlaced_frame, {}};
    // Counting components as planes holds for formats that keep each component in its own plane,
    // as those in these tests do: three for the YUV ones, one for gray. A packed or semi-planar
    // format would need another loop.
    for (int plane = 0; plane < desc->nb_components; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        // Chroma sizes round up: a 35 pixel wide 4:2:0 picture has 18 chroma columns, and rounding
        // down would leave the last one uncompared.
        const int w = chroma ? AV_CEIL_RSHIFT(frame->width, desc->log2_chroma_w) : frame->width;
        const int h = chroma ? AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h) : frame->height;
        std::vector<std::uint8_t> bytes;
        for (int y = 0; y < h; ++y)
            bytes.insert(bytes.end(), frame->data[plane] + y * frame->linesize[plane], frame->data[plane] + y * frame->linesize[plane] + w);
        picture.planes.push_back(std::move(bytes));
    }
    return picture;
}

// The length of kinds is the number of pictures. The flags at the end have defaults, so a run
// names them only as far as the one it changes.
struct PictureRun {
    const char *what;
    int width, height;
    AVPixelFormat format;
    Pattern pattern;
    std::string kinds; // per picture: t interlaced top first, b bottom first, p film, r film with a repeated field
    bool fieldRate = true;
    bool untimed = false;     // no times on the pictures
    bool mixedStrides = false; // every other picture with another stride
};

// Each call builds a new set from a seed that depends on the size alone, so the reference and
// every kernel get equal input without sharing frames.
std::vector<AvFramePtr> picturesOf(const PictureRun &run)
{
    std::mt19937 random(std::uint32_t(run.width * 131 + run.height));
    std::vector<AvFramePtr> pictures;
    for (std::size_t i = 0; i < run.kinds.size(); ++i) {
        AvFramePtr frame(av_frame_alloc());
        frame->format = run.format;
        frame->width = run.width;
        frame->height = run.height;
        // The alignment decides the stride: a 35 pixel wide luma plane gets 48 bytes a row when
        // aligned to 16 and 64 when aligned to 64. Format and size must be set before this call,
        // which reads them.
        EXPECT_GE(av_frame_get_buffer(frame.get(), run.mixedStrides && (i % 2) ? 16 : 64), 0);
        const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(run.format);
        for (int plane = 0; plane < desc->nb_components; ++plane) {
            const bool chroma = plane == 1 || plane == 2;
            const int w = chroma ? AV_CEIL_RSHIFT(run.width, desc->log2_chroma_w) : run.width;
            const int h = chroma ? AV_CEIL_RSHIFT(run.height, desc->log2_chroma_h) : run.height;
            // Adding the plane number to x shifts the ramp, so mixed-up planes show. The picture
            // number cycles through 0, 1, 2, so under Fields the third and fourth pictures are
            // alike, both being even.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    frame->data[plane][y * frame->linesize[plane] + x] = sample(run.pattern, random, x + plane, y, int(i % 3));
        }
        const char kind = run.kinds[i];
        frame->interlaced_frame = kind == 't' || kind == 'b';
        frame->top_field_first = kind == 't';
        frame->repeat_pict = kind == 'r';
        // The times start at 900 and not at zero: the third picture gets 2 * 3600 + 900 = 8100.
        frame->pts = run.untimed ? AV_NOPTS_VALUE : std::int64_t(i) * 3600 + 900;
        frame->reordered_opaque = std::int64_t(i);
        pictures.push_back(std::move(frame));
    }
    return pictures;
}

// FFmpeg's own C lines: libavfilter picks its line filters by the CPU flags when the graph is made.
struct CpuFlagsForced {
    // The forced flags hold for the whole process, so the destructor passes -1 to return to
    // detection; otherwise later tests would run with them too.
    explicit CpuFlagsForced(int flags) { av_force_cpu_flags(flags); }
    ~CpuFlagsForced() { av_force_cpu_flags(-1); }
};

std::vector<Picture> throughLibavfilter(const PictureRun &run, int cpuFlags)
{
    // Stays in place until the function returns, and so covers the moment the graph is made,
    // whichever call below makes it.
    const CpuFlagsForced forced(cpuFlags);
    engine::Deinterlacer deinterlacer({run.fieldRate ? engine::Deinterlacer::Rate::Field : engine::Deinterlacer::Rate::Frame,
                                       engine::Deinterlacer::Filter::LibavfilterBwdif});
    std::vector<Picture> out;
    const auto collect = [&](AVFrame *f) { out.push_back(copyOf(f)); };
    for (AvFramePtr &frame : picturesOf(run))
        deinterlacer.process(frame.get(), collect);
    // Pictures may come out only at the end of the input; without this call they would be missing
    // from the list.
    deinterlacer.finish(collect);
    return out;
}

// Takes the same steps as throughLibavfilter but drives the filter class directly, so that the
// caller picks the kernel.
std::vector<Picture> throughOurs(const PictureRun &run, Kernel kernel)
{
    engine::BwdifFilter filter(run.fieldRate, kernel);
    std::vector<Picture> out;
    const auto collect = [&](AVFrame *f) { out.push_back(copyOf(f)); };
    for (AvFramePtr &frame : picturesOf(run))
        filter.process(frame.get(), collect);
    filter.finish(collect);
    return out;
}

TEST(BwdifFilter, GivesLibavfiltersPicturesTimesAndPixels)
{
    // The last three values are fieldRate, untimed and mixedStrides, in that order. In the 6 by 8
    // run the chroma planes are only 3 by 4.
    const std::vector<PictureRun> runs{
        {"PAL, noise", 720, 576, AV_PIX_FMT_YUV420P, Pattern::Noise, "tttttt"},
        {"PAL, frame rate", 720, 576, AV_PIX_FMT_YUV420P, Pattern::Noise, "tttt", false},
        {"extreme values, odd size", 35, 22, AV_PIX_FMT_YUV420P, Pattern::Extremes, "ttbtt"},
        {"fields of 0 and 255", 50, 24, AV_PIX_FMT_YUV420P, Pattern::Fields, "tttt"},
        {"bottom field first", 66, 40, AV_PIX_FMT_YUV420P, Pattern::Noise, "bbbbb"},
        {"the smallest planes", 6, 8, AV_PIX_FMT_YUV420P, Pattern::Noise, "ttt"},
        {"one picture", 40, 16, AV_PIX_FMT_YUV420P, Pattern::Noise, "t"},
        {"two pictures", 40, 16, AV_PIX_FMT_YUV420P, Pattern::Noise, "tt"},
        {"film between interlaced pictures", 48, 32, AV_PIX_FMT_YUV420P, Pattern::Noise, "ttpptrtptt"},
        {"film first", 48, 32, AV_PIX_FMT_YUV420P, Pattern::Ramp, "pptttp"},
        {"no times", 48, 32, AV_PIX_FMT_YUV420P, Pattern::Noise, "tttt", true, true},
        {"strides differ", 35, 22, AV_PIX_FMT_YUV420P, Pattern::Noise, "ttttt", true, false, true},
        {"4:2:2, odd width", 37, 20, AV_PIX_FMT_YUV422P, Pattern::Noise, "tttt"},
        {"4:4:4 ramp", 33, 18, AV_PIX_FMT_YUV444P, Pattern::Ramp, "ttt"},
        {"gray", 100, 9, AV_PIX_FMT_GRAY8, Pattern::Extremes, "tbt"},
    };
    std::vector<std::pair<Kernel, const char *>> kernels{{Kernel::Scalar, "scalar"}};
    for (const auto &vector : vectorKernels())
        kernels.push_back(vector);
    for (const PictureRun &run : runs) {
        // Flags of 0 select the plain C lines. One reference serves all kernels of the run.
        const std::vector<Picture> reference = throughLibavfilter(run, 0);
        // Two empty lists would match, so a reference without pictures has to stop the test.
        ASSERT_FALSE(reference.empty()) << run.what;
        for (const auto &[kernel, kernelName] : kernels) {
            const std::vector<Picture> ours = throughOurs(run, kernel);
            // Fatal, because the loop below indexes both lists with the same i.
            ASSERT_EQ(ours.size(), reference.size()) << run.what << ", " << kernelName;
            for (std::size_t i = 0; i < ours.size(); ++i) {
                EXPECT_EQ(ours[i].pts, reference[i].pts) << run.what << ", " << kernelName << ", picture " << i;
                EXPECT_EQ(ours[i].interlaced, reference[i].interlaced) << run.what << ", " << kernelName << ", picture " << i;
                ASSERT_EQ(ours[i].planes.size(), reference[i].planes.size());
                // Compared inside EXPECT_TRUE so that a mismatch prints the label and not the
                // bytes, 414720 of them for one PAL luma plane.
                for (std::size_t p = 0; p < ours[i].planes.size(); ++p)
                    EXPECT_TRUE(ours[i].planes[p] == reference[i].planes[p])
                        << run.what << ", " << kernelName << ", picture " << i << ", plane " << p;
            }
        }
    }
}

// The program's deinterlacer uses ours where it can, and its pictures are libavfilter's with
// its own fastest lines (SSSE3 on x86).
TEST(BwdifFilter, TheProgramsDeinterlacerGivesLibavfiltersFastPixels)
{
    // One bottom-first picture among top-first ones makes the field order change twice within the
    // run.
    const PictureRun run{"PAL, noise", 720, 576, AV_PIX_FMT_YUV420P, Pattern::Noise, "ttbttt"};
    // -1 forces nothing, so libavfilter picks its lines by the flags detected on this CPU.
    const std::vector<Picture> reference = throughLibavfilter(run, -1);
    // Built with its defaults, which have to give one picture per field as the reference does, or
    // the size check fails.
    engine::Deinterlacer deinterlacer;
    std::vector<Picture> out;
    const auto collect = [&](AVFrame *f) { out.push_back(copyOf(f)); };
    for (AvFramePtr &frame : picturesOf(run))
        deinterlacer.process(frame.get(), collect);
    deinterlacer.finish(collect);
    ASSERT_EQ(out.size(), reference.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].pts, reference[i].pts) << "picture " << i;
        EXPECT_TRUE(out[i].planes == reference[i].planes) << "picture " << i;
    }
}

} // namespace
