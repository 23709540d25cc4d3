#include "dvd/engine/engine.h"

#include "dvd/engine/enginelog.h"
#include "dvd/engine/readerprocess.h"

#include <cstring>

namespace engine {

QueuedPacket queuedOnTimeline(const EsPacket &packet, const NavOutput::Block &block)
{
    QueuedPacket queued;
    queued.kind = packet.kind;
    queued.index = packet.index;
    queued.data.assign(packet.payload.begin(), packet.payload.end());
    if (packet.pts)
        queued.pts = *packet.pts + block.offset;
    if (packet.dts)
        queued.dts = *packet.dts + block.offset;
    queued.serial = block.serial;
    queued.stamp = block.stamp;
    queued.block = block.number;
    queued.audio = block.audio;
    queued.scan = block.scan;
    return queued;
}

Engine::Engine(const QString &directory, EngineConfig config)
    : m_config(std::move(config)), m_demuxer([this](const EsPacket &packet) { route(packet); })
{
    // The reader is made first and started last.
    NavOutput &output = *this;
    if (m_config.readerProgram.isEmpty()) {
        auto reader = std::make_shared<NavReader>(directory, output, m_config.player, m_config.locale, nullptr, m_config.time);
        if (m_config.navigationEvents)
            reader->setEventHook(m_config.navigationEvents);
        m_reader = std::move(reader);
    } else {
        m_reader = std::make_shared<ReaderProcess>(directory, output, m_config.readerProgram, m_config.player, m_config.locale);
    }
    m_feed.volume().startAt(m_config.volume);
    m_audioOutput = m_config.audioOutput ? m_config.audioOutput(m_feed) : nullptr;
    if (!m_audioOutput)
        m_audioOutput = std::make_unique<PacedAudioOutput>(m_feed, PacedAudioOutput::Mode::Silent);
    m_audioOutput->setTroubleReport([this](const QString &line) { post({EngineEvent::Kind::Notice, line}); });
    m_presenter = std::make_unique<VideoPresenter>(m_pictures, m_clock, m_config.sinks, m_config.overlay);
    m_audioDecoder = std::make_unique<AudioDecoder>(m_audioPackets, m_chunks, m_audioChoice, m_clock, m_speed);
    m_videoDecoder = std::make_unique<VideoDecoder>(m_videoPackets, m_pictures, m_reader->aspect(), VideoDecoder::Output::Show,
                                                    m_config.deinterlacing);
    const FailureReport failed = [this](const QString &why) { workerFailed(why); };
    m_presenter->setFailureReport(failed);
    m_audioDecoder->setFailureReport(failed);
    m_videoDecoder->setFailureReport(failed);
    if (m_config.videoDecoderFault)
        m_videoDecoder->setTimelineFault(m_config.videoDecoderFault);

    for (VideoSink *sink : m_config.sinks)
        sink->clear(QString());
    m_audioOutput->start();
    m_presenter->start();
    m_audioDecoder->start();
    m_videoDecoder->start();
    m_reader->start();
}

Engine::~Engine() { shutdown(); }

Clock::TimeSource Engine::timeSourceOf(const EngineConfig &config)
{
    return config.time ? config.time : Clock::TimeSource([] { return std::chrono::steady_clock::now(); });
}

void Engine::timeMoved()
{
    m_clock.interrupt();
    interruptIdleWaits();
}

void Engine::interruptIdleWaits()
{
    m_videoPackets.interrupt();
    m_audioPackets.interrupt();
    m_pictures.interrupt();
}

void Engine::onStateChanged() { noteState(m_reader->snapshot()); }

void Engine::noteState(NavSnapshot state)
{
    // Most blocks only move the reader on in the stream: those wake nobody. A command run at
    // once on the UI thread (a still's button, a stream change) publishes there.
    state.sector = 0;
    {
        std::lock_guard lock(m_reportedMutex);
        if (std::memcmp(&state, &m_reportedState, sizeof state) == 0)
            return;
        m_reportedState = state;
    }
    if (m_config.stateChanged)
        m_config.stateChanged();
}

void Engine::shutdown()
{
    m_ending = true;
    m_shuttingDown = true; // before the interrupt below: no wait starts after it
    m_videoPackets.abort();
    m_audioPackets.abort();
    m_pictures.abort();
    m_chunks.abort();
    m_clock.interrupt(); // the presenter waits on the clock
    m_reader->stop();
    m_videoDecoder->stop();
    m_audioDecoder->stop();
    m_presenter->stop();
    m_audioOutput->stop();
}

NavSnapshot Engine::snapshot() const
{
    // The flush first: a picture shown after it is of the new place or older, never newer than
    // what the reader reached for it.
    const int flushed = m_pictures.flushSerial();
    const VideoPresenter::Shown shown = m_presenter->shown();
    Reached reached;
    {
        std::lock_guard lock(m_reachedMutex);
        reached = m_reached;
    }
    NavSnapshot state;
    if (shown.serial >= 0 && shown.serial >= flushed) {
        state = m_reader->snapshotAt(shown.stamp, shown.pts);
        state.moment = NavMoment::OnScreen;
    } else if (reached.flush >= 0 && (reached.flush == flushed || reached.flush > shown.serial)) {
        // A jump's place is read and not shown yet (this jump's, or, while a newer one waits for
        // the reader, the one before it): where it begins, not where the reader has got to since
        // (at the end of a short title that may be the menu after it).
        state = m_reader->snapshotAt(reached.stamp);
        state.moment = NavMoment::Reached;
    } else if (shown.serial >= 0) {
        // A jump is asked and the reader has not run it: the picture on screen is still the place
        // the viewer is in. (The reader's own state is where it had read to, which at a title's
        // end is the menu after it, and which the jump leaves anyway.)
        state = m_reader->snapshotAt(shown.stamp, shown.pts);
        state.moment = NavMoment::OnScreen;
    } else {
        state = m_reader->snapshot();
        state.moment = NavMoment::Reading;
    }
    return state;
}

void Engine::setPaused(bool paused)
{
    if (!paused)
        m_presenter->cancelSteps();
    m_clock.setPaused(paused);
    interruptIdleWaits();
}

void Engine::stepFrame()
{
    if (!m_clock.paused())
        return;
    m_presenter->step();
    m_clock.interrupt(); // the paused presenter waits on the clock for this
}

void Engine::setSpeed(Speed speed)
{
    const Speed before = m_speed.current();
    if (!m_speed.set(speed))
        return;
    m_clock.setRate(speed.soundRate());
    m_clock.interrupt(); // a new speed is a change of the clock whatever its rate: waits look again
    // What is decoded at the old speed goes now; the decoder makes it again from what is heard.
    m_chunks.flush(m_chunks.flushSerial());
    const ScanRequest request = speed.scans() ? ScanRequest{speed.rate, speed.backward} : ScanRequest{};
    if (speed.scans() && (!before.scans() || before.backward != speed.backward))
        m_reader->scan(request, snapshot().sector); // from the picture on screen, not where the reader is
    else if (before.scans())
        m_reader->scan(request, std::nullopt);
}

std::shared_ptr<const DiscInfo> Engine::disc() const
{
    std::lock_guard lock(m_discMutex);
    return m_disc;
}

void Engine::onOpened(const DiscInfo &disc)
{
    {
        std::lock_guard lock(m_discMutex);
        m_disc = std::make_shared<const DiscInfo>(disc);
    }
    post({EngineEvent::Kind::Opened, QString()});
}

std::vector<EngineEvent> Engine::takeEvents()
{
    std::lock_guard lock(m_eventMutex);
    return std::exchange(m_events, {});
}

void Engine::post(EngineEvent event)
{
    {
        std::lock_guard lock(m_eventMutex);
        m_events.push_back(std::move(event));
    }
    if (m_config.wake)
        m_config.wake();
}

void Engine::onBlock(const Block &block)
{
    if (block.serial != m_block.serial) {
        // A jump's first block comes with a new serial, at or above the jump's flush.
        const int flushed = m_pictures.flushSerial();
        std::lock_guard lock(m_reachedMutex);
        if (block.serial >= flushed && flushed > m_reached.flush)
            m_reached = Reached{flushed, block.serial, block.stamp};
    }
    m_block = block;
    m_demuxer.feed(block.data);
}

void Engine::route(const EsPacket &packet)
{
    if (packet.kind == EsKind::Nav)
        return; // the reader has the PCI from libdvdnav already
    QueuedPacket queued = queuedOnTimeline(packet, m_block);
    switch (packet.kind) {
    case EsKind::Video:
        m_videoPackets.push(std::move(queued));
        break;
    case EsKind::Ac3:
    case EsKind::Dts:
    case EsKind::Lpcm:
    case EsKind::MpegAudio:
        m_audioPackets.push(std::move(queued));
        break;
    case EsKind::Subpicture:
        if (m_config.subpictures)
            m_config.subpictures->onSubpicturePacket(queued);
        if (m_config.stateChanged)
            m_config.stateChanged(); // a still's subpicture may have changed with it
        break;
    case EsKind::Nav:
        break;
    }
}

void Engine::onFlush(int serial)
{
    m_videoPackets.flush(serial);
    m_audioPackets.flush(serial);
    m_pictures.flush(serial);
    m_chunks.flush(serial);
    m_clock.reset(serial, Clock::First::Picture);
    if (m_config.subpictures)
        m_config.subpictures->onFlush(serial);
}

void Engine::onAudioChoice(const AudioPlan &plan, std::uint64_t fromBlock)
{
    m_audioChoice.choose(plan, fromBlock);
    // What is decoded of the old stream goes at once; the feed drops any straggler.
    m_chunks.flush(m_chunks.flushSerial());
}

void Engine::onStill(int serial)
{
    QueuedPacket drain;
    drain.type = QueuedPacket::Type::Drain;
    drain.serial = serial;
    m_videoPackets.push(std::move(drain));
}

void Engine::onGap(int serial)
{
    QueuedPacket reset;
    reset.type = QueuedPacket::Type::Reset;
    reset.serial = serial;
    m_videoPackets.push(std::move(reset));
}

bool Engine::waitIdle(std::chrono::milliseconds timeout)
{
    // Each queue in turn, as it drains; a change of the clock meanwhile (a pause, a resume, its
    // time moved) ends the wait (false), so that the reader can count playing time only.
    const std::uint64_t seen = m_clock.changes();
    const auto clockChanged = [&] { return m_clock.changes() != seen; };
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (m_videoPackets.waitEmptyUntil(deadline, clockChanged) && m_audioPackets.waitEmptyUntil(deadline, clockChanged)
        && m_pictures.waitEmptyUntil(deadline, clockChanged))
        return true;
    // Aborted after a worker failed: nothing will drain, and the caller would only ask again; it
    // sleeps here until the shutdown's interrupt or its timeout. Never once shutdown has begun:
    // the reader's stop waits for this call to return.
    if (m_videoPackets.aborted() && !m_shuttingDown) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left > left.zero())
            m_clock.waitChange(seen, std::chrono::duration_cast<std::chrono::microseconds>(left));
    }
    return false;
}

bool Engine::waitWhileHolding(std::chrono::milliseconds timeout)
{
    // A change of the clock (the resume, a jump, a new speed, an abort, the time moved) ends it:
    // the caller looks again at what it waits for.
    const std::uint64_t seen = m_clock.changes();
    if (m_clock.paused() && !m_shuttingDown)
        m_clock.waitChange(seen, std::chrono::duration_cast<std::chrono::microseconds>(timeout));
    return !m_clock.paused();
}

void Engine::workerFailed(const QString &why)
{
    if (m_ending.exchange(true))
        return; // shutting down (a failure then is only logged), or reported already
    m_videoPackets.abort();
    m_audioPackets.abort();
    m_pictures.abort();
    m_chunks.abort();
    m_clock.interrupt(); // the presenter waits on the clock
    qCWarning(lcNav) << "playback stopped:" << why;
    post({EngineEvent::Kind::Stopped, why + QStringLiteral("; playback stopped")});
}

void Engine::onStopped(const QString &error)
{
    if (!error.isEmpty())
        qCWarning(lcNav) << "playback stopped:" << error;
    post({EngineEvent::Kind::Stopped, error});
}

} // namespace engine
