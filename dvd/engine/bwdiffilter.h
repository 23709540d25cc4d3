#pragma once
// BwdifFilter: bwdif on 8-bit planar pictures, our own, with the line filters of bwdifline.h
// (the AVX2 or AVX-512BW lines where the CPU has them). It gives what FFmpeg's bwdif filter (mode
// send_field or send_frame, parity auto, deint interlaced) gives for the same pictures: the same
// pictures, times and pixels; the tests compare the two. A picture not flagged interlaced passes
// through as a reference, unchanged. One picture is held back (the next one is needed); finish()
// lets it go. Owned and used by one thread (the video decoder's).

#include "dvd/engine/avptr.h"
#include "dvd/engine/bwdifline.h"

#include <functional>

namespace engine {

class BwdifFilter {
public:
    using Output = std::function<void(AVFrame *)>;

    // `fieldRate`: a picture per field (else one per frame). Times in and out on one time base.
    explicit BwdifFilter(bool fieldRate, bwdif::Kernel kernel = bwdif::Kernel::Widest);
    ~BwdifFilter();
    BwdifFilter(const BwdifFilter &) = delete;
    BwdifFilter &operator=(const BwdifFilter &) = delete;

    // Pictures this filter takes: 8-bit planar YUV or gray, planes of at least 3 columns and 4
    // lines (as FFmpeg's filter requires).
    static bool takes(const AVFrame *frame);

    // `frame` is referenced, not taken; every picture that comes out goes to `out`, which may
    // reference it. All pictures of one run have the same size and format.
    void process(const AVFrame *frame, const Output &out);
    // The held picture comes out (both its fields); the next process() starts a new run.
    void finish(const Output &out);

private:
    // Normal: both neighbours in time are real pictures. Intra: the next field made has no
    // picture before it (a run's first) or after it (its last), so it is made spatially only.
    // Ending: the last picture's first field (its second is Intra).
    enum class Run { Normal, Intra, Ending };

    void take(AvFramePtr frame, const Output &out);
    void emitField(bool second, const Output &out);
    void filterPlanes(AVFrame *dst, bool parity, bool tff);
    AvFramePtr newPicture();
    AvFramePtr withStrides(const AVFrame *frame, const int *linesize);

    const bool m_fieldRate;
    const bwdif::MainLine m_mainLine;
    const bwdif::EdgeLine m_edgeLine;
    AvFramePtr m_prev, m_cur, m_next;
    bool m_secondPending = false;
    Run m_run = Run::Normal;
    AvBufferPoolPtr m_pool; // the pictures made: one buffer each, all planes
    int m_lineSize[4] = {};
    int m_planeOffset[4] = {};
};

} // namespace engine
