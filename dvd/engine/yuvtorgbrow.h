#pragma once
// The inner loop of YuvToRgbScaler: one output row, eight pixels a step (SSSE3) or sixteen
// (AVX2, two blocks of eight side by side, one per 128-bit lane: its byte shuffles stay inside
// a lane, which is what the gathers need). Included by the files compiled for each instruction
// set (yuvtorgbrow_ssse3.cpp, yuvtorgbrow_avx2.cpp), so each gets the code for its own; the
// scaler picks one at run time.

#include <array>
#include <cstddef>
#include <cstdint>

namespace engine::rowkernel {

constexpr int One = 64; // the weights' unit: 6 bits, so that a byte times a weight sums in 16 bits
constexpr int Block = 8; // output pixels per block

using Table = std::array<std::int8_t, 16>;

// out + x * 4 receives pixels [left, right) of the row; blocks first..last are computed.
using Row = void (*)(const std::uint8_t *yRow, const std::uint8_t *uRow, const std::uint8_t *vRow,
                     const std::int32_t *lumaStart, const Table *lumaShuffles, const Table *lumaWeights,
                     const std::int32_t *chromaStart, const Table *chromaShuffles, const Table *chromaWeights,
                     int first, int last, int left, int right, std::uint8_t *out);

void rowSsse3Bilinear(const std::uint8_t *, const std::uint8_t *, const std::uint8_t *, const std::int32_t *,
                      const Table *, const Table *, const std::int32_t *, const Table *, const Table *, int, int, int,
                      int, std::uint8_t *);
void rowSsse3Bicubic(const std::uint8_t *, const std::uint8_t *, const std::uint8_t *, const std::int32_t *,
                     const Table *, const Table *, const std::int32_t *, const Table *, const Table *, int, int, int,
                     int, std::uint8_t *);
void rowAvx2Bilinear(const std::uint8_t *, const std::uint8_t *, const std::uint8_t *, const std::int32_t *,
                     const Table *, const Table *, const std::int32_t *, const Table *, const Table *, int, int, int,
                     int, std::uint8_t *);
void rowAvx2Bicubic(const std::uint8_t *, const std::uint8_t *, const std::uint8_t *, const std::int32_t *,
                    const Table *, const Table *, const std::int32_t *, const Table *, const Table *, int, int, int,
                    int, std::uint8_t *);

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
    static V bytes(const std::uint8_t *row, const std::int32_t *start, int b) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + start[b])); }
    static V table(const Table *tables, std::size_t slot) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(tables[slot].data())); }
    static V shuffle(V a, V b) { return _mm_shuffle_epi8(a, b); }
    static V madd(V a, V b) { return _mm_maddubs_epi16(a, b); }
    static V adds(V a, V b) { return _mm_adds_epi16(a, b); }
    static V subs(V a, V b) { return _mm_subs_epi16(a, b); }
    static V sub(V a, V b) { return _mm_sub_epi16(a, b); }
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
    static V bytes(const std::uint8_t *row, const std::int32_t *start, int b)
    {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row + start[b]))),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + start[b + 1])), 1);
    }
    static V table(const Table *tables, std::size_t slot) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(tables[slot].data())); }
    static V shuffle(V a, V b) { return _mm256_shuffle_epi8(a, b); }
    static V madd(V a, V b) { return _mm256_maddubs_epi16(a, b); }
    static V adds(V a, V b) { return _mm256_adds_epi16(a, b); }
    static V subs(V a, V b) { return _mm256_subs_epi16(a, b); }
    static V sub(V a, V b) { return _mm256_sub_epi16(a, b); }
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

// One row: blocks `first`..`last` (stepping by the blocks a vector holds), pixels [left, right)
// written to out + x * 4. Chroma shares its tables between U and V.
template <typename S, int Pairs, int Step>
void convertRow(const std::uint8_t *__restrict yRow, const std::uint8_t *__restrict uRow,
                       const std::uint8_t *__restrict vRow, const std::int32_t *__restrict lumaStart,
                       const Table *__restrict lumaShuffles, const Table *__restrict lumaWeights,
                       const std::int32_t *__restrict chromaStart, const Table *__restrict chromaShuffles,
                       const Table *__restrict chromaWeights, int first, int last, int left, int right,
                       std::uint8_t *__restrict out)
{
    using V = typename S::V;
    const V top = S::set(255 * One);
    const V black = S::set(16 * One), grey = S::set(128 * One), half = S::set(One / 2), opaque = S::set(255);
    const V ry = S::set(19077), rv = S::set(26149), gu = S::set(6419), gv = S::set(13320), bu = S::set(282);
    for (int b = first; b <= last; b += Step) {
        const std::size_t at = std::size_t(b >> 1) * Pairs * 2 + (Step == 1 ? (b & 1) : 0);
        const V yBytes = S::bytes(yRow, lumaStart, b);
        const V uBytes = S::bytes(uRow, chromaStart, b);
        const V vBytes = S::bytes(vRow, chromaStart, b);
        V y = S::madd(S::shuffle(yBytes, S::table(lumaShuffles, at)), S::table(lumaWeights, at));
        V cs = S::table(chromaShuffles, at), cw = S::table(chromaWeights, at);
        V u = S::madd(S::shuffle(uBytes, cs), cw);
        V v = S::madd(S::shuffle(vBytes, cs), cw);
        if constexpr (Pairs == 2) {
            y = S::adds(y, S::madd(S::shuffle(yBytes, S::table(lumaShuffles, at + 2)), S::table(lumaWeights, at + 2)));
            cs = S::table(chromaShuffles, at + 2);
            cw = S::table(chromaWeights, at + 2);
            u = S::adds(u, S::madd(S::shuffle(uBytes, cs), cw));
            v = S::adds(v, S::madd(S::shuffle(vBytes, cs), cw));
            // A sharper filter overshoots past black and white; the conversion needs 0..255.
            y = S::clamp(y, top);
            u = S::clamp(u, top);
            v = S::clamp(v, top);
        }
        // ITU-R BT.601, video range (luma 16..235, chroma 16..240 about 128) to full range, in
        // Q14 constants through pmulhrsw on doubled operands: every step stays inside 16 bits.
        const V luma = S::mulhrs(S::shl1(S::sub(y, black)), ry);
        const V u2 = S::shl1(S::sub(u, grey)), v2 = S::shl1(S::sub(v, grey));
        const V r = S::shr6(S::adds(S::adds(luma, S::mulhrs(v2, rv)), half));
        const V g = S::shr6(S::adds(S::subs(S::subs(luma, S::mulhrs(u2, gu)), S::mulhrs(v2, gv)), half));
        const V bl = S::shr6(S::adds(S::adds(S::adds(luma, u2), S::mulhrs(u2, bu)), half));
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
            alignas(32) std::uint8_t pixels[Step * Block * 4];
            S::store(pixels, low, high);
            // A block the part's edge cuts: only its own pixels are written.
            const int from = std::max(x, left), to = std::min(x + Step * Block, right);
            if (from < to)
                std::memcpy(out + from * 4, pixels + (from - x) * 4, std::size_t(to - from) * 4);
        }
    }
}

} // namespace
} // namespace engine::rowkernel
#endif
