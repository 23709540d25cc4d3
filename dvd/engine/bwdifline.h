#pragma once
// The three kinds of line bwdif makes for 8-bit planes, each pixel from the same column of the
// lines around it in the previous, current and next pictures (nothing across the row, so a row
// can be cut anywhere). `stride` is the plane's line step in bytes (the three pictures share it);
// `parity` says which of the two neighbouring pictures holds the same field as the missing line
// (true: the previous one).
//   main line: four or more lines from the plane's top and bottom: the temporal and spatial
//     interpolation of Weston's three-field filter, limited by the spatial check;
//   edge line: near the top or bottom, where the taps two and four lines away are not all
//     there: the mean of the lines above and below, limited (the check only where `spatial`);
//   intra line: the first picture of a run, which has nothing before it: spatial only.
// Written to give exactly what FFmpeg's C filter gives on every pixel (the tests compare them);
// the main and edge lines have AVX2 and AVX-512BW versions (bwdiflinesimd.h), chosen at run time.

#include <cstddef>
#include <cstdint>

namespace engine::bwdif {

using MainLine = void (*)(std::uint8_t *dst, const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next,
                          int width, std::ptrdiff_t stride, bool parity);

void mainLineScalar(std::uint8_t *dst, const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next,
                    int width, std::ptrdiff_t stride, bool parity);
// These read and write only the row's `width` bytes (a short row goes to the scalar line).
void mainLineAvx2(std::uint8_t *dst, const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next,
                  int width, std::ptrdiff_t stride, bool parity);
void mainLineAvx512(std::uint8_t *dst, const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next,
                    int width, std::ptrdiff_t stride, bool parity);

// `below` and `above`: where the lines next to the missing one are, in bytes (at the plane's
// first or last line, the one that is there stands for both).
using EdgeLine = void (*)(std::uint8_t *dst, const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next,
                          int width, std::ptrdiff_t below, std::ptrdiff_t above, std::ptrdiff_t stride, bool parity,
                          bool spatial);
void edgeLineScalar(std::uint8_t *dst, const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next, int width,
                    std::ptrdiff_t below, std::ptrdiff_t above, std::ptrdiff_t stride, bool parity, bool spatial);
void edgeLineAvx2(std::uint8_t *dst, const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next, int width,
                  std::ptrdiff_t below, std::ptrdiff_t above, std::ptrdiff_t stride, bool parity, bool spatial);
void edgeLineAvx512(std::uint8_t *dst, const std::uint8_t *prev, const std::uint8_t *cur, const std::uint8_t *next, int width,
                    std::ptrdiff_t below, std::ptrdiff_t above, std::ptrdiff_t stride, bool parity, bool spatial);
// `below3`, `above3`: the lines three away, or what stands for them near the plane's ends.
void intraLine(std::uint8_t *dst, const std::uint8_t *cur, int width, std::ptrdiff_t below, std::ptrdiff_t above,
               std::ptrdiff_t below3, std::ptrdiff_t above3);

enum class Kernel { Scalar, Avx2, Avx512, Widest };
// The main line for `kernel` where this CPU has it, else the next narrower one (Widest: the
// widest it has).
MainLine mainLine(Kernel kernel);
EdgeLine edgeLine(Kernel kernel);
bool hasAvx2();
bool hasAvx512();

} // namespace engine::bwdif
