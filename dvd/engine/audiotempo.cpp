/*
 * Changes the speed of sound by pushing sample blocks through an FFmpeg filter graph that is built
 * only when process() first needs it. setRate() and reset() merely drop the graph, so the next
 * block starts a fresh one with nothing held over. At rate 1.0, or once a graph could not be made,
 * the samples are handed back as they came.
 */
#include "dvd/engine/audiotempo.h"

#include "dvd/engine/audioformat.h"
#include "dvd/engine/enginelog.h"
#include "dvd/engine/filterchain.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
}

namespace engine {

void AudioTempo::setRate(double rate)
{
    // The clamp comes before the comparison, so asking for 3.0 while at 2.0 changes nothing and
    // the running graph keeps what it holds.
    rate = std::clamp(rate, MinRate, MaxRate);
    if (rate == m_rate)
        return;
    m_rate = rate;
    // A new rate gets a new try at building a graph, even if the last one failed.
    m_failed = false;
    reset();
}

void AudioTempo::reset()
{
    // Freeing the graph frees both filter contexts with it, so the two pointers must be cleared
    // too.
    m_graph.reset();
    m_source = nullptr;
    m_sink = nullptr;
    m_framesIn = 0;
    m_framesOut = 0;
}

bool AudioTempo::configure()
{
    m_graph.reset(avfilter_graph_alloc());
    if (!m_graph)
        return false;
    m_graph->nb_threads = 1;
    // One arg() fills both places marked %1, so the time base is one sample and a pts is simply a
    // count of frames.
    const QByteArray args = QStringLiteral("sample_rate=%1:sample_fmt=s16:channel_layout=stereo:time_base=1/%1").arg(OutputRate).toLatin1();
    // aformat holds the output to what the device is fed, whatever atempo works in.
    const QByteArray filter = QStringLiteral("atempo=tempo=%1,aformat=sample_fmts=s16:channel_layouts=stereo:sample_rates=%2")
                                  .arg(m_rate, 0, 'f', 4)
                                  .arg(OutputRate)
                                  .toLatin1();
    const int rc = linkFilterChain(m_graph.get(), "abuffer", args.constData(), "abuffersink", filter.constData(), &m_source, &m_sink);
    if (rc < 0) {
        qCWarning(lcAudio) << "cannot make the sound speed graph:" << avErrorText(rc);
        reset();
        return false;
    }
    return true;
}

std::vector<std::int16_t> AudioTempo::process(std::span<const std::int16_t> samples)
{
    if (m_rate == 1.0 || m_failed) {
        m_framesOut += std::int64_t(samples.size() / OutputChannels);
        return {samples.begin(), samples.end()};
    }
    if (!m_graph && !configure()) {
        m_failed = true;
        return {samples.begin(), samples.end()};
    }
    std::vector<std::int16_t> out;
    const int frames = int(samples.size() / OutputChannels);
    if (frames > 0) {
        // Format, layout and sample count must be set before av_frame_get_buffer, which sizes the
        // buffer from them.
        av_frame_unref(m_in.get());
        m_in->format = AV_SAMPLE_FMT_S16;
        m_in->sample_rate = OutputRate;
        m_in->nb_samples = frames;
        m_in->pts = m_framesIn;
        const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&m_in->ch_layout, &stereo);
        if (av_frame_get_buffer(m_in.get(), 0) < 0)
            return out;
        std::memcpy(m_in->data[0], samples.data(), std::size_t(frames) * OutputChannels * sizeof(std::int16_t));
        m_framesIn += frames;
        if (const int rc = av_buffersrc_add_frame(m_source, m_in.get()); rc < 0) {
            qCWarning(lcAudio) << "sound speed graph refused samples:" << avErrorText(rc);
            return out;
        }
    }
    // Runs for an empty block as well; it ends when the sink needs more input or reports an error.
    while (av_buffersink_get_frame(m_sink, m_out.get()) >= 0) {
        const std::size_t n = std::size_t(m_out->nb_samples) * OutputChannels;
        const auto *data = reinterpret_cast<const std::int16_t *>(m_out->data[0]);
        out.insert(out.end(), data, data + n);
        m_framesOut += m_out->nb_samples;
        av_frame_unref(m_out.get());
    }
    return out;
}

} // namespace engine
