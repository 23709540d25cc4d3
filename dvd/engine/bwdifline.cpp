/*
 * Rebuilds a picture's missing lines one row at a time in plain integer arithmetic, and picks the
 * line functions for the CPU at run time. The main and edge lines first build a Column per pixel,
 * which gives the temporal mean and how far the result may stray from it; they then interpolate
 * and clamp to that range. The intra line reads the current picture alone, so it has no such
 * bound. No state is kept between calls.
 */
#include "dvd/engine/bwdifline.h"

#include <algorithm>
#include <cstdlib>

namespace engine::bwdif {
namespace {

// Weston's three-field coefficients in 13-bit fixed point: the low band of the current field,
// the high band of the other two, and the spatial-only taps (matched to the others' sharpness).
constexpr int LowBand0 = 4309, LowBand1 = 213;
// The taps cancel on a flat area (2 * 5570 - 4 * 3801 + 4 * 1016 = 0), so this band adds only
// vertical detail.
constexpr int HighBand0 = 5570, HighBand1 = 3801, HighBand2 = 1016;
// Like the low-band pair, these give unit gain: 2 * (5077 - 981) = 8192, which is 1 after the
// shift by 13.
constexpr int Spatial0 = 5077, Spatial1 = 981;

int clipByte(int v) { return std::clamp(v, 0, 255); }

// What the main and edge lines share: the temporal difference that bounds the result, and the
// spatial check that widens the bound where the field's own lines disagree with it.
struct Column {
    int c, e, d;  // the line above, the one below, the temporal mean of the same line
    int diff;     // 0: nothing moves here, d is the answer
    int tdiff0;   // |prev2 - next2| on the missing line

    Column(const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next, const std::uint8_t *prev2,
           const std::uint8_t *next2, std::ptrdiff_t below, std::ptrdiff_t above)
        : c(cur[above]), e(cur[below]), d((prev2[0] + next2[0]) >> 1), tdiff0(std::abs(prev2[0] - next2[0]))
    {
        const int tdiff1 = (std::abs(prev[above] - c) + std::abs(prev[below] - e)) >> 1;
        const int tdiff2 = (std::abs(next[above] - c) + std::abs(next[below] - e)) >> 1;
        // Halving lets a one-level change count as still: 100 and 101 give tdiff0 1 but a term of
        // 0.
        diff = std::max({tdiff0 >> 1, tdiff1, tdiff2});
    }

    // Can only raise diff, when d and the lines two away lie on the same side of both c and e.
    // With c = e = 100, d = 120 and 130 two lines away, least is 20, so the bound reaches back to
    // 100.
    void spatialCheck(const std::uint8_t *prev2, const std::uint8_t *next2, std::ptrdiff_t stride)
    {
        const int b = ((prev2[-2 * stride] + next2[-2 * stride]) >> 1) - c;
        const int f = ((prev2[2 * stride] + next2[2 * stride]) >> 1) - e;
        const int dc = d - c, de = d - e;
        const int most = std::max({de, dc, std::min(b, f)});
        const int least = std::min({de, dc, std::max(b, f)});
        diff = std::max({diff, least, -most});
    }

    std::uint8_t bounded(int interpolated) const
    {
        if (interpolated > d + diff)
            interpolated = d + diff;
        else if (interpolated < d - diff)
            interpolated = d - diff;
        // The bound itself can leave the byte range: d = 10 with diff = 30 admits -20.
        return std::uint8_t(clipByte(interpolated));
    }
};

} // namespace

void mainLineScalar(std::uint8_t *dst, const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next,
                    int width, std::ptrdiff_t stride, bool parity)
{
    // Either way these are the two pictures nearest in time that hold the missing line's field;
    // cur is one of them.
    const std::uint8_t *prev2 = parity ? prev : cur;
    const std::uint8_t *next2 = parity ? cur : next;
    const std::ptrdiff_t s = stride;
    for (int x = 0; x < width; ++x) {
        Column col(prev + x, cur + x, next + x, prev2 + x, next2 + x, s, -s);
        // Tested before the spatial check, which could otherwise widen a zero bound.
        if (col.diff == 0) {
            dst[x] = std::uint8_t(col.d);
            continue;
        }
        col.spatialCheck(prev2 + x, next2 + x, s);
        const std::uint8_t *p2 = prev2 + x, *n2 = next2 + x, *cu = cur + x;
        int interpolated;
        if (std::abs(col.c - col.e) > col.tdiff0) {
            const int high = HighBand0 * (p2[0] + n2[0])
                             - HighBand1 * (p2[-2 * s] + n2[-2 * s] + p2[2 * s] + n2[2 * s])
                             + HighBand2 * (p2[-4 * s] + n2[-4 * s] + p2[4 * s] + n2[4 * s]);
            // The high-band sum carries two more fraction bits than the low band, hence its own
            // shift first.
            interpolated = ((high >> 2) + LowBand0 * (col.c + col.e) - LowBand1 * (cu[-3 * s] + cu[3 * s])) >> 13;
        } else {
            interpolated = (Spatial0 * (col.c + col.e) - Spatial1 * (cu[-3 * s] + cu[3 * s])) >> 13;
        }
        dst[x] = col.bounded(interpolated);
    }
}

void edgeLineScalar(std::uint8_t *dst, const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next, int width,
              std::ptrdiff_t below, std::ptrdiff_t above, std::ptrdiff_t stride, bool parity, bool spatial)
{
    const std::uint8_t *prev2 = parity ? prev : cur;
    const std::uint8_t *next2 = parity ? cur : next;
    for (int x = 0; x < width; ++x) {
        Column col(prev + x, cur + x, next + x, prev2 + x, next2 + x, below, above);
        if (col.diff == 0) {
            dst[x] = std::uint8_t(col.d);
            continue;
        }
        // Without the check, nothing two lines away is read, so those lines need not exist.
        if (spatial)
            col.spatialCheck(prev2 + x, next2 + x, stride);
        dst[x] = col.bounded((col.c + col.e) >> 1);
    }
}

void intraLine(std::uint8_t *dst, const std::uint8_t *cur, int width, std::ptrdiff_t below, std::ptrdiff_t above,
               std::ptrdiff_t below3, std::ptrdiff_t above3)
{
    for (int x = 0; x < width; ++x) {
        const std::uint8_t *cu = cur + x;
        // The negative taps overshoot at hard edges: near lines of 255 and far lines of 0 give
        // 316, clipped to 255.
        dst[x] = std::uint8_t(clipByte((Spatial0 * (cu[above] + cu[below]) - Spatial1 * (cu[above3] + cu[below3])) >> 13));
    }
}

bool hasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

bool hasAvx512()
{
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}

MainLine mainLine(Kernel kernel)
{
#if defined(CORDALUNE_BWDIF_SIMD)
    // A kernel the CPU lacks falls through to the next test, so asking for Avx512 may yield AVX2
    // or scalar; asking for Avx2 never yields the wider one.
    if ((kernel == Kernel::Widest || kernel == Kernel::Avx512) && hasAvx512())
        return mainLineAvx512;
    if (kernel != Kernel::Scalar && hasAvx2())
        return mainLineAvx2;
#endif
    (void)kernel;
    return mainLineScalar;
}

EdgeLine edgeLine(Kernel kernel)
{
#if defined(CORDALUNE_BWDIF_SIMD)
    if ((kernel == Kernel::Widest || kernel == Kernel::Avx512) && hasAvx512())
        return edgeLineAvx512;
    if (kernel != Kernel::Scalar && hasAvx2())
        return edgeLineAvx2;
#endif
    (void)kernel;
    return edgeLineScalar;
}

} // namespace engine::bwdif
