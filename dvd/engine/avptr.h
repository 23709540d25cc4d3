/*
 * Ties FFmpeg handles to unique_ptr, so that leaving a scope, reset() or a move releases them with
 * the matching FFmpeg call. unique_ptr skips the deleter for a null handle, so an empty owner
 * costs nothing.
 */
#pragma once
// One owner type per FFmpeg handle. No av_*_free outside these deleters.

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QString>

namespace engine {

// av_frame_free wants the pointer's address so that it can null it; here it nulls only the
// deleter's own parameter.
struct AvFrameDeleter {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct AvPacketDeleter {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct AvCodecContextDeleter {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
// av_parser_close takes the pointer itself, unlike the calls that take its address.
struct AvParserDeleter {
    void operator()(AVCodecParserContext *parser) const { av_parser_close(parser); }
};
struct SwsContextDeleter {
    void operator()(SwsContext *context) const { sws_freeContext(context); }
};
struct SwrContextDeleter {
    void operator()(SwrContext *context) const { swr_free(&context); }
};
// The graph's filter contexts go with it, so raw AVFilterContext pointers into it must not outlive
// this owner.
struct AvFilterGraphDeleter {
    void operator()(AVFilterGraph *graph) const { avfilter_graph_free(&graph); }
};
// The pool goes once its last buffer is given back.
struct AvBufferPoolDeleter {
    void operator()(AVBufferPool *pool) const { av_buffer_pool_uninit(&pool); }
};

using AvFramePtr = std::unique_ptr<AVFrame, AvFrameDeleter>;
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketDeleter>;
using AvCodecContextPtr = std::unique_ptr<AVCodecContext, AvCodecContextDeleter>;
using AvParserPtr = std::unique_ptr<AVCodecParserContext, AvParserDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;
using AvFilterGraphPtr = std::unique_ptr<AVFilterGraph, AvFilterGraphDeleter>;
using AvBufferPoolPtr = std::unique_ptr<AVBufferPool, AvBufferPoolDeleter>;

// FFmpeg's own text for an error code.
inline QString avErrorText(int code)
{
    // av_strerror writes a generic text even for a code it does not know, so the result needs no
    // check.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace engine
