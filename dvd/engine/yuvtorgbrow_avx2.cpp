// YuvToRgbScaler's row for CPUs with AVX2 (this file is compiled with -mavx2).
#define CORDALUNE_ROW_KERNEL 1
#include "dvd/engine/yuvtorgbrow.h"

namespace engine::rowkernel {

void rowAvx2Bilinear(const std::uint8_t *y, const std::uint8_t *u, const std::uint8_t *v, const std::int32_t *ls,
                 const Table *lsh, const Table *lw, const std::int32_t *cs, const Table *csh, const Table *cw,
                 int first, int last, int left, int right, std::uint8_t *out)
{
    convertRow<Avx, 1, 2>(y, u, v, ls, lsh, lw, cs, csh, cw, first & ~1, last, left, right, out);
}

void rowAvx2Bicubic(const std::uint8_t *y, const std::uint8_t *u, const std::uint8_t *v, const std::int32_t *ls,
                const Table *lsh, const Table *lw, const std::int32_t *cs, const Table *csh, const Table *cw,
                int first, int last, int left, int right, std::uint8_t *out)
{
    convertRow<Avx, 2, 2>(y, u, v, ls, lsh, lw, cs, csh, cw, first & ~1, last, left, right, out);
}

} // namespace engine::rowkernel
