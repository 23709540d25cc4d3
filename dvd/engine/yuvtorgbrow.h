#pragma once
// The inner loop of YuvToRgbScaler: one output row, eight pixels a step (SSSE3), sixteen (AVX2,
// two blocks of eight side by side, one per 128-bit lane: its byte shuffles stay inside a lane,
// which is what the gathers need) or thirty-two (AVX-512BW, four lanes). Included by the files
// compiled for each instruction set (yuvtorgbrow_ssse3.cpp, yuvtorgbrow_avx2.cpp,
// yuvtorgbrow_avx512.cpp), so each gets the code for its own; the scaler picks one at run time.

#include <array>
#include <cstddef>
#include <cstdint>

namespace engine::rowkernel {

constexpr int One = 64; // the weights' unit: 6 bits, so that a byte times a weight sums in 16 bits
constexpr int Block = 8; // output pixels per block

using Table = std::array<std::int8_t, 16>;

constexpr int SpanBlocks = 4; // blocks per Span

// Everything the row needs for four blocks (32 output pixels), side by side, so that the loop
// walks one array: per block where its 16 source bytes start in the luma and in the chroma
// rows, and per pair of taps the shuffles that gather them and their weights, the four blocks'
// 16 bytes one after the other (one 32- or 64-byte read serves two or all four at once). Chroma
// shares its tables between U and V. `Pairs` is 1 (bilinear) or 2 (bicubic).
template <int Pairs>
struct alignas(64) Span {
    std::int32_t lumaStart[SpanBlocks];
    std::int32_t chromaStart[SpanBlocks];
    std::int32_t unused[8];
    Table lumaShuffle[Pairs][SpanBlocks];
    Table lumaWeight[Pairs][SpanBlocks];
    Table chromaShuffle[Pairs][SpanBlocks];
    Table chromaWeight[Pairs][SpanBlocks];
};

// out + x * 4 receives pixels [left, right) of the row; blocks first..last are computed.
template <int Pairs>
using Row = void (*)(const std::uint8_t *yRow, const std::uint8_t *uRow, const std::uint8_t *vRow,
                     const Span<Pairs> *spans, int first, int last, int left, int right, std::uint8_t *out);

#define CORDALUNE_ROW(name, pairs)                                                                             \
    void name(const std::uint8_t *yRow, const std::uint8_t *uRow, const std::uint8_t *vRow,                    \
              const Span<pairs> *spans, int first, int last, int left, int right, std::uint8_t *out)
CORDALUNE_ROW(rowSsse3Bilinear, 1);
CORDALUNE_ROW(rowSsse3Bicubic, 2);
CORDALUNE_ROW(rowAvx2Bilinear, 1);
CORDALUNE_ROW(rowAvx2Bicubic, 2);
CORDALUNE_ROW(rowAvx512Bilinear, 1);
CORDALUNE_ROW(rowAvx512Bicubic, 2);

// out[x] for x below `width` rounded up to 16: the source rows of one output row blended by
// their weights (`taps` 2 or 4, summing to One), rounded and clamped to a byte. Reads that many
// bytes of each row.
void blendSsse3(const std::uint8_t *const *rows, const std::int16_t *weights, int taps, int width, std::uint8_t *out);
void blendAvx2(const std::uint8_t *const *rows, const std::int16_t *weights, int taps, int width, std::uint8_t *out);

} // namespace engine::rowkernel

#if defined(CORDALUNE_ROW_KERNEL)
#include <algorithm>
#include <cstring>
#include <immintrin.h>

namespace engine::rowkernel {
namespace {

#if defined(__SSSE3__) && !defined(__AVX2__)
// The same steps for eight pixels (SSSE3) or for two blocks of eight side by side, one per
// 128-bit lane (AVX2: its byte shuffles stay inside a lane, which is what the gathers need).
struct Sse {
    using V = __m128i;
    // Block `j` (0 or 1) of a span.
    static V bytes(const std::uint8_t *row, const std::int32_t *start, int j) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + start[j])); }
    static V table(const Table *pair, int j) { return _mm_load_si128(reinterpret_cast<const __m128i *>(pair[j].data())); }
    static V shuffle(V a, V b) { return _mm_shuffle_epi8(a, b); }
    static V madd(V a, V b) { return _mm_maddubs_epi16(a, b); }
    static V adds(V a, V b) { return _mm_adds_epi16(a, b); }
    static V subs(V a, V b) { return _mm_subs_epi16(a, b); }
    static V clamp(V a, V hi) { return _mm_min_epi16(_mm_max_epi16(a, _mm_setzero_si128()), hi); }
    static V set(short v) { return _mm_set1_epi16(v); }
    static V mulhrs(V a, V b) { return _mm_mulhrs_epi16(a, b); }
    static V shl1(V a) { return _mm_slli_epi16(a, 1); }
    static V shr6(V a) { return _mm_srai_epi16(a, 6); }
    static V packus(V a, V b) { return _mm_packus_epi16(a, b); }
    static V unpacklo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V unpackhi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V unpacklo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V unpackhi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static void store(std::uint8_t *out, V low, V high)
    {
        _mm_store_si128(reinterpret_cast<__m128i *>(out), low);
        _mm_store_si128(reinterpret_cast<__m128i *>(out + 16), high);
    }
    static void storeu(std::uint8_t *out, V low, V high)
    {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), low);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), high);
    }
};

#endif

#if defined(__AVX2__)
struct Avx {
    using V = __m256i;
    // Blocks j and j + 1 of a span, one per lane.
    static V bytes(const std::uint8_t *row, const std::int32_t *start, int j)
    {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row + start[j]))),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + start[j + 1])), 1);
    }
    static V table(const Table *pair, int j) { return _mm256_load_si256(reinterpret_cast<const __m256i *>(pair[j].data())); }
    static V shuffle(V a, V b) { return _mm256_shuffle_epi8(a, b); }
    static V madd(V a, V b) { return _mm256_maddubs_epi16(a, b); }
    static V adds(V a, V b) { return _mm256_adds_epi16(a, b); }
    static V subs(V a, V b) { return _mm256_subs_epi16(a, b); }
    static V clamp(V a, V hi) { return _mm256_min_epi16(_mm256_max_epi16(a, _mm256_setzero_si256()), hi); }
    static V set(short v) { return _mm256_set1_epi16(v); }
    static V mulhrs(V a, V b) { return _mm256_mulhrs_epi16(a, b); }
    static V shl1(V a) { return _mm256_slli_epi16(a, 1); }
    static V shr6(V a) { return _mm256_srai_epi16(a, 6); }
    static V packus(V a, V b) { return _mm256_packus_epi16(a, b); }
    static V unpacklo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V unpackhi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V unpacklo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V unpackhi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    // Lane 0 holds pixels 0-3 and 4-7 of the first block, lane 1 those of the second.
    static void store(std::uint8_t *out, V low, V high)
    {
        _mm256_store_si256(reinterpret_cast<__m256i *>(out), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_store_si256(reinterpret_cast<__m256i *>(out + 32), _mm256_permute2x128_si256(low, high, 0x31));
    }
    static void storeu(std::uint8_t *out, V low, V high)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 32), _mm256_permute2x128_si256(low, high, 0x31));
    }
};

#endif

#if defined(__AVX512BW__)
struct Avx512 {
    using V = __m512i;
    // The four blocks of a span, one per lane.
    static V bytes(const std::uint8_t *row, const std::int32_t *start, int)
    {
        auto at = [&](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + start[k])); };
        V v = _mm512_castsi128_si512(at(0));
        v = _mm512_inserti32x4(v, at(1), 1);
        v = _mm512_inserti32x4(v, at(2), 2);
        return _mm512_inserti32x4(v, at(3), 3);
    }
    static V table(const Table *pair, int) { return _mm512_load_si512(pair[0].data()); }
    static V shuffle(V a, V b) { return _mm512_shuffle_epi8(a, b); }
    static V madd(V a, V b) { return _mm512_maddubs_epi16(a, b); }
    static V adds(V a, V b) { return _mm512_adds_epi16(a, b); }
    static V subs(V a, V b) { return _mm512_subs_epi16(a, b); }
    static V clamp(V a, V hi) { return _mm512_min_epi16(_mm512_max_epi16(a, _mm512_setzero_si512()), hi); }
    static V set(short v) { return _mm512_set1_epi16(v); }
    static V mulhrs(V a, V b) { return _mm512_mulhrs_epi16(a, b); }
    static V shl1(V a) { return _mm512_slli_epi16(a, 1); }
    static V shr6(V a) { return _mm512_srai_epi16(a, 6); }
    static V packus(V a, V b) { return _mm512_packus_epi16(a, b); }
    static V unpacklo8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
    static V unpackhi8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
    static V unpacklo16(V a, V b) { return _mm512_unpacklo_epi16(a, b); }
    static V unpackhi16(V a, V b) { return _mm512_unpackhi_epi16(a, b); }
    // Lane k holds pixels 0-3 (low) and 4-7 (high) of block k: interleaved by 128-bit lanes
    // into the four blocks' order.
    static void order(V low, V high, V &first, V &second)
    {
        first = _mm512_permutex2var_epi64(low, _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), high);
        second = _mm512_permutex2var_epi64(low, _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15), high);
    }
    static void store(std::uint8_t *out, V low, V high)
    {
        V first, second;
        order(low, high, first, second);
        _mm512_store_si512(out, first);
        _mm512_store_si512(out + 64, second);
    }
    static void storeu(std::uint8_t *out, V low, V high)
    {
        V first, second;
        order(low, high, first, second);
        _mm512_storeu_si512(out, first);
        _mm512_storeu_si512(out + 64, second);
    }
};

#endif

// A value the compiler may no longer treat as a known constant: it stays in a register (or is
// read back from the stack) instead of being rebuilt where it is used.
template <typename V>
inline V held(V value)
{
    asm("" : "+v"(value));
    return value;
}

// One row: blocks `first`..`last` (stepping by the blocks a vector holds), pixels [left, right)
// written to out + x * 4. Chroma shares its tables between U and V.
template <typename S, int Pairs, int Step>
void convertRow(const std::uint8_t *__restrict yRow, const std::uint8_t *__restrict uRow,
                const std::uint8_t *__restrict vRow, const Span<Pairs> *__restrict spans, int first, int last,
                int left, int right, std::uint8_t *__restrict out)
{
    using V = typename S::V;
    // Made once, outside the loop: left to itself the compiler rebuilds each from an immediate
    // on every block (three instructions apiece), which cost more than the loop's arithmetic.
    const V top = held(S::set(255 * One));
    const V opaque = held(S::set(255));
    const V ry = held(S::set(19077)), rv = held(S::set(26149)), gu = held(S::set(6419)), gv = held(S::set(13320)),
            bu = held(S::set(282));
    // Luma's 16 and chroma's 128 (times One) through their factors, and the rounding half, as
    // one constant per channel (see below).
    const V redBase = held(S::set(-14235)), greenBase = held(S::set(8709)), blueBase = held(S::set(-17685));
    for (int b = first; b <= last; b += Step) {
        const Span<Pairs> &span = spans[b / SpanBlocks];
        const int j = b % SpanBlocks;
        const V yBytes = S::bytes(yRow, span.lumaStart, j);
        const V uBytes = S::bytes(uRow, span.chromaStart, j);
        const V vBytes = S::bytes(vRow, span.chromaStart, j);
        V y = S::madd(S::shuffle(yBytes, S::table(span.lumaShuffle[0], j)), S::table(span.lumaWeight[0], j));
        V cs = S::table(span.chromaShuffle[0], j), cw = S::table(span.chromaWeight[0], j);
        V u = S::madd(S::shuffle(uBytes, cs), cw);
        V v = S::madd(S::shuffle(vBytes, cs), cw);
        if constexpr (Pairs == 2) {
            y = S::adds(y, S::madd(S::shuffle(yBytes, S::table(span.lumaShuffle[1], j)), S::table(span.lumaWeight[1], j)));
            cs = S::table(span.chromaShuffle[1], j);
            cw = S::table(span.chromaWeight[1], j);
            u = S::adds(u, S::madd(S::shuffle(uBytes, cs), cw));
            v = S::adds(v, S::madd(S::shuffle(vBytes, cs), cw));
            // A sharper filter overshoots past black and white; the conversion needs 0..255.
            y = S::clamp(y, top);
            u = S::clamp(u, top);
            v = S::clamp(v, top);
        }
        // ITU-R BT.601, video range (luma 16..235, chroma 16..240 about 128) to full range, in
        // Q14 constants through pmulhrsw on doubled operands (y, u, v are 0..255 * One, so
        // doubled they fit 16 bits). The offsets are linear, so they are taken out of the
        // products: R = 1.164 (Y - 16) + 1.596 (V - 128) + 1/2 = 1.164 Y + 1.596 V + redBase,
        // and so on (greenBase = 1/2 - 1.164 * 16 + (0.392 + 0.813) * 128, in units of 1/One).
        // Each base is added first, which keeps every partial sum inside 16 bits; only blue's
        // can pass the top, where adds saturates it and the pack makes it 255 as it should.
        const V luma = S::mulhrs(S::shl1(y), ry);
        const V u2 = S::shl1(u), v2 = S::shl1(v);
        const V r = S::shr6(S::adds(S::adds(luma, redBase), S::mulhrs(v2, rv)));
        const V g = S::shr6(S::subs(S::subs(S::adds(luma, greenBase), S::mulhrs(u2, gu)), S::mulhrs(v2, gv)));
        const V bl = S::shr6(S::adds(S::adds(S::adds(luma, blueBase), u2), S::mulhrs(u2, bu)));
        const V blueRed = S::packus(bl, r);
        const V greenAlpha = S::packus(g, opaque);
        const V blueGreen = S::unpacklo8(blueRed, greenAlpha);
        const V redAlpha = S::unpackhi8(blueRed, greenAlpha);
        const V low = S::unpacklo16(blueGreen, redAlpha);   // pixels 0-3 (of each lane's block)
        const V high = S::unpackhi16(blueGreen, redAlpha);  // pixels 4-7
        const int x = b * Block;
        if (x >= left && x + Step * Block <= right) {
            S::storeu(out + x * 4, low, high);
        } else {
            alignas(64) std::uint8_t pixels[Step * Block * 4];
            S::store(pixels, low, high);
            // A block the part's edge cuts: only its own pixels are written.
            const int from = std::max(x, left), to = std::min(x + Step * Block, right);
            if (from < to)
                std::memcpy(out + from * 4, pixels + (from - x) * 4, std::size_t(to - from) * 4);
        }
    }
}

// Two rows at a time: their bytes interleaved, then one pmaddubsw against the two weights
// packed into a 16-bit lane (pixels unsigned, weights signed: a bicubic lobe is negative).
template <int Pairs>
void blendRows(const std::uint8_t *const *__restrict rows, const std::int16_t *weights, int width,
               std::uint8_t *__restrict out)
{
    short pair[Pairs];
    for (int p = 0; p < Pairs; ++p)
        pair[p] = short(std::uint16_t((weights[2 * p] & 0xff) | ((weights[2 * p + 1] & 0xff) << 8)));
    const int end = (width + 15) & ~15;
    int x = 0;
#if defined(__AVX2__)
    __m256i wide[Pairs];
    for (int p = 0; p < Pairs; ++p)
        wide[p] = _mm256_set1_epi16(pair[p]);
    const __m256i wideHalf = _mm256_set1_epi16(One / 2);
    for (; x + 32 <= end; x += 32) {
        __m256i low = wideHalf, high = wideHalf;
        for (int p = 0; p < Pairs; ++p) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rows[2 * p] + x));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rows[2 * p + 1] + x));
            low = _mm256_adds_epi16(low, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), wide[p]));
            high = _mm256_adds_epi16(high, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), wide[p]));
        }
        // Per lane: low has its bytes 0-7, high 8-15, so the pack puts them back in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x),
                            _mm256_packus_epi16(_mm256_srai_epi16(low, 6), _mm256_srai_epi16(high, 6)));
    }
#endif
    __m128i narrow[Pairs];
    for (int p = 0; p < Pairs; ++p)
        narrow[p] = _mm_set1_epi16(pair[p]);
    const __m128i half = _mm_set1_epi16(One / 2);
    for (; x < end; x += 16) {
        __m128i low = half, high = half;
        for (int p = 0; p < Pairs; ++p) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[2 * p] + x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[2 * p + 1] + x));
            low = _mm_adds_epi16(low, _mm_maddubs_epi16(_mm_unpacklo_epi8(a, b), narrow[p]));
            high = _mm_adds_epi16(high, _mm_maddubs_epi16(_mm_unpackhi_epi8(a, b), narrow[p]));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_packus_epi16(_mm_srai_epi16(low, 6), _mm_srai_epi16(high, 6)));
    }
}

inline void blend(const std::uint8_t *const *rows, const std::int16_t *weights, int taps, int width, std::uint8_t *out)
{
    if (taps == 4)
        blendRows<2>(rows, weights, width, out);
    else
        blendRows<1>(rows, weights, width, out);
}

} // namespace
} // namespace engine::rowkernel
#endif
