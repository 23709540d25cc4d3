#pragma once
// YuvToRgbScaler: a 4:2:0 picture scaled to another size and converted to RGB32 in one pass,
// row by row, straight into the caller's buffer (the window's, when painting). Each output row
// takes its source rows (blended into a row buffer, two rows a step with pmaddubsw, when the
// vertical filter needs more than one), then eight pixels at a time gathers the taps of luma
// and of both chroma planes with byte shuffles (sixteen at a time with AVX2, 32 with
// AVX-512BW), filters them with 6-bit weights and converts them (ITU-R BT.601, video range in,
// full range out, as libswscale by default). Chroma is filtered at the output's full
// resolution, so no output pixel repeats its neighbour's colour.
//
// The tables depend only on the two sizes and the filter: configure() makes them once, and
// every picture of that shape reuses them. It declines (false) what its gathers cannot cover:
// a CPU without SSSE3, a plane narrower than 16 pixels, or a reduction of more than about
// half horizontally; callers then use libswscale.
//
// Threads: one owner thread; convert() only reads the tables.

#include "dvd/engine/avptr.h"
#include "dvd/engine/yuvtorgbrow.h"

#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>
#include <vector>

namespace engine {

class YuvToRgbScaler {
public:
    enum class Filter {
        Bilinear, // two taps: what libswscale's fast bilinear does
        Bicubic,  // four taps (Catmull-Rom): sharper on enlargement
    };

    // Which of the row's instruction sets converts: the widest the CPU has (AVX-512BW, AVX2 or
    // SSSE3), or a narrower one than it has, so that each can be checked on one machine.
    enum class Kernel { Widest, Avx512, Avx2, Ssse3 };

    // Ready for 4:2:0 pictures of `source` size shown at `target` size; false when declined
    // (see above) or either size is empty.
    bool configure(QSize source, QSize target, Filter filter, Kernel kernel = Kernel::Widest);
    bool configured() const { return !m_target.isEmpty(); }
    QSize source() const { return m_source; }
    QSize target() const { return m_target; }
    Filter filter() const { return m_filter; }

    // Converts `part` of the target picture (target coordinates, inside it); its top left pixel
    // goes to `partOrigin`, rows `stride` bytes apart. Writes only the part's own pixels. False
    // (nothing written) when `picture` is not 8-bit 4:2:0 of the configured source size, or its
    // rows have no room for 16-byte reads.
    bool convert(const AVFrame &picture, QRect part, std::uint8_t *partOrigin, int stride);

    // Whether this CPU runs the conversion at all (SSSE3).
    static bool available();

private:
    // For one plane across, while configuring: per block of eight output pixels, where its 16
    // source bytes start, and per pair of taps the shuffle that gathers them and their weights.
    // Both planes' are then laid out together for the row (rowkernel::Span).
    struct Across {
        int pairs = 1;
        std::vector<std::int32_t> start; // per block (an even number of them)
        // Per two blocks, per pair: the first block's 16 bytes, then the second's, so that a
        // 32-byte read serves both at once.
        std::vector<std::array<std::int8_t, 16>> shuffles;
        std::vector<std::array<std::int8_t, 16>> weights; // the same layout
        std::size_t slot(int block, int pair) const { return (std::size_t(block >> 1) * pairs + pair) * 2 + (block & 1); }
    };
    // For one plane down: per output row its first source row and the weights of its taps
    // (rows beyond the plane repeat the edge row).
    struct Down {
        int taps = 2;
        std::vector<std::int32_t> rows;    // per output row, per tap: the source row
        std::vector<std::int16_t> weights; // the same layout; they sum to 64
    };

    // Output sample i of a plane sits at its source position (i + 0.5) * scale + offset.
    static bool makeAcross(int sourceWidth, int targetWidth, double scale, double offset, Filter filter, Across &across);
    static void makeDown(int sourceHeight, int targetHeight, double scale, double offset, Filter filter, Down &down);
    template <int Pairs>
    static void layOut(const Across &luma, const Across &chroma, std::vector<rowkernel::Span<Pairs>> &spans);
    // The source row for output row `y` of a plane: the plane's own row when one tap has all
    // the weight, else the taps blended into `buffer`.
    const std::uint8_t *rowFor(const AVFrame &picture, int plane, const Down &down, int y, int width,
                               std::vector<std::uint8_t> &buffer) const;

    QSize m_source, m_target;
    Filter m_filter = Filter::Bilinear;
    Kernel m_kernel = Kernel::Ssse3; // the one chosen (never Widest)
    std::vector<rowkernel::Span<1>> m_bilinearSpans; // across, for the filter configured
    std::vector<rowkernel::Span<2>> m_bicubicSpans;
    Down m_lumaDown, m_chromaDown;
    std::vector<std::uint8_t> m_lumaRow, m_uRow, m_vRow; // blended rows, 16 bytes to spare
};

} // namespace engine
