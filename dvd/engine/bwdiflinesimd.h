#pragma once
// bwdif's main and edge lines in SIMD, written once over a small set of vector operations and included by
// the file compiled for each instruction set (bwdifline_avx2.cpp: sixteen pixels a step,
// bwdifline_avx512.cpp: thirty-two). Pixels in 16-bit lanes; the two filters' sums, which need
// more than 16 bits, in 32-bit lanes by pmaddwd on pairs of sums. The same arithmetic as
// mainLineScalar, step for step.

#include "dvd/engine/bwdifline.h"

#include <immintrin.h>

namespace engine::bwdif::simd {
namespace { // each instruction set's file has its own

#if defined(__AVX512BW__)
struct Ops {
    using V = __m512i;
    using Mask = __mmask32;
    static constexpr int Step = 32;
    static V load(const std::uint8_t *p) { return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p))); }
    static V add(V a, V b) { return _mm512_add_epi16(a, b); }
    static V sub(V a, V b) { return _mm512_sub_epi16(a, b); }
    static V half(V a) { return _mm512_srli_epi16(a, 1); }
    static V abs(V a) { return _mm512_abs_epi16(a); }
    static V max(V a, V b) { return _mm512_max_epi16(a, b); }
    static V min(V a, V b) { return _mm512_min_epi16(a, b); }
    static V zero() { return _mm512_setzero_si512(); }
    static Mask isZero(V a) { return _mm512_cmpeq_epi16_mask(a, zero()); }
    static Mask greater(V a, V b) { return _mm512_cmpgt_epi16_mask(a, b); }
    static V select(Mask m, V no, V yes) { return _mm512_mask_blend_epi16(m, no, yes); }
    static V pairs(int first, int second) { return _mm512_set1_epi32(int((std::uint32_t(std::uint16_t(second)) << 16) | std::uint16_t(first))); }
    static V unpacklo(V a, V b) { return _mm512_unpacklo_epi16(a, b); }
    static V unpackhi(V a, V b) { return _mm512_unpackhi_epi16(a, b); }
    static V madd(V a, V b) { return _mm512_madd_epi16(a, b); }
    static V add32(V a, V b) { return _mm512_add_epi32(a, b); }
    template <int N> static V shift32(V a) { return _mm512_srai_epi32(a, N); }
    static V pack32(V lo, V hi) { return _mm512_packs_epi32(lo, hi); }
    static void storeBytes(std::uint8_t *dst, V a)
    {
        // packus works per 128-bit lane: each lane's eight bytes are in its low half.
        const V bytes = _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), _mm512_packus_epi16(a, a));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), _mm512_castsi512_si256(bytes));
    }
};
#else
struct Ops {
    using V = __m256i;
    using Mask = __m256i;
    static constexpr int Step = 16;
    static V load(const std::uint8_t *p) { return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))); }
    static V add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V half(V a) { return _mm256_srli_epi16(a, 1); }
    static V abs(V a) { return _mm256_abs_epi16(a); }
    static V max(V a, V b) { return _mm256_max_epi16(a, b); }
    static V min(V a, V b) { return _mm256_min_epi16(a, b); }
    static V zero() { return _mm256_setzero_si256(); }
    static Mask isZero(V a) { return _mm256_cmpeq_epi16(a, zero()); }
    static Mask greater(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
    static V select(Mask m, V no, V yes) { return _mm256_blendv_epi8(no, yes, m); }
    static V pairs(int first, int second) { return _mm256_set1_epi32(int((std::uint32_t(std::uint16_t(second)) << 16) | std::uint16_t(first))); }
    static V unpacklo(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V unpackhi(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V madd(V a, V b) { return _mm256_madd_epi16(a, b); }
    static V add32(V a, V b) { return _mm256_add_epi32(a, b); }
    template <int N> static V shift32(V a) { return _mm256_srai_epi32(a, N); }
    static V pack32(V lo, V hi) { return _mm256_packs_epi32(lo, hi); }
    static void storeBytes(std::uint8_t *dst, V a)
    {
        // packus works per 128-bit lane: gather the two lanes' eight bytes into the low half.
        const V bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, a), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm256_castsi256_si128(bytes));
    }
};
#endif

using V = Ops::V;

// a * first + b * second for each pixel's (a, b) in 32 bits (unpack interleaves them within each
// 128-bit lane; pack32 undoes it, so the pixels come back in order).
struct Pairs {
    V low, high;
    Pairs(V a, V b) : low(Ops::unpacklo(a, b)), high(Ops::unpackhi(a, b)) {}
};

// What the main and edge lines share (as Column in bwdifline.cpp): the lines above and below,
// the temporal mean, and the bound the temporal differences set.
struct Column {
    V c, e, d, sum0, tdiff0, diff;
    Ops::Mask still; // nothing moves: d is the answer

    Column(const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next, const std::uint8_t *prev2,
           const std::uint8_t *next2, std::ptrdiff_t below, std::ptrdiff_t above)
    {
        using O = Ops;
        c = O::load(cur + above);
        e = O::load(cur + below);
        const V p20 = O::load(prev2), n20 = O::load(next2);
        sum0 = O::add(p20, n20);
        d = O::half(sum0);
        tdiff0 = O::abs(O::sub(p20, n20));
        const V tdiff1 = O::half(O::add(O::abs(O::sub(O::load(prev + above), c)), O::abs(O::sub(O::load(prev + below), e))));
        const V tdiff2 = O::half(O::add(O::abs(O::sub(O::load(next + above), c)), O::abs(O::sub(O::load(next + below), e))));
        diff = O::max(O::max(O::half(tdiff0), tdiff1), tdiff2);
        still = O::isZero(diff);
    }

    // The spatial check; `above2` and `below2` the sums of the two pictures' lines two away.
    void spatialCheck(V above2, V below2)
    {
        using O = Ops;
        const V b = O::sub(O::half(above2), c);
        const V f = O::sub(O::half(below2), e);
        const V dc = O::sub(d, c), de = O::sub(d, e);
        const V most = O::max(O::max(de, dc), O::min(b, f));
        const V least = O::min(O::min(de, dc), O::max(b, f));
        diff = O::max(O::max(diff, least), O::sub(O::zero(), most));
    }

    void store(std::uint8_t *dst, V value) const
    {
        using O = Ops;
        value = O::min(O::max(value, O::sub(d, diff)), O::add(d, diff));
        O::storeBytes(dst, O::select(still, value, d)); // the byte conversion saturates: the clip to 0..255
    }
};

inline void step(std::uint8_t *dst, const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next,
                 const std::uint8_t *prev2, const std::uint8_t *next2, std::ptrdiff_t s)
{
    using O = Ops;
    Column col(prev, cur, next, prev2, next2, s, -s);
    const V above2 = O::add(O::load(prev2 - 2 * s), O::load(next2 - 2 * s));
    const V below2 = O::add(O::load(prev2 + 2 * s), O::load(next2 + 2 * s));
    col.spatialCheck(above2, below2);

    // Both interpolations; the temporal one where the field's lines differ more than the
    // pictures around it do.
    const V sum2 = O::add(above2, below2);
    const V sum4 = O::add(O::add(O::load(prev2 - 4 * s), O::load(next2 - 4 * s)), O::add(O::load(prev2 + 4 * s), O::load(next2 + 4 * s)));
    const V ce = O::add(col.c, col.e);
    const V far = O::add(O::load(cur - 3 * s), O::load(cur + 3 * s));
    const Pairs near(ce, far), band(col.sum0, sum2), outer(sum4, O::zero());
    const V spatial0 = O::pairs(5077, -981), low0 = O::pairs(4309, -213), high01 = O::pairs(5570, -3801), high2 = O::pairs(1016, 0);
    const auto temporalHalf = [&](V bandPair, V outerPair, V nearPair) {
        const V high = O::add32(O::madd(bandPair, high01), O::madd(outerPair, high2));
        return O::shift32<13>(O::add32(O::shift32<2>(high), O::madd(nearPair, low0)));
    };
    const V temporal = O::pack32(temporalHalf(band.low, outer.low, near.low), temporalHalf(band.high, outer.high, near.high));
    const V spatial = O::pack32(O::shift32<13>(O::madd(near.low, spatial0)), O::shift32<13>(O::madd(near.high, spatial0)));
    col.store(dst, O::select(O::greater(O::abs(O::sub(col.c, col.e)), col.tdiff0), spatial, temporal));
}

inline void edgeStep(std::uint8_t *dst, const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next,
                     const std::uint8_t *prev2, const std::uint8_t *next2, std::ptrdiff_t below, std::ptrdiff_t above,
                     std::ptrdiff_t s, bool spatial)
{
    using O = Ops;
    Column col(prev, cur, next, prev2, next2, below, above);
    if (spatial)
        col.spatialCheck(O::add(O::load(prev2 - 2 * s), O::load(next2 - 2 * s)), O::add(O::load(prev2 + 2 * s), O::load(next2 + 2 * s)));
    col.store(dst, O::half(O::add(col.c, col.e)));
}

// Calls `at(x)` for steps covering [0, width): the last one ends at the row's end (the columns
// it does again come out the same, and nothing past the row is read or written).
template <typename At>
void eachStep(int width, At at)
{
    constexpr int Step = Ops::Step;
    int x = 0;
    for (; x + Step <= width; x += Step)
        at(x);
    if (x < width)
        at(width - Step);
}

inline void mainLine(std::uint8_t *dst, const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next, int width,
                     std::ptrdiff_t stride, bool parity)
{
    if (width < Ops::Step) {
        mainLineScalar(dst, prev, cur, next, width, stride, parity);
        return;
    }
    const std::uint8_t *prev2 = parity ? prev : cur;
    const std::uint8_t *next2 = parity ? cur : next;
    eachStep(width, [&](int x) { step(dst + x, prev + x, cur + x, next + x, prev2 + x, next2 + x, stride); });
}

inline void edgeLine(std::uint8_t *dst, const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next, int width,
                     std::ptrdiff_t below, std::ptrdiff_t above, std::ptrdiff_t stride, bool parity, bool spatial)
{
    if (width < Ops::Step) {
        edgeLineScalar(dst, prev, cur, next, width, below, above, stride, parity, spatial);
        return;
    }
    const std::uint8_t *prev2 = parity ? prev : cur;
    const std::uint8_t *next2 = parity ? cur : next;
    eachStep(width, [&](int x) { edgeStep(dst + x, prev + x, cur + x, next + x, prev2 + x, next2 + x, below, above, stride, spatial); });
}

} // namespace
} // namespace engine::bwdif::simd
