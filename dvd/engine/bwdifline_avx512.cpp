// bwdif's main and edge lines for CPUs with AVX-512BW (this file is compiled with -mavx512f -mavx512bw).
#include "dvd/engine/bwdiflinesimd.h"

namespace engine::bwdif {

void mainLineAvx512(std::uint8_t *dst, const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next,
                    int width, std::ptrdiff_t stride, bool parity)
{
    simd::mainLine(dst, prev, cur, next, width, stride, parity);
}

void edgeLineAvx512(std::uint8_t *dst, const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next, int width,
                    std::ptrdiff_t below, std::ptrdiff_t above, std::ptrdiff_t stride, bool parity, bool spatial)
{
    simd::edgeLine(dst, prev, cur, next, width, below, above, stride, parity, spatial);
}

} // namespace engine::bwdif
