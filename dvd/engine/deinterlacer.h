#pragma once
// Deinterlacer: turns interlaced pictures into progressive ones and passes progressive pictures
// through, with bwdif: our own (BwdifFilter) where the CPU has AVX2 and the picture is 8-bit
// planar, else libavfilter's (a graph buffer -> bwdif -> buffersink, with its SSSE3 line; the
// two give the same pixels). At Rate::Field an interlaced picture gives two, one per field (the
// motion of video shot for television); film (progressive or soft-telecined pictures) stays at
// its own rate either way. bwdif keeps one
// picture back; finish() lets it go (before a still). Rebuilt when the picture format changes.
// Owned and used by the video decoder thread only. The program always plays a picture per field
// with bwdif; the benchmarks ask for the others (cordalune-bench --deinterlace, --deinterlacer).

#include "dvd/engine/avptr.h"
#include "dvd/engine/bwdiffilter.h"

#include <functional>
#include <optional>

namespace engine {

class Deinterlacer {
public:
    using Output = std::function<void(AVFrame *)>;
    enum class Rate { Frame, Field };
    // yadif (the same options) only for measuring against players that have no bwdif;
    // LibavfilterBwdif, libavfilter's bwdif always, for measuring and checking ours.
    enum class Filter { Bwdif, Yadif, LibavfilterBwdif };

    struct Settings {
        // A picture per field is the motion interlaced video was shot with; the window job
        // measured that at 0.78 x the CPU of mpv showing one picture per frame (bench/README.md).
        Rate rate = Rate::Field;
        Filter filter = Filter::Bwdif;
    };

    Deinterlacer() : Deinterlacer(Settings()) {}
    explicit Deinterlacer(Settings settings) : m_settings(settings) {}

    // Sends `frame` through; `out` receives every picture that comes out (maybe none).
    void process(AVFrame *frame, const Output &out);
    // Ends the stream: the held picture comes out; the next process() starts afresh.
    void finish(const Output &out);
    void reset();

private:
    bool configure(const AVFrame *frame);
    void drain(const Output &out);

    const Settings m_settings;
    std::optional<BwdifFilter> m_own; // in use instead of the graph
    AvFilterGraphPtr m_graph;
    AVFilterContext *m_source = nullptr; // owned by m_graph
    AVFilterContext *m_sink = nullptr;   // owned by m_graph
    int m_width = 0, m_height = 0, m_format = -1;
    bool m_failed = false; // the graph could not be built: pictures pass through unchanged
    AvFramePtr m_filtered{av_frame_alloc()};
};

} // namespace engine
