#include "dvd/engine/videodecoder.h"

#include "dvd/error/dvderror.h"
#include "dvd/engine/enginelog.h"
#include "dvd/engine/threadname.h"

namespace engine {

VideoDecoder::VideoDecoder(PacketQueue &input, VideoFrameQueue &output, const std::atomic<int> &aspect, Output mode,
                           Deinterlacer::Settings deinterlacing)
    : m_input(input), m_output(output), m_aspect(aspect), m_mode(mode), m_deinterlacer(deinterlacing)
{
    resetCodec();
}

VideoDecoder::~VideoDecoder() { stop(); }

void VideoDecoder::start()
{
    m_thread = std::thread([this] { run(); });
    nameThread(m_thread, "video");
}

void VideoDecoder::stop()
{
    if (m_thread.joinable())
        m_thread.join();
}

void VideoDecoder::resetCodec()
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    if (!codec)
        throw DvdError("No MPEG-2 video decoder in this FFmpeg build");
    m_codec.reset(avcodec_alloc_context3(codec));
    if (!m_codec)
        throw DvdError("Out of memory for the video decoder");
    m_codec->pkt_timebase = AVRational{1, 90000};
    m_codec->thread_count = 1;
    const int rc = avcodec_open2(m_codec.get(), codec, nullptr);
    if (rc < 0)
        throw DvdError("Cannot open the video decoder: " + avErrorText(rc).toStdString());
    m_parser.reset(av_parser_init(AV_CODEC_ID_MPEG2VIDEO));
    m_deinterlacer.reset();
    av_frame_unref(m_held.get());
    m_holding = false;
    m_nextPts = AV_NOPTS_VALUE;
}

namespace {

// How far back a picture's time may go within a serial and still be taken for a picture out of
// order rather than a timeline the stream restarts on its own.
constexpr std::int64_t OutOfOrderWindow = 10 * 90000;

} // namespace

void VideoDecoder::run()
{
    try {
        while (m_outputOk) {
            std::optional<QueuedPacket> packet = m_input.pop();
            if (!packet)
                break;
            if (packet->serial < m_input.flushSerial())
                continue;
            handle(*packet);
        }
    } catch (...) {
        reportCurrentFailure(lcVideo(), "Video decoding failed", m_failed);
    }
}

void VideoDecoder::handle(QueuedPacket &packet)
{
    if (packet.serial != m_serial) {
        if (m_timelineFault)
            m_timelineFault();
        resetCodec();
        m_lastPts = AV_NOPTS_VALUE;
        m_serial = packet.serial;
        m_frameStamp = packet.stamp;
    }
    if (packet.type == QueuedPacket::Type::Drain) {
        drain();
        return;
    }
    if (packet.type == QueuedPacket::Type::Reset) {
        // Data is missing before the next packet: what the parser, the decoder and the
        // deinterlacer hold of the broken GOP goes, so that no half picture, nor a reference
        // picture from before the gap, is shown after it.
        resetCodec();
        return;
    }
    m_codec->skip_frame = packet.scan ? AVDISCARD_NONKEY : AVDISCARD_DEFAULT;
    const std::uint8_t *data = packet.data.data();
    int size = int(packet.data.size());
    const std::int64_t pts = packet.pts ? packet.pts->count() : AV_NOPTS_VALUE;
    const std::int64_t dts = packet.dts ? packet.dts->count() : AV_NOPTS_VALUE;
    bool first = true;
    while (size > 0) {
        std::uint8_t *out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(m_parser.get(), m_codec.get(), &out, &outSize, data, size,
                                          first ? pts : AV_NOPTS_VALUE, first ? dts : AV_NOPTS_VALUE, 0);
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
            // The picture just completed began in an earlier packet: the one being parsed when
            // the previous picture completed.
            m_codec->reordered_opaque = m_frameStamp;
            m_frameStamp = packet.stamp;
            decode(m_packet.get());
        }
    }
}

void VideoDecoder::decode(AVPacket *packet)
{
    const int rc = avcodec_send_packet(m_codec.get(), packet);
    if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
        qCDebug(lcVideo) << "video packet rejected:" << avErrorText(rc);
    receiveFrames(false);
}

void VideoDecoder::receiveFrames(bool still)
{
    while (m_outputOk && avcodec_receive_frame(m_codec.get(), m_frame.get()) >= 0) {
        std::int64_t pts = m_frame->best_effort_timestamp;
        const AVRational rate = m_codec->framerate.num > 0 ? m_codec->framerate : AVRational{25, 1};
        const std::int64_t duration = av_rescale_q(2 + m_frame->repeat_pict, AVRational{rate.den, rate.num * 2}, AVRational{1, 90000});
        if (pts == AV_NOPTS_VALUE)
            pts = m_nextPts;
        if (pts == AV_NOPTS_VALUE) {
            // Before the first timestamp after a jump: no place on the timeline yet.
            av_frame_unref(m_frame.get());
            continue;
        }
        if (m_lastPts != AV_NOPTS_VALUE && pts <= m_lastPts && pts > m_lastPts - OutOfOrderWindow) {
            // Within a serial time only grows; a picture that goes back (a reference picture
            // guessed a time after a gap in the data) would be shown out of order.
            av_frame_unref(m_frame.get());
            continue;
        }
        m_lastPts = pts;
        m_nextPts = pts + duration;
        m_frame->pts = pts;
        if (m_mode == Output::DecodeOnly)
            pass(m_frame.get());
        else
            m_deinterlacer.process(m_frame.get(), [&](AVFrame *picture) { emitPicture(picture, false); });
        av_frame_unref(m_frame.get());
    }
    if (still) {
        if (m_mode == Output::DecodeOnly)
            finishHeld();
        else
            m_deinterlacer.finish([&](AVFrame *picture) { emitPicture(picture, true); });
    }
}

void VideoDecoder::pass(AVFrame *frame)
{
    if (m_holding)
        emitPicture(m_held.get(), false);
    av_frame_unref(m_held.get());
    av_frame_move_ref(m_held.get(), frame);
    m_holding = true;
}

void VideoDecoder::finishHeld()
{
    if (!m_holding)
        return;
    emitPicture(m_held.get(), true);
    av_frame_unref(m_held.get());
    m_holding = false;
}

QSize VideoDecoder::displaySize(const AVFrame *frame) const
{
    const int height = frame->height;
    return {m_aspect.load() == 3 ? (height * 16 + 4) / 9 : (height * 4 + 1) / 3, height};
}

void VideoDecoder::drain()
{
    // The parser holds the last picture until it sees the next start code, the decoder holds
    // its last reference picture, the deinterlacer one more: let all of them go.
    std::uint8_t *out = nullptr;
    int outSize = 0;
    av_parser_parse2(m_parser.get(), m_codec.get(), &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (outSize > 0) {
        m_packet->data = out;
        m_packet->size = outSize;
        m_packet->pts = m_parser->pts;
        m_packet->dts = m_parser->dts;
        m_codec->reordered_opaque = m_frameStamp;
        decode(m_packet.get());
    }
    avcodec_send_packet(m_codec.get(), nullptr);
    receiveFrames(true);
    const std::int64_t next = m_nextPts;
    resetCodec();
    m_nextPts = next;
}

void VideoDecoder::emitPicture(AVFrame *frame, bool still)
{
    const QSize size = displaySize(frame);
    const int width = size.width();
    const int height = size.height();
    if (width <= 0 || height <= 0)
        return;
    VideoFrame picture;
    picture.size = size;
    picture.pts = Ticks90k(frame->pts);
    picture.serial = m_serial;
    picture.stamp = frame->reordered_opaque;
    picture.still = still;
    if (m_mode == Output::DecodeOnly) {
        m_outputOk = m_output.push(std::move(picture));
        return;
    }
    // A new reference to the filter's (or decoder's) buffer; the presenter converts it.
    picture.decoded.reset(av_frame_clone(frame));
    if (!picture.decoded)
        return;
    m_outputOk = m_output.push(std::move(picture));
}

} // namespace engine
