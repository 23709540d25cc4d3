/*
 * Builds the graph in one pass: `rc` carries the first failure past the remaining steps to a
 * shared cleanup, and the caller keeps the graph.
 */
#include "dvd/engine/filterchain.h"

#include <cerrno>

extern "C" {
#include <libavutil/avutil.h>
}

namespace engine {

int linkFilterChain(AVFilterGraph *graph, const char *sourceFilter, const char *sourceArgs, const char *sinkFilter,
                    const char *chain, AVFilterContext **source, AVFilterContext **sink)
{
    int rc = avfilter_graph_create_filter(source, avfilter_get_by_name(sourceFilter), "in", sourceArgs, nullptr, graph);
    if (rc >= 0)
        rc = avfilter_graph_create_filter(sink, avfilter_get_by_name(sinkFilter), "out", nullptr, nullptr, graph);
    // Named from outside the chain: the source's output feeds the chain's open input, so `outputs`
    // carries "in" and `inputs` "out".
    AVFilterInOut *outputs = avfilter_inout_alloc();
    AVFilterInOut *inputs = avfilter_inout_alloc();
    if (rc >= 0 && outputs && inputs) {
        outputs->name = av_strdup("in");
        outputs->filter_ctx = *source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = *sink;
        rc = avfilter_graph_parse_ptr(graph, chain, &inputs, &outputs, nullptr);
        if (rc >= 0)
            rc = avfilter_graph_config(graph, nullptr);
    } else if (rc >= 0) {
        rc = AVERROR(ENOMEM);
    }
    // Reached on failure too: parsing may leave unlinked ends here, and a null list is accepted.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    return rc;
}

} // namespace engine
