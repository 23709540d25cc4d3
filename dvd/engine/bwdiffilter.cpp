/*
 * Turns interlaced pictures into progressive ones with the bwdif line filters, working on a window
 * of three: previous, current and next. Each picture given shifts the window, and the one now in
 * the middle is put out, so output runs one picture behind input. At field rate the middle
 * picture's second field stays pending until the next call, which must emit it before shifting the
 * window. finish() flushes what is left and empties the window for a new run.
 */
#include "dvd/engine/bwdiffilter.h"

#include <algorithm>
#include <cstring>
#include <new>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
}

namespace engine {
namespace {

// The formats FFmpeg's bwdif takes at 8 bits; for any other it would have a conversion put in
// front of it, which this filter does not copy.
bool eightBitPlanar(int format)
{
    switch (format) {
    case AV_PIX_FMT_YUV410P: case AV_PIX_FMT_YUV411P: case AV_PIX_FMT_YUV420P: case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUV440P: case AV_PIX_FMT_YUV444P: case AV_PIX_FMT_YUVJ411P: case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P: case AV_PIX_FMT_YUVJ440P: case AV_PIX_FMT_YUVJ444P: case AV_PIX_FMT_YUVA420P:
    case AV_PIX_FMT_YUVA422P: case AV_PIX_FMT_YUVA444P: case AV_PIX_FMT_GBRP: case AV_PIX_FMT_GBRAP:
    case AV_PIX_FMT_GRAY8:
        return true;
    default:
        return false;
    }
}

struct PlaneSize {
    int width, height;
};

// Planes 1 and 2 are shrunk by the chroma shifts, rounding up: a width of 5 at shift 1 gives 3.
// For GBR formats the shifts are zero, so these planes keep full size, as the alpha plane does.
PlaneSize planeSize(const AVPixFmtDescriptor *desc, int width, int height, int plane)
{
    if (plane == 1 || plane == 2)
        return {AV_CEIL_RSHIFT(width, desc->log2_chroma_w), AV_CEIL_RSHIFT(height, desc->log2_chroma_h)};
    return {width, height};
}

// The copy has its own properties, so finish() can change its pts without touching the picture it
// came from.
AvFramePtr referenceTo(const AVFrame *frame)
{
    AvFramePtr copy(av_frame_alloc());
    if (!copy || av_frame_ref(copy.get(), frame) < 0)
        throw std::bad_alloc();
    return copy;
}

bool sameStrides(const AVFrame *a, const AVFrame *b, int planes)
{
    for (int i = 0; i < planes; ++i)
        if (a->linesize[i] != b->linesize[i])
            return false;
    return true;
}

// Halves are rounded to the nearest whole, ties away from zero: 3 halves give 2.
std::int64_t fromHalves(std::int64_t halves) { return av_rescale_q(halves, AVRational{1, 2}, AVRational{1, 1}); }

} // namespace

BwdifFilter::BwdifFilter(bool fieldRate, bwdif::Kernel kernel)
    : m_fieldRate(fieldRate), m_mainLine(bwdif::mainLine(kernel)), m_edgeLine(bwdif::edgeLine(kernel))
{
}

BwdifFilter::~BwdifFilter() = default;

// The size is checked on the chroma planes, the smallest ones: with 4:2:0 a picture must be at
// least 5 wide and 7 high, since 5 rounds up to 3 and 7 to 4.
bool BwdifFilter::takes(const AVFrame *frame)
{
    if (!eightBitPlanar(frame->format))
        return false;
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    return AV_CEIL_RSHIFT(frame->width, desc->log2_chroma_w) >= 3 && AV_CEIL_RSHIFT(frame->height, desc->log2_chroma_h) >= 4;
}

void BwdifFilter::process(const AVFrame *frame, const Output &out)
{
    take(referenceTo(frame), out);
}

void BwdifFilter::take(AvFramePtr frame, const Output &out)
{
    // The second field is filtered from the same three pictures as the first, so it has to go out
    // before they move along.
    if (m_secondPending)
        emitField(true, out);
    m_prev = std::move(m_cur);
    m_cur = std::move(m_next);
    m_next = std::move(frame);
    if (!m_cur) {
        // The first picture stands as its own predecessor: m_cur moves to m_prev at the next call.
        // Nothing goes out yet, and Intra makes its first output use the current picture alone.
        m_cur = referenceTo(m_next.get());
        m_run = Run::Intra;
    }
    // The line filters step through the three pictures with one stride.
    const int planes = av_pix_fmt_count_planes(AVPixelFormat(m_cur->format));
    if (!sameStrides(m_next.get(), m_cur.get(), planes))
        m_next = withStrides(m_next.get(), m_cur->linesize);
    if (m_prev && !sameStrides(m_prev.get(), m_cur.get(), planes))
        m_prev = withStrides(m_prev.get(), m_cur->linesize);
    if (!m_prev)
        return;
    // Film, and the pictures beside a repeated field of film, pass as they are.
    if (!m_cur->interlaced_frame || (!m_prev->interlaced_frame && m_prev->repeat_pict)
        || (!m_next->interlaced_frame && m_next->repeat_pict)) {
        // Such a picture goes out once even at field rate, because no second field is marked
        // pending. Its predecessor is no longer needed, as the next shift replaces it with m_cur.
        const AvFramePtr same = referenceTo(m_cur.get());
        m_prev.reset();
        out(same.get());
        return;
    }
    emitField(false, out);
}

void BwdifFilter::emitField(bool second, const Output &out)
{
    const bool tff = m_cur->interlaced_frame ? m_cur->top_field_first != 0 : true;
    AvFramePtr picture = newPicture();
    if (av_frame_copy_props(picture.get(), m_cur.get()) < 0)
        throw std::bad_alloc();
    // Must follow the copying of the properties, which would bring the interlaced mark back.
    picture->interlaced_frame = 0;
    // After the last picture there is no real next one, so its second field is made from that
    // picture alone.
    if (second && m_run == Run::Ending)
        m_run = Run::Intra;
    // The parity names the lines that are kept. With the top field first, the first output has
    // parity 0 and keeps the even lines, the second has parity 1 and keeps the odd ones; with the
    // bottom field first it is the other way round.
    filterPlanes(picture.get(), tff ^ !second, tff);
    if (second) {
        // Halfway between this picture and the next.
        const bool timed = m_cur->pts != AV_NOPTS_VALUE && m_next->pts != AV_NOPTS_VALUE;
        // With pts 3600 and 7200 the sum is 10800 halves, so the second field gets 5400.
        picture->pts = timed ? fromHalves(m_cur->pts + m_next->pts) : AV_NOPTS_VALUE;
    }
    m_secondPending = m_fieldRate && !second;
    // The picture is released when the call returns; a receiver that keeps it needs its own
    // reference.
    out(picture.get());
}

void BwdifFilter::finish(const Output &out)
{
    if (m_secondPending)
        emitField(true, out);
    if (m_cur) {
        // The last picture has no next: it stands for one, one picture's time on.
        AvFramePtr again = referenceTo(m_next.get());
        again->pts = m_next->pts != AV_NOPTS_VALUE && m_cur->pts != AV_NOPTS_VALUE ? m_next->pts * 2 - m_cur->pts : AV_NOPTS_VALUE;
        m_run = Run::Ending;
        take(std::move(again), out);
        if (m_secondPending)
            emitField(true, out);
    }
    // The pool is kept, while the next picture given is treated as a first one again.
    m_prev.reset();
    m_cur.reset();
    m_next.reset();
    m_secondPending = false;
    m_run = Run::Normal;
}

void BwdifFilter::filterPlanes(AVFrame *dst, bool parity, bool tff)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(m_cur->format));
    // True for a picture's first field and false for its second, whichever field comes first.
    const bool lineParity = parity != tff;
    for (int plane = 0; plane < desc->nb_components; ++plane) {
        const auto [w, h] = planeSize(desc, dst->width, dst->height, plane);
        // One stride serves all three pictures, which holds because take() has already matched
        // them.
        const std::ptrdiff_t s = m_cur->linesize[plane];
        for (int y = 0; y < h; ++y) {
            std::uint8_t *out = dst->data[plane] + std::ptrdiff_t(y) * dst->linesize[plane];
            const std::uint8_t *cur = m_cur->data[plane] + y * s;
            // Lines of the field being shown are copied unchanged; only those between them are
            // computed.
            if (((y ^ int(parity)) & 1) == 0) {
                std::memcpy(out, cur, std::size_t(w));
                continue;
            }
            const std::uint8_t *prev = m_prev->data[plane] + y * s;
            const std::uint8_t *next = m_next->data[plane] + y * s;
            // At the plane's first and last lines the line that is there stands for the missing one.
            const std::ptrdiff_t below = y + 1 < h ? s : -s;
            const std::ptrdiff_t above = y > 0 ? -s : s;
            if (m_run == Run::Intra)
                bwdif::intraLine(out, cur, w, below, above, y + 3 < h ? 3 * s : -s, y > 2 ? -3 * s : s);
            else if (y < 4 || y + 5 > h)
                m_edgeLine(out, prev, cur, next, w, below, above, s, lineParity, y >= 2 && y + 3 <= h);
            else
                m_mainLine(out, prev, cur, next, w, s, lineParity);
        }
    }
    // Intra covers one output picture, so it is cleared only after the last plane.
    if (m_run == Run::Intra)
        m_run = Run::Normal;
}

AvFramePtr BwdifFilter::newPicture()
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(m_cur->format));
    const int planes = av_pix_fmt_count_planes(AVPixelFormat(m_cur->format));
    // The layout is worked out once, from the first picture filtered, and later pictures must
    // share its size and format. For 720x480 in 4:2:0 the strides are 768, 384 and 384, and the
    // planes start at 0, 368640 and 460800.
    if (!m_pool) {
        // Rows 64-byte aligned, as FFmpeg lays out its own.
        int size = 0;
        for (int plane = 0; plane < planes; ++plane) {
            const PlaneSize ps = planeSize(desc, m_cur->width, m_cur->height, plane);
            m_lineSize[plane] = FFALIGN(ps.width, 64);
            m_planeOffset[plane] = size;
            size += m_lineSize[plane] * ps.height;
        }
        m_pool.reset(av_buffer_pool_init(std::size_t(size) + 64, nullptr));
        if (!m_pool)
            throw std::bad_alloc();
    }
    AvFramePtr picture(av_frame_alloc());
    if (!picture)
        throw std::bad_alloc();
    // The buffer returns to the pool when its last reference goes, so a receiver that holds
    // pictures makes the pool grow.
    picture->buf[0] = av_buffer_pool_get(m_pool.get());
    if (!picture->buf[0])
        throw std::bad_alloc();
    picture->format = m_cur->format;
    picture->width = m_cur->width;
    picture->height = m_cur->height;
    for (int plane = 0; plane < planes; ++plane) {
        picture->data[plane] = picture->buf[0]->data + m_planeOffset[plane];
        picture->linesize[plane] = m_lineSize[plane];
    }
    return picture;
}

// Copies a picture into one new buffer, its planes laid end to end with the strides asked for, so
// that the line filters can step through it like its neighbours.
AvFramePtr BwdifFilter::withStrides(const AVFrame *frame, const int *linesize)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    const int planes = av_pix_fmt_count_planes(AVPixelFormat(frame->format));
    std::size_t size = 0;
    for (int plane = 0; plane < planes; ++plane)
        size += std::size_t(linesize[plane]) * std::size_t(planeSize(desc, frame->width, frame->height, plane).height);
    AvFramePtr copy(av_frame_alloc());
    if (!copy || !(copy->buf[0] = av_buffer_alloc(size + 64)) || av_frame_copy_props(copy.get(), frame) < 0)
        throw std::bad_alloc();
    copy->format = frame->format;
    copy->width = frame->width;
    copy->height = frame->height;
    std::size_t offset = 0;
    for (int plane = 0; plane < planes; ++plane) {
        copy->data[plane] = copy->buf[0]->data + offset;
        copy->linesize[plane] = linesize[plane];
        offset += std::size_t(linesize[plane]) * std::size_t(planeSize(desc, frame->width, frame->height, plane).height);
    }
    // Copies row by row, since source and target strides differ.
    av_image_copy(copy->data, copy->linesize, const_cast<const std::uint8_t **>(frame->data), frame->linesize,
                  AVPixelFormat(frame->format), frame->width, frame->height);
    return copy;
}

} // namespace engine
