// YuvToRgbScaler's row for CPUs with AVX2 (this file is compiled with -mavx2).
#define CORDALUNE_ROW_KERNEL 1
#include "dvd/engine/yuvtorgbrow.h"

namespace engine::rowkernel {

CORDALUNE_ROW(rowAvx2Bilinear, 1)
{
    convertRow<Avx, 1, 2>(yRow, uRow, vRow, spans, first & ~1, last, left, right, out);
}

CORDALUNE_ROW(rowAvx2Bicubic, 2)
{
    convertRow<Avx, 2, 2>(yRow, uRow, vRow, spans, first & ~1, last, left, right, out);
}

void blendAvx2(const std::uint8_t *const *rows, const std::int16_t *weights, int taps, int width, std::uint8_t *out)
{
    blend(rows, weights, taps, width, out);
}

} // namespace engine::rowkernel
