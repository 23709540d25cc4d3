// YuvToRgbScaler's row for CPUs with SSSE3 (this file is compiled with -mssse3).
#define CORDALUNE_ROW_KERNEL 1
#include "dvd/engine/yuvtorgbrow.h"

namespace engine::rowkernel {

CORDALUNE_ROW(rowSsse3Bilinear, 1)
{
    convertRow<Sse, 1, 1>(yRow, uRow, vRow, spans, first, last, left, right, out);
}

CORDALUNE_ROW(rowSsse3Bicubic, 2)
{
    convertRow<Sse, 2, 1>(yRow, uRow, vRow, spans, first, last, left, right, out);
}

void blendSsse3(const std::uint8_t *const *rows, const std::int16_t *weights, int taps, int width, std::uint8_t *out)
{
    blend(rows, weights, taps, width, out);
}

} // namespace engine::rowkernel
