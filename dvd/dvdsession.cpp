#include "dvd/dvdsession.h"

#include "dvd/error/dvderror.h"
#include "dvd/engine/engine.h"
#include "dvd/engine/enginelog.h"
#include "dvd/engine/volume.h"
#include "settings/resumestore.h"

using namespace engine;

namespace {

[[noreturn]] void fail(const char *text) { throw DvdError(text); }

} // namespace

DvdSession::DvdSession(Options options)
    : m_options(std::move(options)), m_slot(std::make_unique<LatestFrameSink>([this] { requestRepaint(); }, /*takesYuv=*/true))
{
    m_offerClock.start();
    m_resumeOfferExpiry.setSingleShot(true);
    connect(&m_resumeOfferExpiry, &QTimer::timeout, this, [this] {
        m_places.closeOffer();
        emit repaintWanted();
    });
    m_noticeDelay.setSingleShot(true);
    m_noticeDelay.setInterval(300);
    connect(&m_noticeDelay, &QTimer::timeout, this, [this] {
        if (m_state == State::Opening) {
            m_notice = QStringLiteral("Reading the disc\u2026");
            emit repaintWanted();
        }
    });
}

DvdSession::~DvdSession() { m_engine.reset(); }

void DvdSession::requestRepaint()
{
    // Any thread. One queued repaint at a time; the paint reads whatever is newest.
    if (!m_repaintPosted.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_repaintPosted = false;
                emit repaintWanted();
                watch(); // the picture may go with another state
            },
            Qt::QueuedConnection);
    }
}

void DvdSession::requestWatch()
{
    // Any thread. One queued look at a time; it reads whatever state is newest.
    if (!m_watchPosted.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_watchPosted = false;
                watch();
            },
            Qt::QueuedConnection);
    }
}

QString DvdSession::errorLine() const { return m_slot->state().message; }

void DvdSession::showError(const QString &text)
{
    m_slot->clear(text);
    if (m_options.observer)
        m_options.observer->clear(text);
}

void DvdSession::teardown()
{
    const bool playing = m_engine != nullptr && m_state == State::Playing;
    if (m_engine) {
        const engine::LatestFrameSink::State slot = m_slot->state();
        qCInfo(lcVideo) << "pictures presented" << slot.presented << "replaced before they were painted"
                        << slot.replacedUnpainted;
    }
    m_noticeDelay.stop();
    m_notice.clear();
    m_engine.reset();
    emit tornDown();
    m_places.closeOffer();
    m_resumeOfferExpiry.stop();
    m_places.forgetTitle();
    showError(QString());
    if (playing)
        reportMenus(m_menus.stopped());
    emit factsChanged();
}

void DvdSession::reportMenus(const std::vector<std::pair<int, bool>> &changes)
{
    for (const auto &[id, available] : changes)
        emit menuAvailability(id, available);
}

void DvdSession::watch()
{
    if (!m_engine || m_state != State::Playing)
        return;
    try {
        follow(m_engine->snapshot());
    } catch (...) {
        // What follows the state must never take the event loop down; the next change looks again.
    }
}

void DvdSession::follow(const NavSnapshot &state)
{
    // Until the disc's virtual machine has reached a first place there is nothing to report.
    if (state.domain != NavDomain::Starting)
        reportMenus(m_menus.update(state));
    if (m_disc)
        m_places.follow(*m_disc, state);
    if (m_menuReturn && state.domain == NavDomain::Title && state.title != m_menuReturn->title)
        m_menuReturn.reset(); // another title is being watched: that is the place to keep now
    watchSpeed(state);
    emit followed(state);
    emit factsChanged();
}

void DvdSession::drainEvents()
{
    m_drainPosted = false;
    if (!m_engine)
        return;
    for (const EngineEvent &event : m_engine->takeEvents()) {
        if (event.kind == EngineEvent::Kind::Opened && m_state == State::Opening) {
            opened();
        } else if (event.kind == EngineEvent::Kind::Notice) {
            emit engineNotice(event.text);
        } else if (event.kind == EngineEvent::Kind::Stopped) {
            // The disc ended (or failed): black, or the reason on black. A folder that never
            // opened is no disc at all.
            const bool loaded = m_state != State::Opening;
            if (loaded && !event.text.isEmpty()) {
                // Playback ended where the disc could not be read: Play comes back here (and
                // tries again) rather than starting the disc over.
                const NavSnapshot state = m_engine->navigation().snapshot();
                if (state.domain == NavDomain::Title)
                    m_resume = ResumePoint{m_discDirectory, positionOf(state)};
            } else if (loaded) {
                // The disc came to its end: a title that ran to it leaves nothing to resume.
                m_places.ended(m_disc ? &*m_disc : nullptr);
            }
            m_places.closeOffer();
            m_resumeOfferExpiry.stop();
            m_noticeDelay.stop();
            m_notice.clear();
            m_engine.reset();
            m_state = loaded ? State::Stopped : State::NoDisc;
            if (!loaded)
                m_disc.reset();
            showError(event.text);
            if (loaded)
                reportMenus(m_menus.stopped());
            emit repaintWanted();
            emit factsChanged();
            return;
        }
    }
}

void DvdSession::opened()
{
    m_disc = *m_engine->disc();
    m_state = State::Playing;
    m_noticeDelay.stop();
    m_notice.clear();
    m_menus.load(m_disc->menus);
    offerResume();
    emit repaintWanted();
    emit factsChanged();
    requestWatch(); // what the disc reached while it was being opened
}

void DvdSession::setDirectory(const QString &directory)
{
    // Another folder is another disc: what was loaded (and playing) goes.
    if (directory != m_directory && (m_engine || m_disc)) {
        // Left for another disc without a Stop: its place is kept as a Stop keeps it.
        if (m_engine && m_state == State::Playing && m_disc)
            m_places.remember(*m_disc, m_engine->snapshot(), m_menuReturn, m_menuReturnTime, m_offerClock.elapsed());
        teardown();
        m_state = State::NoDisc;
        m_disc.reset();
    }
    m_directory = directory;
}

void DvdSession::play()
{
    if (m_directory.isEmpty())
        fail("No DVD directory set");
    if (m_engine && m_discDirectory == m_directory) {
        // Already playing this disc: Play goes on from a pause, as every player's Play does.
        setPaused(false);
        return;
    }
    teardown();
    m_disc.reset();
    try {
        EngineConfig config;
        config.sinks.push_back(m_slot.get());
        if (m_options.observer)
            config.sinks.push_back(m_options.observer);
        config.audioOutput = m_options.audioOutput;
        m_stage = std::make_unique<interactive::SubpictureStage>();
        config.subpictures = m_options.subpictures ? m_options.subpictures : m_stage.get();
        config.overlay = m_options.overlay;
        config.volume = Volume::gainForLevel(m_volumePercent, m_muted);
        // Read at every Play: the viewer may have changed the settings file meanwhile.
        if (m_options.playerSettings)
            config.player = m_options.playerSettings();
        if (m_options.locale)
            config.locale = *m_options.locale;
        if (m_options.pictureScaler)
            m_pictureScaler = m_options.pictureScaler();
        config.readerProgram = m_options.readerProgram;
        config.deinterlacing = m_options.deinterlacing;
        config.videoDecoderFault = m_options.videoDecoderFault;
        config.navigationEvents = m_options.navigationEvents;
        config.wake = [this] {
            if (!m_drainPosted.exchange(true))
                QMetaObject::invokeMethod(this, [this] { drainEvents(); }, Qt::QueuedConnection);
        };
        config.stateChanged = [this] { requestWatch(); };
        config.time = m_options.time;
        m_engine = std::make_unique<Engine>(m_directory, std::move(config));
        m_discDirectory = m_directory;
        m_state = State::Opening;
        m_everPlayed = true;
        m_menuReturn.reset();
        m_resumeAsked.reset();
        m_noticeDelay.start();
        emit factsChanged();
    } catch (const DvdError &error) {
        m_engine.reset();
        m_disc.reset();
        m_state = State::NoDisc;
        showError(QString::fromUtf8(error.what()));
        throw;
    }
}

void DvdSession::postStart()
{
    // While the disc is opened the resume waits in the reader's queue.
    if (m_state != State::Opening)
        requirePlaying();
    std::optional<ResumePoint> resume = std::exchange(m_resume, std::nullopt);
    if (resume && resume->disc == m_discDirectory) {
        // Unreachable (damaged disc, changed folder): playback simply goes on from first play.
        m_engine->navigation().resumeAt(resume->position);
        m_resumeAsked = resume;
    }
}

void DvdSession::preStop()
{
    if (!m_engine) {
        m_resume.reset();
        return;
    }
    const NavSnapshot state = m_engine->snapshot();
    if (m_state == State::Opening || state.domain == NavDomain::Starting) {
        // Not under way yet: a resume still waiting to be run stays the place to come back to.
        m_resume = m_resumeAsked;
        return;
    }
    if (m_disc)
        m_places.remember(*m_disc, state, m_menuReturn, m_menuReturnTime, m_offerClock.elapsed());
    if (state.domain != NavDomain::Title) {
        // In a menu: the title left for the root menu, if preRootMenu kept it.
        if (m_menuReturn)
            m_resume = ResumePoint{m_discDirectory, *m_menuReturn};
        else
            m_resume.reset();
        return;
    }
    m_resume = ResumePoint{m_discDirectory, positionOf(state)};
}

NavPosition DvdSession::positionOf(const NavSnapshot &state)
{
    NavPosition position;
    position.title = state.title;
    position.chapter = std::max(1, state.chapter);
    position.sector = state.sector;
    position.audio = state.audioStream;
    position.subpicture = state.subpictureStream;
    position.subpictureOn = state.subpictureOn;
    position.angle = state.angle;
    return position;
}

void DvdSession::stop()
{
    if (m_state == State::NoDisc)
        return;
    teardown();
    m_state = m_disc ? State::Stopped : State::NoDisc; // stopped while opening: nothing loaded
    emit factsChanged();
}

void DvdSession::preRootMenu(int value)
{
    const NavSnapshot state = requirePlaying();
    if (value == 0)
        m_menuReturn.reset();
    else if (state.domain == NavDomain::Title) {
        m_menuReturn = positionOf(state);
        m_menuReturnTime = state.titleTime;
    }
}

const DiscInfo &DvdSession::requireDisc() const
{
    if (m_state == State::Opening)
        fail("The disc is still being read");
    if (!m_disc)
        fail("No disc loaded");
    return *m_disc;
}

NavSnapshot DvdSession::requirePlaying() const
{
    requireDisc();
    if (m_state != State::Playing || !m_engine)
        fail("Playback is stopped");
    return m_engine->snapshot();
}

bool DvdSession::paused() const { return m_engine && m_engine->paused(); }

void DvdSession::setPaused(bool paused)
{
    if (!m_engine || m_engine->paused() == paused)
        return;
    m_engine->setPaused(paused);
    emit repaintWanted(); // the display's "Paused" comes or goes
    emit factsChanged();
}

void DvdSession::setSpeed(Speed speed)
{
    if (!m_engine)
        return;
    // Taken before the change: a backward scan from the title's start may end at once.
    const NavSnapshot state = m_engine->snapshot();
    m_speedTitle = state.title;
    m_scanStopsSeen = state.scanStops;
    m_engine->setSpeed(speed);
    emit repaintWanted(); // the display's speed line
}

void DvdSession::backToNormalSpeed()
{
    if (!m_engine || m_engine->speed().normal())
        return;
    m_engine->setSpeed(Speed{});
    emit normalSpeedAgain();
    emit repaintWanted();
}

void DvdSession::watchSpeed(const NavSnapshot &state)
{
    if (!m_engine || m_engine->speed().normal() || state.domain == NavDomain::Starting)
        return;
    // The disc went on to another title or a menu, or a backward scan reached the title's start.
    if (state.domain != NavDomain::Title || state.title != m_speedTitle || state.scanStops != m_scanStopsSeen)
        backToNormalSpeed();
}

void DvdSession::setVolume(int percent, bool muted)
{
    m_volumePercent = percent;
    m_muted = muted;
    if (m_engine)
        m_engine->setVolume(Volume::gainForLevel(m_volumePercent, m_muted));
    if (m_places.store())
        m_places.store()->setVolume(m_volumePercent);
    emit factsChanged();
}

void DvdSession::setResumeStore(std::shared_ptr<ResumeStore> store)
{
    m_places.setStore(std::move(store));
    if (m_places.store()) {
        m_volumePercent = m_places.store()->volume();
        if (m_engine)
            m_engine->setVolume(Volume::gainForLevel(m_volumePercent, m_muted));
    }
}

void DvdSession::offerResume()
{
    m_places.closeOffer();
    m_places.forgetTitle();
    m_resumeOfferExpiry.stop();
    // A Stop's resume in this run comes first: postStart has handed it over, or will.
    if (m_resumeAsked || (m_resume && m_resume->disc == m_discDirectory))
        return;
    const std::int64_t patience = m_options.resumeOfferPatienceMs;
    if (m_places.offer(*m_disc, m_offerClock.elapsed(), patience)) {
        m_resumeOfferExpiry.start(int(std::max<std::int64_t>(1, patience)));
        emit repaintWanted();
    }
}

std::optional<bool> DvdSession::answerResumeOffer(int key)
{
    if (!m_engine || m_state != State::Playing)
        return std::nullopt;
    const std::optional<std::optional<NavPosition>> answer = m_places.answer(key, m_offerClock.elapsed());
    if (!answer)
        return std::nullopt;
    m_resumeOfferExpiry.stop();
    if (!*answer)
        return false;
    // As postStart resumes after a Stop.
    m_engine->navigation().resumeAt(**answer);
    m_resumeAsked = ResumePoint{m_discDirectory, **answer};
    return true;
}

interactive::KeyContext DvdSession::keyContext() const
{
    interactive::KeyContext context;
    try {
        if (m_engine && m_state == State::Playing) {
            context.playing = true;
            context.state = m_engine->snapshot();
            context.paused = m_engine->paused();
            context.speed = m_engine->speed();
            if (context.state.domain == NavDomain::Title && context.state.title >= 1 && context.state.title <= int(m_disc->titles.size()))
                context.chapters = m_disc->titles[std::size_t(context.state.title - 1)].chapters;
        }
    } catch (...) {
        context = {};
    }
    return context;
}
