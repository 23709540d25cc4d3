#include "dvd/engine/audiodecoder.h"

#include <cmath>
#include <cstdlib>

#include "dvd/engine/enginelog.h"
#include "dvd/engine/threadname.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace engine {

int audioStreamId(EsKind kind, int index)
{
    switch (kind) {
    case EsKind::Ac3: return 0x80 + index;
    case EsKind::Dts: return 0x88 + index;
    case EsKind::Lpcm: return 0xA0 + index;
    case EsKind::MpegAudio: return 0xC0 + index;
    default: return NoAudioStream;
    }
}

AVCodecID audioCodecFor(EsKind kind)
{
    switch (kind) {
    case EsKind::Ac3: return AV_CODEC_ID_AC3;
    case EsKind::Dts: return AV_CODEC_ID_DTS;
    case EsKind::Lpcm: return AV_CODEC_ID_PCM_DVD;
    case EsKind::MpegAudio: return AV_CODEC_ID_MP2;
    default: return AV_CODEC_ID_NONE;
    }
}

AudioDecoder::AudioDecoder(PacketQueue &input, AudioChunkQueue &output, const AudioChoice &choice, const Clock &clock,
                           const PlaybackSpeed &speed)
    : m_input(input), m_output(output), m_choice(choice), m_clock(clock), m_speed(speed)
{
}

AudioDecoder::~AudioDecoder()
{
    stop();
    av_channel_layout_uninit(&m_resamplerLayout);
}

void AudioDecoder::start()
{
    m_thread = std::thread([this] { run(); });
    nameThread(m_thread, "audio");
}

void AudioDecoder::stop()
{
    if (m_thread.joinable())
        m_thread.join();
}

void AudioDecoder::run()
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
        reportCurrentFailure(lcAudio(), "Sound decoding failed", m_failed);
    }
}

bool AudioDecoder::openCodec(EsKind kind)
{
    m_codec.reset();
    m_parser.reset();
    const AVCodecID id = audioCodecFor(kind);
    if (id == AV_CODEC_ID_NONE)
        return false;
    const AVCodec *codec = avcodec_find_decoder(id);
    if (!codec) {
        qCWarning(lcAudio) << "no decoder for audio codec" << avcodec_get_name(id);
        return false;
    }
    m_codec.reset(avcodec_alloc_context3(codec));
    if (!m_codec)
        return false;
    m_codec->pkt_timebase = AVRational{1, 90000};
    const int rc = avcodec_open2(m_codec.get(), codec, nullptr);
    if (rc < 0) {
        qCWarning(lcAudio) << "cannot open" << codec->name << avErrorText(rc);
        m_codec.reset();
        return false;
    }
    if (id != AV_CODEC_ID_PCM_DVD)
        m_parser.reset(av_parser_init(id));
    m_nextPts = AV_NOPTS_VALUE;
    m_tempo.reset();
    m_tempoStart = AV_NOPTS_VALUE;
    return true;
}

// Half a second is more than one VOBU: every stream a program chain carries has had a packet.
constexpr Ticks90k NotCarriedAfter{45000};

void AudioDecoder::notePlan(const QueuedPacket &packet)
{
    if (packet.audio != m_plan) {
        // The disc moved on where this was read: its streams count from here.
        m_plan = packet.audio;
        m_carried.reset();
        m_planStart.reset();
    }
    const int id = audioStreamId(packet.kind, packet.index);
    if (id >= 0 && id < int(m_carried.size()))
        m_carried.set(std::size_t(id));
    if (!m_planStart && packet.pts)
        m_planStart = packet.pts;
}

int AudioDecoder::playable(int wanted, const QueuedPacket &packet) const
{
    if (wanted >= 0 && wanted < int(m_carried.size()) && m_carried.test(std::size_t(wanted)))
        return wanted;
    if (!m_planStart || !packet.pts || *packet.pts - *m_planStart < NotCarriedAfter)
        return wanted; // too early to tell
    for (int id : m_plan.streams)
        if (id >= 0 && id < int(m_carried.size()) && m_carried.test(std::size_t(id)))
            return id;
    return wanted;
}

void AudioDecoder::handle(const QueuedPacket &packet)
{
    if (packet.type != QueuedPacket::Type::Data)
        return;
    const int generation = m_choice.generation();
    bool userChose = generation != m_generation;
    m_generation = generation;
    if (const int speedGeneration = m_speed.generation(); speedGeneration != m_speedGeneration) {
        // Heard at once, like a stream choice: decoded again from what is being heard now.
        m_speedGeneration = speedGeneration;
        m_speedNow = m_speed.current();
        m_tempo.setRate(m_speedNow.soundRate());
        userChose = true;
    }
    if (packet.scan) {
        // No sound while scanning; what is kept would be from places the scan has left.
        m_recent.clear();
        m_codec.reset();
        m_streamId = NoAudioStream;
        return;
    }
    if (packet.serial != m_serial) {
        m_serial = packet.serial;
        m_streamId = NoAudioStream;
        m_codec.reset();
        m_recent.clear();
        m_plan = {};
        m_carried.reset();
        m_planStart.reset();
    }
    notePlan(packet);
    const int chosen = m_choice.streamFor(packet.audio, packet.block);
    const int wanted = playable(chosen, packet);
    if (wanted != m_streamId || userChose) {
        const bool standIn = wanted != chosen;
        m_streamId = wanted;
        m_codec.reset();
        if (standIn)
            replayPlan(); // nothing of the plan's sound has been heard yet: all of it
        else if (userChose)
            replayRecent(); // from what is being heard now
    }
    remember(packet);
    decodePacket(packet);
}

void AudioDecoder::replayPlan()
{
    if (!m_planStart)
        return;
    for (std::size_t i = 0; i < m_recent.size() && m_outputOk; ++i) {
        const QueuedPacket &p = m_recent[i];
        if (p.audio == m_plan && p.pts && *p.pts >= *m_planStart)
            decodePacket(p);
    }
}

void AudioDecoder::remember(const QueuedPacket &packet)
{
    m_recent.push_back(packet);
    // About a second of every stream: more than the decoder runs ahead of what is heard.
    while (m_recent.size() > 512
           || (m_recent.size() > 1 && m_recent.front().pts && packet.pts && (*packet.pts - *m_recent.front().pts) > Ticks90k(90000)))
        m_recent.pop_front();
}

void AudioDecoder::replayRecent()
{
    const std::optional<Ticks90k> now = m_clock.position(m_serial);
    if (!now || m_streamId == NoAudioStream)
        return;
    // Start at the new stream's last packet that begins at or before the clock, so the parser
    // has found its frames by the time the sound is due.
    std::size_t start = m_recent.size();
    for (std::size_t i = 0; i < m_recent.size(); ++i) {
        const QueuedPacket &p = m_recent[i];
        if (audioStreamId(p.kind, p.index) != m_streamId || !p.pts)
            continue;
        if (*p.pts <= *now || start == m_recent.size())
            start = i;
        if (*p.pts > *now)
            break;
    }
    for (std::size_t i = start; i < m_recent.size() && m_outputOk; ++i)
        decodePacket(m_recent[i]);
}

void AudioDecoder::decodePacket(const QueuedPacket &packet)
{
    const int id = audioStreamId(packet.kind, packet.index);
    if (id != m_streamId || m_streamId == NoAudioStream)
        return;
    if (!m_codec && !openCodec(packet.kind))
        return;

    const std::int64_t pts = packet.pts ? packet.pts->count() : AV_NOPTS_VALUE;
    if (!m_parser) {
        m_packet->data = const_cast<std::uint8_t *>(packet.data.data());
        m_packet->size = int(packet.data.size());
        m_packet->pts = pts;
        m_packet->dts = AV_NOPTS_VALUE;
        decode(m_packet.get());
        return;
    }
    const std::uint8_t *data = packet.data.data();
    int size = int(packet.data.size());
    bool first = true;
    while (size > 0 && m_codec) {
        std::uint8_t *out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(m_parser.get(), m_codec.get(), &out, &outSize, data, size,
                                          first ? pts : AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        first = false;
        if (used < 0)
            break;
        data += used;
        size -= used;
        if (outSize > 0) {
            m_packet->data = out;
            m_packet->size = outSize;
            m_packet->pts = m_parser->pts;
            m_packet->dts = AV_NOPTS_VALUE;
            decode(m_packet.get());
        }
    }
}

void AudioDecoder::decode(AVPacket *packet)
{
    const int rc = avcodec_send_packet(m_codec.get(), packet);
    if (rc < 0 && rc != AVERROR(EAGAIN)) {
        qCDebug(lcAudio) << "audio packet rejected:" << avErrorText(rc);
        return;
    }
    while (m_outputOk && avcodec_receive_frame(m_codec.get(), m_frame.get()) >= 0) {
        emitFrame(m_frame.get());
        av_frame_unref(m_frame.get());
    }
}

void AudioDecoder::emitFrame(AVFrame *frame)
{
    if (frame->sample_rate <= 0 || frame->nb_samples <= 0 || frame->ch_layout.nb_channels <= 0)
        return;
    if (!m_resampler || m_resamplerRate != frame->sample_rate || m_resamplerFormat != frame->format
        || av_channel_layout_compare(&m_resamplerLayout, &frame->ch_layout) != 0) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext *raw = nullptr;
        int rc = swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, OutputRate, &frame->ch_layout,
                                     AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        m_resampler.reset(raw);
        if (rc >= 0)
            rc = swr_init(m_resampler.get());
        if (rc < 0) {
            qCWarning(lcAudio) << "cannot convert audio:" << avErrorText(rc);
            m_resampler.reset();
            return;
        }
        av_channel_layout_uninit(&m_resamplerLayout);
        av_channel_layout_copy(&m_resamplerLayout, &frame->ch_layout);
        m_resamplerRate = frame->sample_rate;
        m_resamplerFormat = frame->format;
    }

    std::int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = frame->pts;
    if (pts == AV_NOPTS_VALUE)
        pts = m_nextPts;
    if (pts == AV_NOPTS_VALUE)
        return; // sound from before the first timestamp after a jump has no place on the timeline
    // The parser now and then hands a frame the next frame's timestamp (and the next one the same
    // again): within a frame's length of where the sound already is, the running time is right.
    const std::int64_t frameTicks = av_rescale(frame->nb_samples, 90000, frame->sample_rate);
    if (m_nextPts != AV_NOPTS_VALUE && pts != m_nextPts && std::llabs(pts - m_nextPts) <= frameTicks)
        pts = m_nextPts;
    m_nextPts = pts + frameTicks;

    const int capacity = swr_get_out_samples(m_resampler.get(), frame->nb_samples);
    if (capacity <= 0)
        return;
    AudioChunk chunk;
    chunk.samples.resize(std::size_t(capacity) * OutputChannels);
    std::uint8_t *out[1] = {reinterpret_cast<std::uint8_t *>(chunk.samples.data())};
    const int converted = swr_convert(m_resampler.get(), out, capacity, const_cast<const std::uint8_t **>(frame->extended_data),
                                      frame->nb_samples);
    if (converted <= 0)
        return;
    chunk.samples.resize(std::size_t(converted) * OutputChannels);
    // The resampler holds back a few samples; the chunk starts that much earlier.
    const std::int64_t delay = swr_get_delay(m_resampler.get(), 90000);
    push(std::move(chunk.samples), pts - delay);
}

void AudioDecoder::push(std::vector<std::int16_t> samples, std::int64_t pts)
{
    AudioChunk chunk;
    chunk.serial = m_serial;
    chunk.streamId = m_streamId;
    chunk.choice = m_generation;
    chunk.speed = m_speedGeneration;
    const double rate = m_tempo.rate();
    chunk.rate = rate;
    if (rate == 1.0) {
        chunk.samples = std::move(samples);
        chunk.pts = Ticks90k(pts);
    } else {
        const std::int64_t frameTicks = std::int64_t(samples.size() / OutputChannels) * 90000 / OutputRate;
        // A break in the sound (a gap, a parser's jump) starts the graph afresh, so the
        // timeline of what comes out stays that of what went in.
        if (m_tempoStart == AV_NOPTS_VALUE || std::llabs(pts - m_tempoNext) > 90000 / 100) {
            m_tempo.reset();
            m_tempoStart = pts;
        }
        m_tempoNext = pts + frameTicks;
        // What comes out covers the programme from the start at `rate` times the sample time.
        const std::int64_t before = m_tempo.framesOut();
        chunk.samples = m_tempo.process(samples);
        chunk.pts = Ticks90k(m_tempoStart + std::llround(double(before) * rate * 90000.0 / OutputRate));
        if (chunk.samples.empty())
            return;
    }
    m_outputOk = m_output.push(std::move(chunk));
}

} // namespace engine
