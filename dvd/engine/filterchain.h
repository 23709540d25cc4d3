#pragma once
// The engine's filter graphs (the deinterlacer, the sound's speed) are each one chain between a
// buffer source and a buffer sink; this builds that shape once.

#include <cstdint>

extern "C" {
#include <libavfilter/avfilter.h>
}

namespace engine {

// Creates `sourceFilter` (with `sourceArgs`) and `sinkFilter` in `graph`, links `chain` (filter
// graph syntax) between them and configures the graph. FFmpeg's error code, >= 0 on success;
// `source` and `sink` then point into the graph.
int linkFilterChain(AVFilterGraph *graph, const char *sourceFilter, const char *sourceArgs, const char *sinkFilter,
                    const char *chain, AVFilterContext **source, AVFilterContext **sink);

} // namespace engine
