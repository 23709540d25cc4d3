#include "dvd/engine/yuvtorgbscaler.h"

#include "dvd/engine/yuvtorgbrow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define CORDALUNE_SCALER_X86 1
#include <immintrin.h>
#endif

namespace engine {

namespace {

using rowkernel::Block;
using rowkernel::One;

int tapsOf(YuvToRgbScaler::Filter filter) { return filter == YuvToRgbScaler::Filter::Bicubic ? 4 : 2; }

// The taps' weights at fraction `f` past the source sample at or before the position, rounded
// to sum to One; the first tap is that sample (bilinear) or the one before it (bicubic).
void weightsAt(YuvToRgbScaler::Filter filter, double f, int *out)
{
    double w[4];
    int taps = 2;
    if (filter == YuvToRgbScaler::Filter::Bicubic) {
        taps = 4;
        // Catmull-Rom (a = -0.5): passes through the samples, so nothing blurs at 1:1.
        const double f2 = f * f, f3 = f2 * f;
        w[0] = -0.5 * f3 + f2 - 0.5 * f;
        w[1] = 1.5 * f3 - 2.5 * f2 + 1.0;
        w[2] = -1.5 * f3 + 2.0 * f2 + 0.5 * f;
        w[3] = 0.5 * f3 - 0.5 * f2;
    } else {
        w[0] = 1.0 - f;
        w[1] = f;
    }
    // Rounded down, then the units left over go to the taps that lost the most: the sum is
    // exact and no weight is more than one unit off.
    int sum = 0;
    double lost[4];
    for (int t = 0; t < taps; ++t) {
        out[t] = int(std::floor(w[t] * One));
        lost[t] = w[t] * One - out[t];
        sum += out[t];
    }
    for (; sum < One; ++sum) {
        int most = 0;
        for (int t = 1; t < taps; ++t)
            if (lost[t] > lost[most])
                most = t;
        ++out[most];
        lost[most] -= 1.0;
    }
}

// The taps of output sample `i`, at source position (i + 0.5) * scale + offset, kept inside
// the plane (its edge samples repeat beyond it).
void tapsFor(YuvToRgbScaler::Filter filter, int sourceSize, int i, double scale, double offset, int *index, int *weight)
{
    const double position = std::clamp((i + 0.5) * scale + offset, 0.0, double(sourceSize - 1));
    const int whole = int(position);
    weightsAt(filter, position - whole, weight);
    const int first = filter == YuvToRgbScaler::Filter::Bicubic ? whole - 1 : whole;
    for (int t = 0; t < tapsOf(filter); ++t)
        index[t] = std::clamp(first + t, 0, sourceSize - 1);
}

int roundUp16(int value) { return (value + 15) & ~15; }

} // namespace

bool YuvToRgbScaler::available()
{
#ifdef CORDALUNE_SCALER_X86
    return __builtin_cpu_supports("ssse3");
#else
    return false;
#endif
}

bool YuvToRgbScaler::makeAcross(int sourceWidth, int targetWidth, double scale, double offset, Filter filter, Across &across)
{
    if (sourceWidth < 16)
        return false;
    const int taps = tapsOf(filter);
    // Whole spans of four blocks, so that the widest row can always do four at once; the last
    // blocks may lie wholly past the edge (computed, never written).
    constexpr int Span = rowkernel::SpanBlocks * Block;
    const int blocks = ((targetWidth + Span - 1) / Span) * rowkernel::SpanBlocks;
    across.pairs = taps / 2;
    across.start.assign(blocks, 0);
    across.shuffles.assign(std::size_t(blocks) * across.pairs, {});
    across.weights.assign(std::size_t(blocks) * across.pairs, {});
    for (int b = 0; b < blocks; ++b) {
        int index[Block][4], weight[Block][4];
        int lowest = sourceWidth, highest = 0;
        for (int k = 0; k < Block; ++k) {
            // Past the right edge the block repeats its last pixel (computed, never written).
            tapsFor(filter, sourceWidth, std::min(b * Block + k, targetWidth - 1), scale, offset, index[k], weight[k]);
            lowest = std::min(lowest, index[k][0]);
            highest = std::max(highest, index[k][taps - 1]);
        }
        // The 16 bytes read start at the lowest tap, or earlier near the right edge, so that
        // they never pass the row's end.
        const int start = std::min(lowest, sourceWidth - 16);
        if (highest - start > 15)
            return false; // reduced too far for one 16-byte read
        across.start[b] = start;
        for (int pair = 0; pair < across.pairs; ++pair) {
            auto &shuffle = across.shuffles[across.slot(b, pair)];
            auto &weights = across.weights[across.slot(b, pair)];
            for (int k = 0; k < Block; ++k) {
                for (int t = 0; t < 2; ++t) {
                    shuffle[2 * k + t] = std::int8_t(index[k][2 * pair + t] - start);
                    weights[2 * k + t] = std::int8_t(weight[k][2 * pair + t]);
                }
            }
        }
    }
    return true;
}

template <int Pairs>
void YuvToRgbScaler::layOut(const Across &luma, const Across &chroma, std::vector<rowkernel::Span<Pairs>> &spans)
{
    // Both planes have a block per eight output pixels: as many, whole spans of them.
    constexpr int Blocks = rowkernel::SpanBlocks;
    spans.assign(luma.start.size() / Blocks, {});
    for (std::size_t i = 0; i < spans.size(); ++i) {
        rowkernel::Span<Pairs> &span = spans[i];
        for (int j = 0; j < Blocks; ++j) {
            const int block = int(Blocks * i) + j;
            span.lumaStart[j] = luma.start[block];
            span.chromaStart[j] = chroma.start[block];
            for (int pair = 0; pair < Pairs; ++pair) {
                span.lumaShuffle[pair][j] = luma.shuffles[luma.slot(block, pair)];
                span.lumaWeight[pair][j] = luma.weights[luma.slot(block, pair)];
                span.chromaShuffle[pair][j] = chroma.shuffles[chroma.slot(block, pair)];
                span.chromaWeight[pair][j] = chroma.weights[chroma.slot(block, pair)];
            }
        }
    }
}

void YuvToRgbScaler::makeDown(int sourceHeight, int targetHeight, double scale, double offset, Filter filter, Down &down)
{
    down.taps = tapsOf(filter);
    down.rows.assign(std::size_t(targetHeight) * down.taps, 0);
    down.weights.assign(std::size_t(targetHeight) * down.taps, 0);
    for (int y = 0; y < targetHeight; ++y) {
        int index[4], weight[4];
        tapsFor(filter, sourceHeight, y, scale, offset, index, weight);
        for (int t = 0; t < down.taps; ++t) {
            down.rows[std::size_t(y) * down.taps + t] = index[t];
            down.weights[std::size_t(y) * down.taps + t] = std::int16_t(weight[t]);
        }
    }
}

bool YuvToRgbScaler::configure(QSize source, QSize target, Filter filter, Kernel kernel)
{
    m_source = m_target = QSize();
    if (source.isEmpty() || target.isEmpty() || !available())
        return false;
    const int chromaWidth = (source.width() + 1) / 2;
    const int chromaHeight = (source.height() + 1) / 2;
    const double scaleX = double(source.width()) / target.width();
    const double scaleY = double(source.height()) / target.height();
    // MPEG-2's 4:2:0 chroma: sited with the even luma columns, between the rows of a pair.
    Across luma, chroma;
    if (!makeAcross(source.width(), target.width(), scaleX, -0.5, filter, luma)
        || !makeAcross(chromaWidth, target.width(), scaleX / 2, -0.25, filter, chroma))
        return false;
    m_bilinearSpans.clear();
    m_bicubicSpans.clear();
    if (filter == Filter::Bicubic)
        layOut(luma, chroma, m_bicubicSpans);
    else
        layOut(luma, chroma, m_bilinearSpans);
    makeDown(source.height(), target.height(), scaleY, -0.5, filter, m_lumaDown);
    makeDown(chromaHeight, target.height(), scaleY / 2, -0.5, filter, m_chromaDown);
    m_lumaRow.assign(std::size_t(roundUp16(source.width())) + 16, 0);
    m_uRow.assign(std::size_t(roundUp16(chromaWidth)) + 16, 0);
    m_vRow.assign(m_uRow.size(), 0);
    m_source = source;
    m_target = target;
    m_filter = filter;
    m_kernel = Kernel::Ssse3;
#ifdef CORDALUNE_SCALER_X86
    if ((kernel == Kernel::Widest || kernel == Kernel::Avx512) && __builtin_cpu_supports("avx512bw"))
        m_kernel = Kernel::Avx512;
    else if (kernel != Kernel::Ssse3 && __builtin_cpu_supports("avx2"))
        m_kernel = Kernel::Avx2;
#else
    (void)kernel;
#endif
    return true;
}

const std::uint8_t *YuvToRgbScaler::rowFor(const AVFrame &picture, int plane, const Down &down, int y, int width,
                                           std::vector<std::uint8_t> &buffer) const
{
    const std::int32_t *rows = &down.rows[std::size_t(y) * down.taps];
    const std::int16_t *weights = &down.weights[std::size_t(y) * down.taps];
    const std::uint8_t *sources[4];
    int weighing = 0, last = 0;
    for (int t = 0; t < down.taps; ++t) {
        sources[t] = picture.data[plane] + std::ptrdiff_t(rows[t]) * picture.linesize[plane];
        if (weights[t] != 0) {
            ++weighing;
            last = t;
        }
    }
    if (weighing == 1)
        return sources[last]; // one row has all the weight
#ifdef CORDALUNE_SCALER_X86
    (m_kernel != Kernel::Ssse3 ? rowkernel::blendAvx2 : rowkernel::blendSsse3)(sources, weights, down.taps, width, buffer.data());
#else
    (void)width;
#endif
    return buffer.data();
}

bool YuvToRgbScaler::convert(const AVFrame &picture, QRect part, std::uint8_t *partOrigin, int stride)
{
#ifdef CORDALUNE_SCALER_X86
    const int chromaWidth = (m_source.width() + 1) / 2;
    if (!configured() || (picture.format != AV_PIX_FMT_YUV420P && picture.format != AV_PIX_FMT_YUVJ420P)
        || QSize(picture.width, picture.height) != m_source || picture.linesize[0] < roundUp16(m_source.width())
        || picture.linesize[1] < roundUp16(chromaWidth) || picture.linesize[2] < roundUp16(chromaWidth))
        return false;
    part &= QRect(QPoint(0, 0), m_target);
    if (part.isEmpty())
        return true;
    const int left = part.left(), right = part.left() + part.width(); // [left, right)
    const int firstBlock = left / Block, lastBlock = (right - 1) / Block;
    const bool bicubic = m_filter == Filter::Bicubic;
    const rowkernel::Row<1> bilinearRow = m_kernel == Kernel::Avx512 ? rowkernel::rowAvx512Bilinear
                                          : m_kernel == Kernel::Avx2 ? rowkernel::rowAvx2Bilinear
                                                                     : rowkernel::rowSsse3Bilinear;
    const rowkernel::Row<2> bicubicRow = m_kernel == Kernel::Avx512 ? rowkernel::rowAvx512Bicubic
                                         : m_kernel == Kernel::Avx2 ? rowkernel::rowAvx2Bicubic
                                                                    : rowkernel::rowSsse3Bicubic;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const std::uint8_t *yRow = rowFor(picture, 0, m_lumaDown, y, m_source.width(), m_lumaRow);
        const std::uint8_t *uRow = rowFor(picture, 1, m_chromaDown, y, chromaWidth, m_uRow);
        const std::uint8_t *vRow = rowFor(picture, 2, m_chromaDown, y, chromaWidth, m_vRow);
        std::uint8_t *out = partOrigin + std::ptrdiff_t(y - part.top()) * stride - std::ptrdiff_t(left) * 4;
        if (bicubic)
            bicubicRow(yRow, uRow, vRow, m_bicubicSpans.data(), firstBlock, lastBlock, left, right, out);
        else
            bilinearRow(yRow, uRow, vRow, m_bilinearSpans.data(), firstBlock, lastBlock, left, right, out);
    }
    return true;
#else
    (void)picture;
    (void)part;
    (void)partOrigin;
    (void)stride;
    return false;
#endif
}

} // namespace engine
