#include "dvd/dvdenginecontrol.h"

#include "dvd/engine/engine.h"
#include "dvd/engine/languagenames.h"
#include "dvd/engine/streamdescription.h"
#include "dvd/engine/videosink.h"
#include "dvd/engine/volume.h"
#include "dvd/disc/useroperations.h"
#include "dvd/disc/videogeometry.h"
#include "dvd/disc/streamcommand.h"
#include "dvd/interactive/buttoninput.h"
#include "dvd/interactive/videoareainput.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

using namespace engine;

namespace {

[[noreturn]] void fail(const char *text) { throw DvdError(text); }

void refuseIf(const std::optional<std::string> &reason)
{
    if (reason)
        throw DvdError(*reason);
}

// Logical streams available in the program chain, as a bit mask.
template <std::size_t N>
std::uint32_t availableMask(const std::array<int, N> &physical)
{
    std::uint32_t mask = 0;
    for (std::size_t s = 0; s < N; ++s)
        if (physical[s] >= 0)
            mask |= 1u << s;
    return mask;
}

constexpr int WatchIntervalMs = 40;

} // namespace

DvdEngineControl::DvdEngineControl(QWidget *parent) : DvdEngineControl(parent, Options{}) {}

DvdEngineControl::DvdEngineControl(QWidget *parent, Options options)
    : DvdControl(parent), m_options(std::move(options)), m_slot(std::make_unique<LatestFrameSink>([this] { requestRepaint(); }, /*takesYuv=*/true))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    m_watch.setInterval(WatchIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, [this] {
        try {
            watch();
        } catch (...) {
        }
    });
    m_osdClock.start();
    m_osdExpiry.setSingleShot(true);
    connect(&m_osdExpiry, &QTimer::timeout, this, [this] { scheduleOsd(); });
    m_resumeOfferExpiry.setSingleShot(true);
    connect(&m_resumeOfferExpiry, &QTimer::timeout, this, [this] {
        m_resumeOffer.close();
        update();
    });
    // A disc that opens at once never flashes the line.
    m_noticeDelay.setSingleShot(true);
    m_noticeDelay.setInterval(300);
    connect(&m_noticeDelay, &QTimer::timeout, this, [this] {
        if (m_state == State::Opening) {
            m_notice = QStringLiteral("Reading the disc\u2026");
            update();
        }
    });
}

DvdEngineControl::~DvdEngineControl() { m_engine.reset(); }

void DvdEngineControl::requestRepaint()
{
    // Any thread. One queued repaint at a time; the paint reads whatever is newest.
    if (!m_repaintPosted.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_repaintPosted = false;
                update();
            },
            Qt::QueuedConnection);
    }
}

QString DvdEngineControl::errorLine() const { return m_slot->state().message; }

void DvdEngineControl::showError(const QString &text)
{
    m_slot->clear(text);
    if (m_options.observer)
        m_options.observer->clear(text);
}

void DvdEngineControl::teardown()
{
    const bool playing = m_engine != nullptr && m_state == State::Playing;
    m_watch.stop();
    m_noticeDelay.stop();
    m_notice.clear();
    m_engine.reset();
    m_paintedChoice.reset();
    m_osd.clear();
    m_osdWatched.reset();
    m_resumeOffer.close();
    m_resumeOfferExpiry.stop();
    m_watchedTitle.reset();
    showError(QString());
    if (playing)
        reportMenus(m_menus.stopped());
    reportTransport();
}

void DvdEngineControl::reportMenus(const std::vector<std::pair<int, bool>> &changes)
{
    for (const auto &[id, available] : changes)
        emit OnShowMenu(id, available ? DvdTrue : DvdFalse);
}

void DvdEngineControl::watch()
{
    if (!m_engine)
        return;
    const NavSnapshot state = m_engine->snapshot();
    // Until the disc's virtual machine has reached a first place there is nothing to report.
    if (state.domain != NavDomain::Starting)
        reportMenus(m_menus.update(state));
    watchOsd(state);
    watchTitleEnd(state);
    if (m_menuReturn && state.domain == NavDomain::Title && state.title != m_menuReturn->title)
        m_menuReturn.reset(); // another title is being watched: that is the place to keep now
    if (!m_paintedChoice || *m_paintedChoice != interactive::choiceFor(state) || m_paintedVersion != m_stage->version())
        update();
    reportTransport();
}

void DvdEngineControl::drainEvents()
{
    m_drainPosted = false;
    if (!m_engine)
        return;
    for (const EngineEvent &event : m_engine->takeEvents()) {
        if (event.kind == EngineEvent::Kind::Opened && m_state == State::Opening) {
            opened();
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
                forgetPlaceIfTitleEnded();
            }
            m_resumeOffer.close();
            m_resumeOfferExpiry.stop();
            m_watch.stop();
            m_noticeDelay.stop();
            m_notice.clear();
            m_engine.reset();
            m_state = loaded ? State::Stopped : State::NoDisc;
            if (!loaded)
                m_disc.reset();
            showError(event.text);
            if (loaded)
                reportMenus(m_menus.stopped());
            update();
            reportTransport();
            return;
        }
    }
}

void DvdEngineControl::opened()
{
    m_disc = *m_engine->disc();
    m_state = State::Playing;
    m_noticeDelay.stop();
    m_notice.clear();
    m_menus.load(m_disc->menus);
    m_watch.start();
    offerResume();
    update();
    reportTransport();
}

void DvdEngineControl::setDVDDirectory(const QString &directory)
{
    // Another folder is another disc: what was loaded (and playing) goes.
    if (directory != m_directory && (m_engine || m_disc)) {
        // Left for another disc without a Stop: its place is kept as a Stop keeps it.
        if (m_engine && m_state == State::Playing)
            rememberPlace(m_engine->snapshot());
        teardown();
        m_state = State::NoDisc;
        m_disc.reset();
    }
    m_directory = directory;
}

void DvdEngineControl::Play()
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
        config.readerProgram = m_options.readerProgram;
        config.deinterlacing = m_options.deinterlacing;
        config.videoDecoderFault = m_options.videoDecoderFault;
        config.wake = [this] {
            if (!m_drainPosted.exchange(true))
                QMetaObject::invokeMethod(this, [this] { drainEvents(); }, Qt::QueuedConnection);
        };
        m_engine = std::make_unique<Engine>(m_directory, std::move(config));
        m_discDirectory = m_directory;
        m_state = State::Opening;
        m_everPlayed = true;
        m_menuReturn.reset();
        m_resumeAsked.reset();
        m_noticeDelay.start();
        reportTransport();
    } catch (const DvdError &error) {
        m_engine.reset();
        m_disc.reset();
        m_state = State::NoDisc;
        showError(QString::fromUtf8(error.what()));
        throw;
    }
}

void DvdEngineControl::PostStartCall()
{
    // While the disc is opened the resume waits in the reader's queue.
    if (m_state != State::Opening)
        requirePlaying();
    setFocus(Qt::OtherFocusReason);
    std::optional<ResumePoint> resume = std::exchange(m_resume, std::nullopt);
    if (resume && resume->disc == m_discDirectory) {
        // Unreachable (damaged disc, changed folder): playback simply goes on from first play.
        m_engine->navigation().resumeAt(resume->position);
        m_resumeAsked = resume;
    }
}

void DvdEngineControl::PreStopCall()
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
    rememberPlace(state);
    if (state.domain != NavDomain::Title) {
        // In a menu: the title left for the root menu, if PreRootMenuCall kept it.
        if (m_menuReturn)
            m_resume = ResumePoint{m_discDirectory, *m_menuReturn};
        else
            m_resume.reset();
        return;
    }
    m_resume = ResumePoint{m_discDirectory, positionOf(state)};
}

NavPosition DvdEngineControl::positionOf(const NavSnapshot &state) const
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

void DvdEngineControl::Stop()
{
    if (m_state == State::NoDisc)
        return;
    teardown();
    m_state = m_disc ? State::Stopped : State::NoDisc; // stopped while opening: nothing loaded
    reportTransport();
}

const DiscInfo &DvdEngineControl::requireDisc() const
{
    if (m_state == State::Opening)
        fail("The disc is still being read");
    if (!m_disc)
        fail("No disc loaded");
    return *m_disc;
}

NavSnapshot DvdEngineControl::requirePlaying() const
{
    requireDisc();
    if (m_state != State::Playing || !m_engine)
        fail("Playback is stopped");
    return m_engine->snapshot();
}

const StreamTable &DvdEngineControl::streams(const NavSnapshot &state) const
{
    static const StreamTable none;
    const DiscInfo &disc = *m_disc;
    const std::size_t set = std::size_t(std::max(state.titleSet, 1) - 1);
    switch (state.domain) {
    case NavDomain::Title:
        return set < disc.titleSets.size() ? disc.titleSets[set] : none;
    case NavDomain::VtsMenu:
        return set < disc.titleSetMenus.size() ? disc.titleSetMenus[set] : none;
    case NavDomain::VmgMenu:
    case NavDomain::FirstPlay:
        return disc.vmgMenu;
    default:
        return none;
    }
}

int DvdEngineControl::TitleCount() { return int(requireDisc().titles.size()); }

int DvdEngineControl::ChapterCount(int title)
{
    const DiscInfo &disc = requireDisc();
    if (title < 1 || title > int(disc.titles.size()))
        fail("No such title");
    return disc.titles[std::size_t(title - 1)].chapters;
}

// In a menu or first play no title plays: 0, so that the popup still lists every title (none
// checked) and, ChapterCount(0) failing, no chapters.
int DvdEngineControl::CurrentTitle()
{
    const NavSnapshot state = requirePlaying();
    return state.domain == NavDomain::Title ? state.title : 0;
}

int DvdEngineControl::CurrentChapter()
{
    const NavSnapshot state = requirePlaying();
    return state.domain == NavDomain::Title ? state.chapter : 0;
}

void DvdEngineControl::PlayTitle(int title)
{
    const NavSnapshot state = requirePlaying();
    if (title < 1 || title > int(m_disc->titles.size()))
        fail("No such title");
    refuseIf(dvd::refuseOperation(state.restrictions, dvd::UserOperation::TitlePlay));
    m_engine->navigation().playTitle(title);
}

void DvdEngineControl::PlayChapterInTitle(int title, int chapter)
{
    const NavSnapshot state = requirePlaying();
    if (title < 1 || title > int(m_disc->titles.size()))
        fail("No such title");
    if (chapter < 1 || chapter > m_disc->titles[std::size_t(title - 1)].chapters)
        fail("No such chapter");
    const bool sameTitle = state.domain == NavDomain::Title && state.title == title;
    refuseIf(dvd::refuseOperation(state.restrictions, dvd::chapterPlayOperation(sameTitle)));
    m_engine->navigation().playChapter(title, chapter);
}

int DvdEngineControl::AudioStreamCount()
{
    const NavSnapshot state = requirePlaying();
    return int(streams(state).audio.size());
}

DvdBool DvdEngineControl::AudioStreamEnabled(int stream)
{
    const NavSnapshot state = requirePlaying();
    if (stream < 0 || stream > 7)
        fail("No such audio stream");
    if (stream >= int(streams(state).audio.size()))
        return DvdFalse;
    if (state.domain != NavDomain::Title)
        return DvdTrue;
    return state.audioPhysical[std::size_t(stream)] >= 0 ? DvdTrue : DvdFalse;
}

QString DvdEngineControl::AudioLanguage(int stream, DvdBool withFormat)
{
    const NavSnapshot state = requirePlaying();
    const StreamTable &table = streams(state);
    if (stream < 0 || stream >= int(table.audio.size()))
        fail("No such audio stream");
    return describeAudio(table.audio[std::size_t(stream)], withFormat != 0);
}

int DvdEngineControl::CurrentAudioStream()
{
    const NavSnapshot state = requirePlaying();
    if (streams(state).audio.empty())
        fail("No audio stream here");
    return state.domain == NavDomain::Title ? state.audioStream : 0;
}

void DvdEngineControl::setCurrentAudioStream(int stream)
{
    const NavSnapshot state = requirePlaying();
    if (stream < 0 || stream >= int(streams(state).audio.size()))
        fail("No such audio stream");
    if (state.domain != NavDomain::Title)
        return; // a menu has its one stream
    refuseIf(dvd::refuseAudioChange(stream, int(streams(state).audio.size()), availableMask(state.audioPhysical),
                                    state.restrictions));
    m_engine->navigation().setStreams(stream, -1, std::nullopt, -1);
}

int DvdEngineControl::SubpictureStreamCount()
{
    const NavSnapshot state = requirePlaying();
    return int(streams(state).subpictures.size());
}

DvdBool DvdEngineControl::SubpictureStreamEnabled(int stream)
{
    const NavSnapshot state = requirePlaying();
    if (stream < 0 || stream > 31)
        fail("No such subpicture stream");
    if (stream >= int(streams(state).subpictures.size()))
        return DvdFalse;
    if (state.domain != NavDomain::Title)
        return DvdTrue;
    return state.subpicturePhysical[std::size_t(stream)] >= 0 ? DvdTrue : DvdFalse;
}

QString DvdEngineControl::SubpictureLanguage(int stream)
{
    const NavSnapshot state = requirePlaying();
    const StreamTable &table = streams(state);
    if (stream < 0 || stream >= int(table.subpictures.size()))
        fail("No such subpicture stream");
    return languageName(table.subpictures[std::size_t(stream)].languageCode);
}

int DvdEngineControl::CurrentSubpictureStream()
{
    const NavSnapshot state = requirePlaying();
    if (streams(state).subpictures.empty())
        fail("No subpicture stream here");
    return state.domain == NavDomain::Title ? state.subpictureStream : 0;
}

void DvdEngineControl::setCurrentSubpictureStream(int stream)
{
    const NavSnapshot state = requirePlaying();
    if (stream < 0 || stream >= int(streams(state).subpictures.size()))
        fail("No such subpicture stream");
    if (state.domain != NavDomain::Title)
        return; // a menu's subpictures are its buttons
    refuseIf(dvd::refuseSubpictureChange(stream, int(streams(state).subpictures.size()), availableMask(state.subpicturePhysical),
                                         state.restrictions));
    m_engine->navigation().setStreams(-1, stream, std::nullopt, -1);
}

DvdBool DvdEngineControl::SubpictureOn()
{
    const NavSnapshot state = requirePlaying();
    return state.domain == NavDomain::Title && state.subpictureOn ? DvdTrue : DvdFalse;
}

void DvdEngineControl::setSubpictureOn(DvdBool on)
{
    const NavSnapshot state = requirePlaying();
    if (state.domain != NavDomain::Title)
        fail("Not playing a title");
    // Turning the display on or off is a subpicture change for the disc.
    refuseIf(dvd::refuseOperation(state.restrictions, dvd::UserOperation::SubpictureStreamChange));
    m_engine->navigation().setStreams(-1, -1, on != 0, -1);
}

int DvdEngineControl::AngleCount() { return requirePlaying().angleCount; }

int DvdEngineControl::CurrentAngle() { return requirePlaying().angle; }

void DvdEngineControl::setCurrentAngle(int angle)
{
    const NavSnapshot state = requirePlaying();
    if (angle < 1 || angle > state.angleCount)
        fail("No such angle");
    refuseIf(dvd::refuseAngleChange(angle, state.angleCount, state.restrictions));
    m_engine->navigation().setStreams(-1, -1, std::nullopt, angle);
}

DvdBool DvdEngineControl::OperationAllowed(int userOperation)
{
    const NavSnapshot state = requirePlaying();
    return dvd::isUserOperation(userOperation) && !dvd::prohibited(state.restrictions, userOperation) ? DvdTrue : DvdFalse;
}

void DvdEngineControl::ShowMenu(int menuId)
{
    const NavSnapshot state = requirePlaying();
    if (menuId < dvd::kFirstMenuId || menuId > dvd::kLastMenuId)
        fail("No such menu");
    refuseIf(m_menus.refuse(state, menuId));
    m_engine->navigation().callMenu(menuId);
    // A menu is there to be used: one called from a pause plays.
    setPaused(false);
}

void DvdEngineControl::PreRootMenuCall(int value)
{
    const NavSnapshot state = requirePlaying();
    if (value == 0)
        m_menuReturn.reset();
    else if (state.domain == NavDomain::Title) {
        m_menuReturn = positionOf(state);
        m_menuReturnTime = state.titleTime;
    }
}

int DvdEngineControl::PreSelectValue()
{
    requirePlaying();
    return m_engine->paused() ? 1 : 0;
}

void DvdEngineControl::PreSelectCall()
{
    requirePlaying();
    setPaused(false);
}

void DvdEngineControl::setPaused(bool paused)
{
    if (!m_engine || m_engine->paused() == paused)
        return;
    m_engine->setPaused(paused);
    update(); // the display's "Paused" comes or goes
    reportTransport();
}

QRect DvdEngineControl::pictureRect(const QSize &picture) const
{
    if (picture.isEmpty())
        return {};
    const QSize fitted = picture.scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void DvdEngineControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const LatestFrameSink::State shown = m_slot->state();
    if (!shown.picture.isNull()) {
        const QRect area = paintPicture(painter, shown.picture);
        paintOverlay(painter, codedHeight(shown.picture), shown.picture.pts, shown.picture.serial, area);
    } else {
        painter.fillRect(rect(), Qt::black);
        m_paintedSubpicture = QRect();
    }
    paintOsd(painter);
}

QRect DvdEngineControl::paintPicture(QPainter &painter, const engine::Picture &picture)
{
    // The engine makes the picture at the size it is shown at (the slot's wanted size, kept to
    // the area here), in YUV: its conversion to RGB goes straight into the window's buffer, so
    // painting costs no copy; only a picture made before a resize is scaled. Black goes only
    // where the picture does not.
    const QRect area = pictureRect(picture.displaySize.isEmpty() ? picture.size() : picture.displaySize);
    m_slot->setWantedSize(area.size());
    const QRegion bars = QRegion(rect()).subtracted(area);
    for (const QRect &bar : bars)
        painter.fillRect(bar, Qt::black);
    if (picture.yuv) {
        m_yuvPainter.paint(painter, *picture.yuv, area);
    } else if (picture.image.size() == area.size()) {
        painter.drawImage(area.topLeft(), picture.image);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(area, picture.image);
    }
    return area;
}

int DvdEngineControl::codedHeight(const engine::Picture &picture)
{
    // The image may have been made at the area's size; the display size keeps the coded height.
    return picture.displaySize.isEmpty() ? picture.size().height() : picture.displaySize.height();
}

void DvdEngineControl::paintOverlay(QPainter &painter, int codedHeight, Ticks90k pts, int serial, const QRect &area)
{
    m_paintedSubpicture = QRect();
    if (!m_engine || !m_stage) {
        m_paintedChoice.reset();
        return;
    }
    const interactive::SubpictureChoice choice = interactive::choiceFor(m_engine->snapshot());
    m_paintedChoice = choice;
    m_paintedVersion = m_stage->version();
    const std::optional<dvd::SubpictureTrack::Overlay> overlay = m_stage->overlayAt(pts, serial, choice);
    if (!overlay || overlay->image.isNull())
        return;
    const QSize video = interactive::videoSizeFor(codedHeight);
    painter.drawImage(dvd::videoToWidget(overlay->rect, QRectF(area), video), overlay->image);
    if (!overlay->visible.isEmpty())
        m_paintedSubpicture = dvd::videoToWidget(overlay->visible, QRectF(area), video).toAlignedRect();
}

void DvdEngineControl::resizeEvent(QResizeEvent *event)
{
    DvdControl::resizeEvent(event);
    update();
}

std::optional<QPoint> DvdEngineControl::toVideo(const QPoint &point) const
{
    const LatestFrameSink::State shown = m_slot->state();
    const QRect area = pictureRect(shown.picture.displaySize.isEmpty() ? shown.picture.size() : shown.picture.displaySize);
    if (area.isEmpty())
        return std::nullopt;
    // Buttons are in the disc's video coordinates: 720 wide, 576 or 480 high.
    return dvd::widgetToVideo(QPointF(point), QRectF(area), interactive::videoSizeFor(codedHeight(shown.picture)));
}

void DvdEngineControl::pressButton(const dvd::ButtonAction &action)
{
    switch (action.kind) {
    case dvd::ButtonAction::Kind::Select: m_engine->navigation().selectButton(action.button); break;
    case dvd::ButtonAction::Kind::Activate: m_engine->navigation().activateButton(action.button); break;
    case dvd::ButtonAction::Kind::None: break;
    }
    update();
}

void DvdEngineControl::mouseMoveEvent(QMouseEvent *event)
{
    try {
        if (m_engine && m_state == State::Playing)
            pressButton(interactive::ButtonInput(m_engine->snapshot()).mouseMove(toVideo(event->position().toPoint())));
    } catch (...) {
    }
}

void DvdEngineControl::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    try {
        if (m_engine && m_state == State::Playing && event->button() == Qt::LeftButton)
            pressButton(interactive::ButtonInput(m_engine->snapshot()).click(toVideo(event->position().toPoint())));
    } catch (...) {
    }
    DvdControl::mousePressEvent(event);
}

void DvdEngineControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Not a second press: the first one already went to the disc's button, if any.
    if (event->button() == Qt::LeftButton)
        m_fullScreen.toggle();
}

void DvdEngineControl::keyPressEvent(QKeyEvent *event)
{
    // While the offer to resume is asked, a key is its answer and nothing else.
    if (answerResumeOffer(event->key()))
        return;
    const interactive::KeyMeaning meaning =
        interactive::keyMeaning(event->key(), event->modifiers(), m_fullScreen.active(), m_osd.keyListShown());
    const interactive::KeyContext context = keyContext();
    if (!runAreaAction(interactive::decideKey(meaning, context)))
        DvdControl::keyPressEvent(event);
}
