// YuvToRgbScaler's row for CPUs with SSSE3 (this file is compiled with -mssse3).
#define CORDALUNE_ROW_KERNEL 1
#include "dvd/engine/yuvtorgbrow.h"

namespace engine::rowkernel {

void rowSsse3Bilinear(const std::uint8_t *y, const std::uint8_t *u, const std::uint8_t *v, const std::int32_t *ls,
                  const Table *lsh, const Table *lw, const std::int32_t *cs, const Table *csh, const Table *cw,
                  int first, int last, int left, int right, std::uint8_t *out)
{
    convertRow<Sse, 1, 1>(y, u, v, ls, lsh, lw, cs, csh, cw, first, last, left, right, out);
}

void rowSsse3Bicubic(const std::uint8_t *y, const std::uint8_t *u, const std::uint8_t *v, const std::int32_t *ls,
                 const Table *lsh, const Table *lw, const std::int32_t *cs, const Table *csh, const Table *cw,
                 int first, int last, int left, int right, std::uint8_t *out)
{
    convertRow<Sse, 2, 1>(y, u, v, ls, lsh, lw, cs, csh, cw, first, last, left, right, out);
}

} // namespace engine::rowkernel
