// The deinterlacer's picture rates: a picture per field or per frame of interlaced material,
// film (pictures not flagged interlaced) at its own rate either way, on the 90 kHz timeline.

#include "dvd/engine/deinterlacer.h"

#include <gtest/gtest.h>

#include <vector>

using engine::Deinterlacer;

namespace {

engine::AvFramePtr picture(std::int64_t pts, bool interlaced)
{
    engine::AvFramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = 64;
    frame->height = 32;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    for (int plane = 0; plane < 3; ++plane)
        for (int y = 0; y < (plane ? 16 : 32); ++y)
            std::fill_n(frame->data[plane] + y * frame->linesize[plane], plane ? 32 : 64, std::uint8_t(16 + 8 * (y % 2)));
    frame->pts = pts;
    frame->interlaced_frame = interlaced ? 1 : 0;
    frame->top_field_first = 1;
    return frame;
}

// The timestamps of what comes out of six pictures 40 ms apart (PAL), the held one included.
std::vector<std::int64_t> run(Deinterlacer::Settings settings, bool interlaced)
{
    Deinterlacer deinterlacer(settings);
    std::vector<std::int64_t> out;
    const auto collect = [&](AVFrame *f) { out.push_back(f->pts); };
    for (int i = 0; i < 6; ++i) {
        engine::AvFramePtr frame = picture(i * 3600, interlaced);
        deinterlacer.process(frame.get(), collect);
    }
    deinterlacer.finish(collect);
    return out;
}

} // namespace

TEST(Deinterlacer, PicturesPerFieldOrPerFrameAndFilmAtItsOwnRate)
{
    struct Case {
        Deinterlacer::Rate rate;
        bool interlaced;
        std::vector<std::int64_t> pts;
    };
    const std::vector<std::int64_t> frames{0, 3600, 7200, 10800, 14400, 18000};
    const std::vector<std::int64_t> fields{0, 1800, 3600, 5400, 7200, 9000, 10800, 12600, 14400, 16200, 18000, 19800};
    // bwdif, and yadif as the benchmarks may ask for it: the same rates, the same held picture.
    for (const Deinterlacer::Filter filter : {Deinterlacer::Filter::Bwdif, Deinterlacer::Filter::Yadif}) {
        for (const Case &c : {Case{Deinterlacer::Rate::Field, true, fields}, Case{Deinterlacer::Rate::Frame, true, frames},
                              Case{Deinterlacer::Rate::Field, false, frames}, Case{Deinterlacer::Rate::Frame, false, frames}}) {
            EXPECT_EQ(run({c.rate, filter}, c.interlaced), c.pts)
                << (filter == Deinterlacer::Filter::Yadif ? "yadif, " : "bwdif, ")
                << (c.rate == Deinterlacer::Rate::Field ? "field rate, " : "frame rate, ") << (c.interlaced ? "interlaced" : "film");
        }
    }
    // What the program plays with.
    const Deinterlacer::Settings program;
    EXPECT_EQ(program.rate, Deinterlacer::Rate::Field);
    EXPECT_EQ(program.filter, Deinterlacer::Filter::Bwdif);
}
