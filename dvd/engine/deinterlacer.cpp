/*
 * Each picture enters through process(), which sets up anew when the size or pixel format differs
 * from the picture before, then hands it to the built-in filter or to a libavfilter graph that is
 * drained after each input. When neither could be set up, pictures go out unchanged. finish()
 * flushes whichever path is in use and resets, so the next picture configures again.
 */
#include "dvd/engine/deinterlacer.h"

#include "dvd/engine/enginelog.h"
#include "dvd/engine/filterchain.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace engine {

bool Deinterlacer::configure(const AVFrame *frame)
{
    // Clears the remembered format and m_failed too, so the new format is stored only after it.
    reset();
    m_width = frame->width;
    m_height = frame->height;
    m_format = frame->format;
    if (m_settings.filter == Filter::Bwdif && bwdif::hasAvx2() && BwdifFilter::takes(frame)) {
        m_own.emplace(m_settings.rate == Rate::Field);
        return true;
    }
    m_graph.reset(avfilter_graph_alloc());
    if (!m_graph)
        return false;
    // One SD picture is a few milliseconds of work: slice threads cost more in wake-ups than they
    // save, and the video decoder has a thread of its own already.
    m_graph->nb_threads = 1;
    const AVRational sar = frame->sample_aspect_ratio.num > 0 ? frame->sample_aspect_ratio : AVRational{1, 1};
    const QByteArray args = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=1/90000:pixel_aspect=%4/%5")
                                .arg(frame->width).arg(frame->height).arg(frame->format).arg(sar.num).arg(sar.den)
                                .toLatin1();
    // Only pictures flagged interlaced are touched.
    const QByteArray filter = QByteArray(m_settings.filter == Filter::Yadif ? "yadif" : "bwdif")
                              + (m_settings.rate == Rate::Field ? "=mode=send_field" : "=mode=send_frame")
                              + ":parity=auto:deint=interlaced";
    const int rc = linkFilterChain(m_graph.get(), "buffer", args.constData(), "buffersink", filter.constData(), &m_source, &m_sink);
    if (rc < 0) {
        qCWarning(lcVideo) << "deinterlacing unavailable:" << avErrorText(rc);
        m_graph.reset();
        // Both pointed into the graph just freed.
        m_source = m_sink = nullptr;
        return false;
    }
    return true;
}

void Deinterlacer::reset()
{
    m_own.reset();
    m_graph.reset();
    m_source = m_sink = nullptr;
    m_width = m_height = 0;
    m_format = -1;
    m_failed = false;
}

void Deinterlacer::process(AVFrame *frame, const Output &out)
{
    if (frame->width != m_width || frame->height != m_height || frame->format != m_format) {
        // The old path may still hold a picture of the old format; configure() would discard it.
        if (m_graph || m_own)
            finish(out);
        m_failed = !configure(frame);
        m_width = frame->width;
        m_height = frame->height;
        m_format = frame->format;
    }
    if (m_own) {
        m_own->process(frame, out);
        return;
    }
    if (m_failed || !m_graph) {
        out(frame);
        return;
    }
    // KEEP_REF leaves the caller's reference in place, so the frame can still go out below if the
    // graph refuses it.
    if (av_buffersrc_add_frame_flags(m_source, frame, AV_BUFFERSRC_FLAG_KEEP_REF) < 0) {
        out(frame);
        return;
    }
    drain(out);
}

void Deinterlacer::finish(const Output &out)
{
    if (m_own)
        m_own->finish(out);
    // A null frame marks the end of the stream, which makes the filter release what it holds.
    if (m_graph && m_source && av_buffersrc_add_frame_flags(m_source, nullptr, 0) >= 0)
        drain(out);
    reset();
}

void Deinterlacer::drain(const Output &out)
{
    // bwdif halves the time base (it can emit a picture per field); back to 90 kHz.
    const AVRational base = av_buffersink_get_time_base(m_sink);
    // Ends on any negative code, whether the graph wants more input or has ended. With a base of
    // 1/180000, a pts of 6006 becomes 3003.
    while (av_buffersink_get_frame(m_sink, m_filtered.get()) >= 0) {
        if (m_filtered->pts != AV_NOPTS_VALUE)
            m_filtered->pts = av_rescale_q(m_filtered->pts, base, AVRational{1, 90000});
        out(m_filtered.get());
        // The one frame is reused for each picture, so its buffers must be released before the
        // next is fetched.
        av_frame_unref(m_filtered.get());
    }
}

} // namespace engine
