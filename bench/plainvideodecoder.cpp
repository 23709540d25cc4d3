/*
 * Pulls packets off the engine's queue on a worker thread, has the parser cut them into whole
 * pictures and feeds those to the codec, reporting each decoded frame through a callback. The loop
 * ends when the queue yields nothing more, and stop() waits for that. Once start() has run, only
 * the worker touches codec, parser and serial, so they need no lock.
 */
#include "bench/plainvideodecoder.h"

#include "dvd/dvderror.h"

#include <cstdio>

namespace bench {

PlainVideoDecoder::PlainVideoDecoder(engine::PacketQueue &input, Callbacks callbacks)
    : m_input(input), m_callbacks(std::move(callbacks))
{
    reset();
}

PlainVideoDecoder::~PlainVideoDecoder() { stop(); }

void PlainVideoDecoder::start() { m_thread = std::thread([this] { run(); }); }

void PlainVideoDecoder::stop()
{
    // Not joinable before start() or after an earlier stop(), so the destructor may follow an
    // explicit stop().
    if (m_thread.joinable())
        m_thread.join();
}

void PlainVideoDecoder::reset()
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    if (!codec)
        throw DvdError("No MPEG-2 video decoder in this FFmpeg build");
    m_codec.reset(avcodec_alloc_context3(codec));
    if (!m_codec)
        throw DvdError("Out of memory for the video decoder");
    m_codec->pkt_timebase = AVRational{1, 90000};
    m_codec->thread_count = 1;
    if (avcodec_open2(m_codec.get(), codec, nullptr) < 0)
        throw DvdError("Cannot open the video decoder");
    m_parser.reset(av_parser_init(AV_CODEC_ID_MPEG2VIDEO));
}

void PlainVideoDecoder::run()
{
    // reset() can throw in here, and an exception leaving the thread's function would terminate
    // the process.
    try {
        for (;;) {
            std::optional<engine::QueuedPacket> packet = m_input.pop();
            if (!packet)
                break;
            // Packets from before the latest flush are dropped: with a flush serial of 3, serial 2
            // is skipped and 3 decoded.
            if (packet->serial < m_input.flushSerial())
                continue;
            handle(*packet);
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "cordalune-bench: video decoding stopped: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "cordalune-bench: video decoding stopped\n");
    }
}

void PlainVideoDecoder::handle(const engine::QueuedPacket &packet)
{
    // A new serial gets a fresh codec and parser, so no half-parsed data or reference picture
    // crosses over.
    if (packet.serial != m_serial) {
        reset();
        m_serial = packet.serial;
    }
    if (packet.type == engine::QueuedPacket::Type::Drain) {
        std::uint8_t *out = nullptr;
        int outSize = 0;
        // The parser holds the last picture until it sees the next one begin; empty input makes it
        // give that up.
        av_parser_parse2(m_parser.get(), m_codec.get(), &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (outSize > 0) {
            m_packet->data = out;
            m_packet->size = outSize;
            m_packet->pts = m_parser->pts;
            m_packet->dts = m_parser->dts;
            m_codec->reordered_opaque = m_parser->pos;
            decode(m_packet.get());
        }
        decode(nullptr);
        // After the null packet the codec takes no more input, so a new one is opened.
        reset();
        if (m_callbacks.drained)
            m_callbacks.drained();
        return;
    }
    const std::uint8_t *data = packet.data.data();
    int size = int(packet.data.size());
    const std::int64_t pts = packet.pts ? packet.pts->count() : AV_NOPTS_VALUE;
    const std::int64_t dts = packet.dts ? packet.dts->count() : AV_NOPTS_VALUE;
    bool first = true;
    while (size > 0) {
        std::uint8_t *out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(m_parser.get(), m_codec.get(), &out, &outSize, data, size,
                                          first ? pts : AV_NOPTS_VALUE, first ? dts : AV_NOPTS_VALUE, packet.stamp);
        // Only the first piece carries the packet's times, so later pictures in it do not inherit
        // them.
        first = false;
        if (used < 0)
            break;
        data += used;
        size -= used;
        if (outSize > 0) {
            m_packet->data = out;
            m_packet->size = outSize;
            m_packet->pts = m_parser->pts;
            m_packet->dts = m_parser->dts;
            m_codec->reordered_opaque = m_parser->pos;
            decode(m_packet.get());
        }
    }
}

void PlainVideoDecoder::decode(AVPacket *packet)
{
    // Taking every ready frame after each send makes room for the next packet; a send may yield
    // none while pictures are reordered.
    avcodec_send_packet(m_codec.get(), packet);
    while (avcodec_receive_frame(m_codec.get(), m_frame.get()) >= 0) {
        if (m_callbacks.picture)
            m_callbacks.picture(m_frame->reordered_opaque, m_frame->width, m_frame->height);
        av_frame_unref(m_frame.get());
    }
}

} // namespace bench
