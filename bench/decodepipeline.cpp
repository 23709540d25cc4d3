/*
 * Plays one title through the engine's reader, demuxer and decoders with no clock to wait for, and
 * counts what comes out. The reader's callbacks fill two packet queues, the decoders turn these
 * into pictures and sound chunks, and two consumer threads take and count them. Each item carries
 * a serial, so what was queued before a flush stays out of the counts. run() blocks until finish()
 * is called, then drains the decoders before it reads the counters.
 */
#include "bench/decodepipeline.h"

#include "dvd/error/dvderror.h"
#include "dvd/engine/engine.h"

namespace bench {

using namespace engine;

DecodePipeline::DecodePipeline(const DiscInfo &disc, int title, bool display, Deinterlacer::Settings deinterlacing)
    : m_title(title), m_display(display), m_demuxer([this](const EsPacket &packet) { route(packet); })
{
    m_reader = std::make_shared<NavReader>(disc.navigationPath, static_cast<NavOutput &>(*this));
    // The engine's own video decoder; without --display it stops after libavcodec, the same work
    // as FFmpeg's decode.
    m_videoDecoder = std::make_unique<VideoDecoder>(m_videoPackets, m_pictures, m_reader->aspect(),
                                                    m_display ? VideoDecoder::Output::Show
                                                              : VideoDecoder::Output::DecodeOnly,
                                                    deinterlacing);
    m_audioDecoder = std::make_unique<AudioDecoder>(m_audioPackets, m_chunks, m_audioChoice, m_clock, normalPlaybackSpeed());
}

DecodePipeline::~DecodePipeline() { shutdown(); }

void DecodePipeline::shutdown()
{
    // The aborts come first: a thread blocked on one of these queues would otherwise keep its join
    // waiting, and the consumers' loops end when pop() gives nothing. The joinable() checks cover
    // a pipeline whose run() was never called.
    m_videoPackets.abort();
    m_audioPackets.abort();
    m_pictures.abort();
    m_chunks.abort();
    if (m_reader)
        m_reader->stop();
    if (m_videoDecoder)
        m_videoDecoder->stop();
    m_audioDecoder->stop();
    if (m_pictureConsumer.joinable())
        m_pictureConsumer.join();
    if (m_soundConsumer.joinable())
        m_soundConsumer.join();
}

DecodeResult DecodePipeline::run(Stopwatch::time_point requested)
{
    // Set before the consumer threads exist, so picture() can read it without a lock.
    m_requested = requested;
    // Nothing may leave a thread: a failure ends that consumer (and shows in the counts).
    m_soundConsumer = std::thread([this] {
        try {
            consumeSound();
        } catch (...) {
        }
    });
    m_pictureConsumer = std::thread([this] {
        try {
            consumePictures();
        } catch (...) {
        }
    });
    m_videoDecoder->start();
    m_audioDecoder->start();
    m_reader->start();

    DecodeResult result;
    try {
        m_reader->playTitle(m_title);
    } catch (const DvdError &error) {
        result.error = QStringLiteral("cannot play title %1: %2").arg(m_title).arg(QString::fromUtf8(error.what()));
        // The threads are already running here; they are left to the destructor to stop.
        return result;
    }
    {
        std::unique_lock lock(m_endMutex);
        m_endChanged.wait(lock, [this] { return m_ended; });
        result.error = m_error;
    }
    // The title has ended: let the decoders give up what they hold, then wait for the last
    // picture and the last sound to be consumed.
    QueuedPacket drain;
    drain.type = QueuedPacket::Type::Drain;
    drain.serial = m_lastSerial.load(); // a break the disc made may have started a later one
    // Stills during the title pushed drains too, so the target is the running total: after two
    // stills this is the third, and the loop below waits for three, or five seconds at most.
    const int drains = ++m_drainsPushed;
    m_videoPackets.push(std::move(drain));
    const auto deadline = Stopwatch::now() + std::chrono::seconds(5);
    while (m_drainsDone.load() < drains && Stopwatch::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    m_audioPackets.waitEmpty(std::chrono::seconds(5));
    m_chunks.waitEmpty(std::chrono::seconds(5));

    result.videoFrames = m_frames.load();
    result.audioSeconds = double(m_samples.load()) / OutputRate;
    if (const std::int64_t us = m_firstFrameUs.load(); us >= 0)
        result.firstFrameMs = double(us) / 1000.0;
    result.audioStreamId = m_plannedAudio.load();
    result.displayWidth = m_width.load();
    result.displayHeight = m_height.load();
    return result;
}

void DecodePipeline::picture(std::int64_t stamp, bool)
{
    // Negative means the title has shown no picture yet: those from elsewhere return below
    // uncounted. Once it is set, later pictures count without a check of where they came from.
    if (m_firstFrameUs.load() < 0) {
        // Until the title's first picture: where did this one come from (first play, a menu)?
        const NavSnapshot where = m_reader->snapshotAt(stamp);
        if (where.domain != NavDomain::Title || where.title != m_title)
            return;
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Stopwatch::now() - m_requested);
        m_firstFrameUs = us.count();
    }
    ++m_frames;
}

void DecodePipeline::consumePictures()
{
    std::optional<DisplayWork> work;
    if (m_display)
        work.emplace();
    while (std::optional<VideoFrame> frame = m_pictures.pop()) {
        // Decoded before the last flush: neither shown nor counted.
        if (frame->serial < m_pictures.flushSerial())
            continue;
        if (work)
            work->show(frame->decoded.get(), frame->size);
        m_width = frame->size.width();
        m_height = frame->size.height();
        picture(frame->stamp, frame->still);
        if (frame->still)
            ++m_drainsDone; // the engine's decoder marks what its drain let out
    }
}

void DecodePipeline::consumeSound()
{
    while (std::optional<AudioChunk> chunk = m_chunks.pop()) {
        // The samples are interleaved: with two channels, a chunk of 1920 values adds 960.
        if (chunk->serial >= m_chunks.flushSerial())
            m_samples += chunk->samples.size() / OutputChannels;
    }
}

void DecodePipeline::onBlock(const Block &block)
{
    // Stored before feeding, because route() is called from the demuxer and reads the block's
    // serial from m_block.
    m_block = block;
    m_plannedAudio = block.audio.chosen;
    m_demuxer.feed(block.data);
}

void DecodePipeline::route(const EsPacket &packet)
{
    // As the engine routes: timestamps onto the continuous timeline, the block's serial and stamp.
    if (packet.kind == EsKind::Nav || packet.kind == EsKind::Subpicture)
        return;
    QueuedPacket queued = queuedOnTimeline(packet, m_block);
    m_lastSerial = m_block.serial;
    if (packet.kind == EsKind::Video)
        m_videoPackets.push(std::move(queued));
    else
        m_audioPackets.push(std::move(queued));
}

void DecodePipeline::onFlush(int serial)
{
    m_videoPackets.flush(serial);
    m_audioPackets.flush(serial);
    m_pictures.flush(serial);
    m_chunks.flush(serial);
}

void DecodePipeline::onAudioChoice(const AudioPlan &plan, std::uint64_t fromBlock) { m_audioChoice.choose(plan, fromBlock); }

void DecodePipeline::onGap(int serial)
{
    QueuedPacket reset;
    reset.type = QueuedPacket::Type::Reset;
    reset.serial = serial;
    m_videoPackets.push(std::move(reset));
}

void DecodePipeline::onStill(int serial)
{
    // The decoder may still hold the last picture, and a still brings no further packet to push it
    // out. The drain is counted before it is pushed, so m_drainsDone cannot run ahead of
    // m_drainsPushed.
    QueuedPacket drain;
    drain.type = QueuedPacket::Type::Drain;
    drain.serial = serial;
    ++m_drainsPushed;
    m_videoPackets.push(std::move(drain));
}

bool DecodePipeline::waitIdle(std::chrono::milliseconds timeout)
{
    // Each queue gets the full timeout in turn, so 100 ms can become 300 ms; the first to run out
    // gives false. Sound chunks are not waited for.
    return m_videoPackets.waitEmpty(timeout) && m_audioPackets.waitEmpty(timeout) && m_pictures.waitEmpty(timeout);
}

void DecodePipeline::onStateChanged()
{
    // A title that ends in a menu (rather than stopping) has ended too.
    const NavSnapshot state = m_reader->snapshot();
    const bool inTitle = state.domain == NavDomain::Title && state.title == m_title;
    // Places passed on the way to the title do not end the run; only leaving the title after
    // having been in it does.
    if (inTitle)
        m_reachedTitle = true;
    else if (m_reachedTitle)
        finish(QString());
}

void DecodePipeline::onStopped(const QString &error) { finish(error); }

void DecodePipeline::finish(const QString &error)
{
    std::lock_guard lock(m_endMutex);
    // The first call wins: once the title was left for a menu, a later stop with an error no
    // longer changes the result.
    if (m_ended)
        return;
    m_ended = true;
    m_error = error;
    m_endChanged.notify_all();
}

} // namespace bench
