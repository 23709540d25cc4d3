// YuvToRgbScaler's row for CPUs with AVX-512BW (this file is compiled with -mavx512bw).
#define CORDALUNE_ROW_KERNEL 1
#include "dvd/engine/yuvtorgbrow.h"

namespace engine::rowkernel {

CORDALUNE_ROW(rowAvx512Bilinear, 1)
{
    convertRow<Avx512, 1, 4>(yRow, uRow, vRow, spans, first & ~3, last, left, right, out);
}

CORDALUNE_ROW(rowAvx512Bicubic, 2)
{
    convertRow<Avx512, 2, 4>(yRow, uRow, vRow, spans, first & ~3, last, left, right, out);
}

} // namespace engine::rowkernel
