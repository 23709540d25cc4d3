// bwdif's main line for CPUs with AVX2 (this file is compiled with -mavx2).
#include "dvd/engine/bwdiflinesimd.h"

namespace engine::bwdif {

void mainLineAvx2(std::uint8_t *dst, const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next,
                  int width, std::ptrdiff_t stride, bool parity)
{
    simd::mainLine(dst, prev, cur, next, width, stride, parity);
}

} // namespace engine::bwdif
