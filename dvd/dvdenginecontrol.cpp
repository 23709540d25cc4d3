/*
 * Joins the DvdControl interface to the parts that do the work: the session for starting and
 * stopping, the operations object for titles, streams, angles and menus, the video area for
 * painting and input, and the transport for playback facts and commands. Most methods forward the
 * call, converting between bool and DvdBool where needed, and let exceptions pass through to the
 * caller. The constructor wires the signals of the session and the area once, and Qt's widget
 * events are handed to the area.
 */
#include "dvd/dvdenginecontrol.h"

#include "dvd/engine/audiooutput.h"

#include <QPainter>

namespace {

// True has to become -1: converting the bool directly would give 1, which does not compare equal
// to DvdTrue.
DvdBool dvdBool(bool value) { return value ? DvdTrue : DvdFalse; }

} // namespace

DvdEngineControl::DvdEngineControl(QWidget *parent) : DvdEngineControl(parent, Options{}) {}

DvdEngineControl::DvdEngineControl(QWidget *parent, Options options)
    : DvdControl(parent), m_session(std::move(options)), m_area(*this, m_session, m_operations)
{
    // The session reports a bool and the interface's signal carries a DvdBool, so a lambda
    // converts in between. Passing this as the context ends the connection when the control is
    // destroyed.
    connect(&m_session, &DvdSession::menuAvailability, this, [this](int menuId, bool available) { emit OnShowMenu(menuId, dvdBool(available)); });
    connect(&m_session, &DvdSession::factsChanged, this, [this] { m_transport.report(); });
    // Connects signal to signal, so a seek made in the area is re-emitted by the transport's own
    // object without a slot here.
    connect(&m_area, &VideoArea::seeked, &m_transport.transportSignals(), &TransportSignals::seeked);
}

DvdEngineControl::~DvdEngineControl() = default;

void DvdEngineControl::setDVDDirectory(const QString &directory) { m_session.setDirectory(directory); }
void DvdEngineControl::Play() { m_session.play(); }

void DvdEngineControl::PostStartCall()
{
    m_session.postStart();
    // Runs after postStart(), so the focus stays where it was if that throws. With the focus here,
    // key presses reach keyPressEvent().
    setFocus(Qt::OtherFocusReason);
}

void DvdEngineControl::PreStopCall() { m_session.preStop(); }
void DvdEngineControl::Stop() { m_session.stop(); }

int DvdEngineControl::TitleCount() { return m_operations.titleCount(); }
int DvdEngineControl::CurrentTitle() { return m_operations.currentTitle(); }
int DvdEngineControl::CurrentChapter() { return m_operations.currentChapter(); }
int DvdEngineControl::ChapterCount(int title) { return m_operations.chapterCount(title); }
void DvdEngineControl::PlayTitle(int title) { m_operations.playTitle(title); }
void DvdEngineControl::PlayChapterInTitle(int title, int chapter) { m_operations.playChapterInTitle(title, chapter); }

int DvdEngineControl::AudioStreamCount() { return m_operations.audioStreamCount(); }
DvdBool DvdEngineControl::AudioStreamEnabled(int stream) { return dvdBool(m_operations.audioStreamEnabled(stream)); }
// Compares with 0 and not with DvdTrue, so 1 counts as true just as -1 does.
QString DvdEngineControl::AudioLanguage(int stream, DvdBool withFormat) { return m_operations.audioLanguage(stream, withFormat != 0); }
int DvdEngineControl::CurrentAudioStream() { return m_operations.currentAudioStream(); }
void DvdEngineControl::setCurrentAudioStream(int stream) { m_operations.setCurrentAudioStream(stream); }

int DvdEngineControl::SubpictureStreamCount() { return m_operations.subpictureStreamCount(); }
DvdBool DvdEngineControl::SubpictureStreamEnabled(int stream) { return dvdBool(m_operations.subpictureStreamEnabled(stream)); }
QString DvdEngineControl::SubpictureLanguage(int stream) { return m_operations.subpictureLanguage(stream); }
int DvdEngineControl::CurrentSubpictureStream() { return m_operations.currentSubpictureStream(); }
void DvdEngineControl::setCurrentSubpictureStream(int stream) { m_operations.setCurrentSubpictureStream(stream); }
DvdBool DvdEngineControl::SubpictureOn() { return dvdBool(m_operations.subpictureOn()); }
void DvdEngineControl::setSubpictureOn(DvdBool on) { m_operations.setSubpictureOn(on != 0); }

int DvdEngineControl::AngleCount() { return m_operations.angleCount(); }
int DvdEngineControl::CurrentAngle() { return m_operations.currentAngle(); }
void DvdEngineControl::setCurrentAngle(int angle) { m_operations.setCurrentAngle(angle); }

DvdBool DvdEngineControl::OperationAllowed(int userOperation) { return dvdBool(m_operations.operationAllowed(userOperation)); }
void DvdEngineControl::ShowMenu(int menuId) { m_operations.showMenu(menuId); }
void DvdEngineControl::PreRootMenuCall(int value) { m_session.preRootMenu(value); }

int DvdEngineControl::PreSelectValue()
{
    // Called for its exception: when nothing plays this throws, so a 0 from here means playing and
    // not paused.
    m_session.requirePlaying();
    return m_session.paused() ? 1 : 0;
}

void DvdEngineControl::PreSelectCall()
{
    // The snapshot is not used; the call makes the method fail before the pause state is touched
    // when nothing plays.
    m_session.requirePlaying();
    m_session.setPaused(false);
}

void DvdEngineControl::setChosenDisc(const QString &dvdDir) { m_area.setChosenDisc(dvdDir); }

// The sound library loads meanwhile, so that Play's engine finds it loaded when it opens the sound.
void DvdEngineControl::prepareToPlay() { engine::SdlAudioOutput::loadLibraryInBackground(); }

TransportFacts DvdEngineControl::transportFacts() { return m_transport.facts(); }

bool DvdEngineControl::runTransport(TransportCommand command, std::chrono::microseconds time)
{
    // The transport may find no action for a command; then nothing is run and the caller gets
    // false.
    const std::optional<interactive::AreaAction> action = m_transport.actionFor(command, time);
    if (!action)
        return false;
    m_area.run(*action);
    // The answer is worked out from the action itself, so having run something does not by itself
    // mean true.
    return SessionTransport::actedOn(*action);
}

void DvdEngineControl::setTransportVolume(int percent) { m_area.setVolume(percent); }

void DvdEngineControl::paintEvent(QPaintEvent *)
{
    // Created inside the paint event because Qt allows painting on a widget only there; it
    // finishes when it goes out of scope.
    QPainter painter(this);
    m_area.paint(painter);
}

void DvdEngineControl::resizeEvent(QResizeEvent *event)
{
    DvdControl::resizeEvent(event);
    // Schedules a repaint through paintEvent(), so the area is drawn again for the new size.
    update();
}

void DvdEngineControl::mouseMoveEvent(QMouseEvent *event) { m_area.mouseMove(event); }

void DvdEngineControl::mousePressEvent(QMouseEvent *event)
{
    m_area.mousePress(event);
    // The press goes on to the base class as well, unlike moves, double clicks and wheel turns,
    // which are given to the area alone.
    DvdControl::mousePressEvent(event);
}

void DvdEngineControl::mouseDoubleClickEvent(QMouseEvent *event) { m_area.mouseDoubleClick(event); }

void DvdEngineControl::keyPressEvent(QKeyEvent *event)
{
    // QWidget ignores a key it has no use for, and Qt then offers it to the parent. Passing on
    // keys the area has handled could make them act twice.
    if (!m_area.keyPress(event))
        DvdControl::keyPressEvent(event);
}

void DvdEngineControl::wheelEvent(QWheelEvent *event) { m_area.wheel(event); }
