#include "dvd/dvdenginecontrol.h"

#include "dvd/engine/engine.h"
#include "dvd/engine/languagenames.h"
#include "dvd/engine/streamdescription.h"
#include "dvd/engine/videosink.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

using namespace engine;

namespace {

[[noreturn]] void fail(const char *text) { throw DvdError(text); }

} // namespace

DvdEngineControl::DvdEngineControl(QWidget *parent) : DvdEngineControl(parent, Options{}) {}

DvdEngineControl::DvdEngineControl(QWidget *parent, Options options)
    : DvdControl(parent), m_options(std::move(options)), m_slot(std::make_unique<LatestFrameSink>([this] { requestRepaint(); }))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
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
    m_engine.reset();
    showError(QString());
}

void DvdEngineControl::drainEvents()
{
    m_drainPosted = false;
    if (!m_engine)
        return;
    for (const EngineEvent &event : m_engine->takeEvents()) {
        if (event.kind == EngineEvent::Kind::Stopped) {
            // The disc ended (or failed): black, or the reason on black.
            m_engine.reset();
            m_state = State::Stopped;
            showError(event.text);
            return;
        }
    }
}

void DvdEngineControl::setDVDDirectory(const QString &directory)
{
    // Another folder is another disc: what was loaded (and playing) goes.
    if (directory != m_directory && (m_engine || m_disc)) {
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
    if (m_engine && m_discDirectory == m_directory)
        return; // already playing this disc
    teardown();
    try {
        DiscInfo disc = DiscInfo::load(m_directory);
        EngineConfig config;
        config.sinks.push_back(m_slot.get());
        if (m_options.observer)
            config.sinks.push_back(m_options.observer);
        config.audioOutput = m_options.audioOutput;
        config.subpictures = m_options.subpictures;
        config.overlay = m_options.overlay;
        config.wake = [this] {
            if (!m_drainPosted.exchange(true))
                QMetaObject::invokeMethod(this, [this] { drainEvents(); }, Qt::QueuedConnection);
        };
        m_engine = std::make_unique<Engine>(disc, std::move(config));
        m_disc = std::move(disc);
        m_discDirectory = m_directory;
        m_state = State::Playing;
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
    requirePlaying();
    setFocus(Qt::OtherFocusReason);
    std::optional<ResumePoint> resume = std::exchange(m_resume, std::nullopt);
    if (resume && resume->disc == m_discDirectory) {
        // Unreachable (damaged disc, changed folder): playback simply goes on from first play.
        try {
            m_engine->navigation().resumeAt(resume->position);
        } catch (const DvdError &) {
        }
    }
}

void DvdEngineControl::PreStopCall()
{
    if (!m_engine) {
        m_resume.reset();
        return;
    }
    const NavSnapshot state = m_engine->snapshot();
    if (state.domain != NavDomain::Title) {
        m_resume.reset();
        return;
    }
    ResumePoint point;
    point.disc = m_discDirectory;
    point.position.title = state.title;
    point.position.chapter = std::max(1, state.chapter);
    point.position.sector = state.sector;
    point.position.audio = state.audioStream;
    point.position.subpicture = state.subpictureStream;
    point.position.subpictureOn = state.subpictureOn;
    point.position.angle = state.angle;
    m_resume = point;
}

void DvdEngineControl::Stop()
{
    if (m_state == State::NoDisc)
        return;
    teardown();
    m_state = State::Stopped;
}

const DiscInfo &DvdEngineControl::requireDisc() const
{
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

int DvdEngineControl::CurrentTitle()
{
    const NavSnapshot state = requirePlaying();
    if (state.domain != NavDomain::Title)
        fail("Not playing a title");
    return state.title;
}

int DvdEngineControl::CurrentChapter()
{
    const NavSnapshot state = requirePlaying();
    if (state.domain != NavDomain::Title)
        fail("Not playing a title");
    return state.chapter;
}

void DvdEngineControl::PlayTitle(int title)
{
    const NavSnapshot state = requirePlaying();
    if (title < 1 || title > int(m_disc->titles.size()))
        fail("No such title");
    if (state.restrictions.title_play)
        fail("The disc does not allow playing a title now");
    m_engine->navigation().playTitle(title);
}

void DvdEngineControl::PlayChapterInTitle(int title, int chapter)
{
    const NavSnapshot state = requirePlaying();
    if (title < 1 || title > int(m_disc->titles.size()))
        fail("No such title");
    if (chapter < 1 || chapter > m_disc->titles[std::size_t(title - 1)].chapters)
        fail("No such chapter");
    if (state.restrictions.time_or_chapter_search)
        fail("The disc does not allow playing a chapter now");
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
    if (state.audioPhysical[std::size_t(stream)] < 0)
        fail("This audio stream is not available here");
    if (state.restrictions.audio_stream_change)
        fail("The disc does not allow changing the audio stream now");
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
        return;
    if (state.restrictions.subpic_stream_change)
        fail("The disc does not allow changing the subpicture stream now");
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
    m_engine->navigation().setStreams(-1, -1, on != 0, -1);
}

int DvdEngineControl::AngleCount() { return requirePlaying().angleCount; }

int DvdEngineControl::CurrentAngle() { return requirePlaying().angle; }

void DvdEngineControl::setCurrentAngle(int angle)
{
    const NavSnapshot state = requirePlaying();
    if (angle < 1 || angle > state.angleCount)
        fail("No such angle");
    if (state.restrictions.angle_change)
        fail("The disc does not allow changing the angle now");
    m_engine->navigation().setStreams(-1, -1, std::nullopt, angle);
}

DvdBool DvdEngineControl::OperationAllowed(int) { fail("Not supported yet"); }

void DvdEngineControl::ShowMenu(int menuId)
{
    requirePlaying();
    if (menuId < 2 || menuId > 7)
        fail("No such menu");
    m_engine->navigation().callMenu(menuId);
}

void DvdEngineControl::PreRootMenuCall(int) { fail("Not supported yet"); }

int DvdEngineControl::PreSelectValue() { fail("Not supported yet"); }

void DvdEngineControl::PreSelectCall() { fail("Not supported yet"); }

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
    painter.fillRect(rect(), Qt::black);
    const LatestFrameSink::State shown = m_slot->state();
    if (!shown.picture.image.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(pictureRect(shown.picture.image.size()), shown.picture.image);
    } else if (!shown.message.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, shown.message);
    }
}

void DvdEngineControl::resizeEvent(QResizeEvent *event)
{
    DvdControl::resizeEvent(event);
    update();
}

std::optional<QPoint> DvdEngineControl::toVideo(const QPoint &point) const
{
    const LatestFrameSink::State shown = m_slot->state();
    const QRect area = pictureRect(shown.picture.image.size());
    if (area.isEmpty() || !area.contains(point))
        return std::nullopt;
    // Buttons are in the coded picture's coordinates: 720 wide, 576 or 480 high.
    const int codedHeight = shown.picture.image.height();
    const int x = (point.x() - area.x()) * 720 / area.width();
    const int y = (point.y() - area.y()) * codedHeight / area.height();
    return QPoint(x, y);
}

void DvdEngineControl::mouseMoveEvent(QMouseEvent *event)
{
    try {
        if (m_engine) {
            if (const std::optional<QPoint> at = toVideo(event->position().toPoint()))
                m_engine->navigation().selectButtonAt(at->x(), at->y());
        }
    } catch (...) {
    }
}

void DvdEngineControl::mousePressEvent(QMouseEvent *event)
{
    try {
        if (m_engine && event->button() == Qt::LeftButton) {
            if (const std::optional<QPoint> at = toVideo(event->position().toPoint()))
                m_engine->navigation().activateButtonAt(at->x(), at->y());
        }
    } catch (...) {
    }
    DvdControl::mousePressEvent(event);
}

void DvdEngineControl::keyPressEvent(QKeyEvent *event)
{
    try {
        if (m_engine) {
            NavReader &nav = m_engine->navigation();
            switch (event->key()) {
            case Qt::Key_Left: nav.moveButton(-1, 0); return;
            case Qt::Key_Right: nav.moveButton(1, 0); return;
            case Qt::Key_Up: nav.moveButton(0, -1); return;
            case Qt::Key_Down: nav.moveButton(0, 1); return;
            case Qt::Key_Return:
            case Qt::Key_Enter: nav.activateButton(); return;
            default: break;
            }
        }
    } catch (...) {
    }
    DvdControl::keyPressEvent(event);
}
