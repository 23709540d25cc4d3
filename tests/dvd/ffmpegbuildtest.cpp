// The FFmpeg the engine is linked with carries everything a DVD can ask of it. The player's own
// build of FFmpeg names its decoders, parsers and filters one by one, so a format left out there
// would only show as silence or a black picture on the discs that use it.

#include "dvd/engine/audiodecoder.h"
#include "dvd/engine/avptr.h"
#include "dvd/engine/deinterlacer.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
}

using engine::EsKind;

namespace {

struct Format {
    const char *name;
    AVCodecID codec;
    bool parsed;  // cut into frames by a parser before decoding
};

std::string describe(const Format &format)
{
    const AVCodec *codec = avcodec_find_decoder(format.codec);
    if (!codec)
        return "no decoder";
    engine::AvCodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_open2(context.get(), codec, nullptr) < 0)
        return "the decoder does not open";
    if (format.parsed) {
        engine::AvParserPtr parser(av_parser_init(format.codec));
        if (!parser)
            return "no parser";
    }
    return "ok";
}

} // namespace

TEST(FfmpegBuild, EveryDvdFormatHasADecoderAndItsParser)
{
    const Format formats[] = {
        {"MPEG-2 video", AV_CODEC_ID_MPEG2VIDEO, true},
        {"MPEG-1 video", AV_CODEC_ID_MPEG1VIDEO, true},
        {"AC-3", engine::audioCodecFor(EsKind::Ac3), true},
        {"DTS", engine::audioCodecFor(EsKind::Dts), true},
        {"LPCM", engine::audioCodecFor(EsKind::Lpcm), false},
        {"MPEG audio", engine::audioCodecFor(EsKind::MpegAudio), true},
        {"MPEG-1 layer 1 audio", AV_CODEC_ID_MP1, false},
        {"MPEG-1 layer 3 audio", AV_CODEC_ID_MP3, false},
    };
    for (const Format &format : formats)
        EXPECT_EQ(describe(format), "ok") << format.name;
    EXPECT_EQ(engine::audioCodecFor(EsKind::Subpicture), AV_CODEC_ID_NONE);
}

TEST(FfmpegBuild, TheDeinterlacingGraphsFiltersArePresent)
{
    for (const char *filter : {"buffer", "buffersink", "bwdif", "format", "scale"})
        EXPECT_NE(avfilter_get_by_name(filter), nullptr) << filter;
}

TEST(FfmpegBuild, TheSoundSpeedGraphsFiltersArePresent)
{
    for (const char *filter : {"abuffer", "abuffersink", "atempo", "aformat", "aresample"})
        EXPECT_NE(avfilter_get_by_name(filter), nullptr) << filter;
}
