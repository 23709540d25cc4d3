/*
 * Paints the session's newest picture into the host widget, lays the subpicture and the on-screen
 * display over it, and turns pointer, key and wheel input into engine and session calls. Each
 * paint records what it drew; follow() and watchOsd() compare a new navigation state with those
 * records and ask for a repaint on a difference. Painting runs picture, subpicture, display in
 * that order, because the display avoids the rectangle the subpicture step leaves behind. Keys and
 * position bar clicks both pass through decideKey() and run(), so a seek behaves the same from
 * either.
 */
#include "dvd/videoarea.h"

#include "dvd/error/dvderror.h"
#include "dvd/engine/engine.h"
#include "dvd/engine/videosink.h"
#include "dvd/disc/subpicture.h"
#include "dvd/disc/videogeometry.h"
#include "dvd/interactive/buttoninput.h"
#include "dvd/interactive/videoareainput.h"
#include "dvd/sessiontransport.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

using namespace engine;

namespace {

constexpr int VolumeStep = 5;

} // namespace

VideoArea::VideoArea(QWidget &host, DvdSession &session, DiscOperations &operations)
    : m_host(host), m_session(session), m_operations(operations), m_fullScreen(host)
{
    // Qt no longer clears the background before a paint, so paint() has to cover the whole widget
    // itself; this is why the bars and the pictureless area are filled with black.
    m_host.setAttribute(Qt::WA_OpaquePaintEvent);
    m_host.setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a mouse button is held, and hovering could not
    // select a disc button.
    m_host.setMouseTracking(true);
    // Display times are milliseconds on this clock, so it must run before the first osdNow().
    m_osdClock.start();
    m_osdExpiry.setSingleShot(true);
    // scheduleOsd() repaints without the expired item and arms the timer again for the next one,
    // if there is one.
    connect(&m_osdExpiry, &QTimer::timeout, this, [this] { scheduleOsd(); });
    connect(&m_session, &DvdSession::repaintWanted, this, [this] { m_host.update(); });
    connect(&m_session, &DvdSession::followed, this, [this](const NavSnapshot &state) { follow(state); });
    connect(&m_session, &DvdSession::tornDown, this, [this] { forget(); });
    connect(&m_session, &DvdSession::normalSpeedAgain, this, [this] { showOsdMessage(interactive::speedText({})); });
    connect(&m_session, &DvdSession::engineNotice, this, [this](const QString &text) { showOsdMessage(text); });
}

void VideoArea::forget()
{
    // With no painted choice on record, the next follow() asks for a repaint whatever the state
    // is.
    m_paintedChoice.reset();
    m_osd.clear();
    // The next state is then compared with nothing, not with the disc that was torn down.
    m_osdWatched.reset();
}

void VideoArea::follow(const NavSnapshot &state)
{
    watchOsd(state);
    const interactive::SubpictureStage *stage = m_session.stage();
    // A still gets no new frame to trigger a paint, so a changed choice or stage version has to.
    // The version counts only while a stage exists.
    if (!m_paintedChoice || *m_paintedChoice != interactive::choiceFor(state) || (stage && m_paintedVersion != stage->version()))
        m_host.update();
}

// --- Painting ---

QRect VideoArea::pictureRect(const engine::Picture &picture) const
{
    // A picture without a display size is fitted by its pixel size, as if its pixels were square.
    return dvd::letterboxRect(m_host.size(), picture.displaySize.isEmpty() ? picture.size() : picture.displaySize);
}

void VideoArea::paint(QPainter &painter)
{
    const LatestFrameSink::State shown = m_session.slot().takeForPaint();
    if (!shown.picture.isNull()) {
        const QRect area = paintPicture(painter, shown.picture);
        // The overlay is looked up at this picture's own pts and serial, not at a clock time, so
        // the subpicture matches the frame being painted.
        paintOverlay(painter, codedHeight(shown.picture), shown.picture.pts, shown.picture.serial, area);
    } else {
        painter.fillRect(m_host.rect(), Qt::black);
        // Otherwise paintOsd() would keep clear of a subtitle that is no longer on screen.
        m_paintedSubpicture = QRect();
    }
    paintOsd(painter);
}

QRect VideoArea::paintPicture(QPainter &painter, const engine::Picture &picture)
{
    // The engine hands the decoded picture over in YUV: it is scaled and converted in one pass
    // straight into the window's buffer, so painting costs no copy. Black goes only where the
    // picture does not.
    const QRect area = pictureRect(picture);
    // Told on each paint, so a resized window passes its new size on with the next one.
    m_session.slot().setWantedSize(area.size());
    // A 4:3 picture in a 1000x600 host is 800x600, which leaves 200 pixels of width to the bars.
    // Filling just these avoids painting pixels twice.
    const QRegion bars = QRegion(m_host.rect()).subtracted(area);
    for (const QRect &bar : bars)
        painter.fillRect(bar, Qt::black);
    if (picture.yuv) {
        m_yuvPainter.setFilter(m_session.pictureScaler());
        m_yuvPainter.paint(painter, *picture.yuv, area);
    } else if (picture.image.size() == area.size()) {
        // An image already at the area's size is drawn pixel for pixel, with no scaling. Other
        // sizes, such as one made before a resize, take the smooth scaling below.
        painter.drawImage(area.topLeft(), picture.image);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(area, picture.image);
    }
    return area;
}

int VideoArea::codedHeight(const engine::Picture &picture)
{
    // The image may have been made at the area's size; the display size keeps the coded height.
    return picture.displaySize.isEmpty() ? picture.size().height() : picture.displaySize.height();
}

void VideoArea::paintOverlay(QPainter &painter, int codedHeight, Ticks90k pts, int serial, const QRect &area)
{
    m_paintedSubpicture = QRect();
    Engine *const engine = m_session.engine();
    interactive::SubpictureStage *const stage = m_session.stage();
    if (!engine || !stage) {
        // Nothing was laid over the picture, so follow() must ask for a repaint once there may be
        // something to lay.
        m_paintedChoice.reset();
        return;
    }
    const interactive::SubpictureChoice choice = interactive::choiceFor(engine->snapshot());
    // Recorded before the lookup, so that a choice with no overlay to show also counts as painted.
    // Recording it after the early return would make follow() repaint again and again.
    m_paintedChoice = choice;
    m_paintedVersion = stage->version();
    const std::optional<dvd::SubpictureTrack::Overlay> overlay = stage->overlayAt(pts, serial, choice);
    if (!overlay || overlay->image.isNull())
        return;
    const QSize video = interactive::videoSizeFor(codedHeight);
    dvd::blendOnto(painter, QRectF(area), video, overlay->image, overlay->rect);
    // toAlignedRect() rounds outward, so the rectangle covers the subtitle's edge pixels too. With
    // 720x576 video in a 1440x1152 area, a 520x60 subtitle takes up 1040x120 widget pixels.
    if (!overlay->visible.isEmpty())
        m_paintedSubpicture = dvd::videoToWidget(overlay->visible, QRectF(area), video).toAlignedRect();
}

void VideoArea::paintOsd(QPainter &painter)
{
    const LatestFrameSink::State shown = m_session.slot().state();
    if (shown.picture.isNull())
        interactive::paintNotice(painter, m_host.rect(), noticeLine());
    // Kept for watchOsd(), which compares a fresh frame with it, and for clickPositionBar(), which
    // needs the length of the bar the viewer sees.
    m_paintedOsd = osdFrame();
    // Cleared before the early return, so osdBox() is empty when no lines are drawn.
    m_paintedOsdBox = QRect();
    if (m_paintedOsd.empty())
        return;
    // A disc menu's buttons and the subtitle showing stay clear: the lines go to a corner none
    // of them covers.
    std::vector<QRect> buttons;
    // Set by paintOverlay() or cleared by paint() earlier in the same paint, so it belongs to the
    // picture now on screen.
    if (!m_paintedSubpicture.isEmpty())
        buttons.push_back(m_paintedSubpicture);
    // Over a picture the display keeps to the picture itself, not the bars beside or above it.
    QRect osdArea = m_host.rect();
    if (!shown.picture.isNull())
        osdArea = pictureRect(shown.picture);
    if (Engine *const engine = m_session.engine(); engine && !shown.picture.isNull()) {
        const interactive::ButtonInput input(engine->snapshot());
        const QRect &area = osdArea;
        const QSize video = interactive::videoSizeFor(codedHeight(shown.picture));
        // Button numbers start at 1 and include the count itself; a number without a button is
        // skipped.
        for (int n = 1; n <= input.table().count(); ++n)
            if (const dvd::MenuButton *button = input.table().button(n))
                buttons.push_back(dvd::videoToWidget(button->rect, QRectF(area), video).toAlignedRect());
    }
    m_paintedOsdBox = m_osdLayer.paint(painter, osdArea, m_paintedOsd, buttons);
}

// --- The pointer, the keys and the wheel ---

std::optional<QPoint> VideoArea::toVideo(const QPoint &point) const
{
    const LatestFrameSink::State shown = m_session.slot().state();
    const QRect area = pictureRect(shown.picture);
    // With no area there is no scale to divide by, so the pointer has no place in the video.
    if (area.isEmpty())
        return std::nullopt;
    // Buttons are in the disc's video coordinates: 720 wide, 576 or 480 high.
    return dvd::widgetToVideo(QPointF(point), QRectF(area), interactive::videoSizeFor(codedHeight(shown.picture)));
}

// Needs an engine: the pointer handlers check for one before calling.
void VideoArea::pressButton(const dvd::ButtonAction &action)
{
    Navigation &navigation = m_session.engine()->navigation();
    switch (action.kind) {
    case dvd::ButtonAction::Kind::Select: navigation.selectButton(action.button); break;
    case dvd::ButtonAction::Kind::Activate: navigation.activateButton(action.button); break;
    case dvd::ButtonAction::Kind::None: break;
    }
    // The highlight is read from the engine's snapshot while painting, so a repaint is what makes
    // a new selection visible.
    m_host.update();
}

void VideoArea::mouseMove(QMouseEvent *event)
{
    // Exceptions must not leave a Qt event handler, so a move the engine refuses is dropped
    // without a message.
    try {
        if (Engine *const engine = m_session.engine(); engine && m_session.state() == DvdSession::State::Playing)
            pressButton(interactive::ButtonInput(engine->snapshot()).mouseMove(toVideo(event->position().toPoint())));
    } catch (...) {
    }
}

// A disc button goes before the position bar: the bar is tried only when the click hits no button.
// If the bar takes the click, pressButton() is skipped.
void VideoArea::mousePress(QMouseEvent *event)
{
    m_host.setFocus(Qt::MouseFocusReason);
    try {
        if (Engine *const engine = m_session.engine(); engine && m_session.state() == DvdSession::State::Playing && event->button() == Qt::LeftButton) {
            const dvd::ButtonAction press = interactive::ButtonInput(engine->snapshot()).click(toVideo(event->position().toPoint()));
            // Where no disc button is under the pointer, the display's position bar may be.
            if (press.kind != dvd::ButtonAction::Kind::None || !clickPositionBar(event->position().toPoint()))
                pressButton(press);
        }
    } catch (...) {
    }
}

void VideoArea::mouseDoubleClick(QMouseEvent *event)
{
    // Not a second press: the first one already went to the disc's button, if any. On the
    // position bar it is a second place asked for, never full screen.
    if (event->button() != Qt::LeftButton)
        return;
    try {
        if (m_session.engine() && m_session.state() == DvdSession::State::Playing && clickPositionBar(event->position().toPoint()))
            return;
    } catch (...) {
    }
    // Also reached when nothing is playing or when the attempt on the bar threw, so a double click
    // off the bar always switches full screen.
    m_fullScreen.toggle();
}

bool VideoArea::keyPress(QKeyEvent *event)
{
    // While the offer to resume is asked, a key is its answer and nothing else.
    if (const std::optional<bool> resumed = m_session.answerResumeOffer(event->key())) {
        // The optional tells whether the offer took the key, the bool inside it whether playback
        // was resumed. A declined offer shows no place, but the repaint below still runs.
        if (*resumed)
            m_osd.showPlace(osdNow());
        scheduleOsd();
        return true;
    }
    // The same key can mean different things in full screen or with the key list open, so both
    // states go into the decision.
    const interactive::KeyMeaning meaning =
        interactive::keyMeaning(event->key(), event->modifiers(), m_fullScreen.active(), m_osd.keyListShown());
    return run(interactive::decideKey(meaning, m_session.keyContext()));
}

void VideoArea::wheel(QWheelEvent *event)
{
    if (const int steps = interactive::wheelSteps(event->angleDelta().y(), m_wheelPending))
        changeVolume(steps);
    // Accepted even when the turn gave no whole step, so that a parent widget does not scroll
    // instead.
    event->accept();
}

// Returns false only for Unhandled. A DvdError becomes a line on the display and still counts as
// handled; other exceptions go on to the caller.
bool VideoArea::run(const interactive::AreaAction &action)
{
    using Kind = interactive::AreaAction::Kind;
    try {
        switch (action.kind) {
        case Kind::Unhandled: return false;
        case Kind::None: break;
        case Kind::Button: pressButton(action.button); break;
        case Kind::Seek:
            // Comes first because it may throw: then neither the place is shown nor seeked()
            // emitted for a seek that did not happen.
            m_session.engine()->navigation().seekTime(action.title, action.time);
            m_osd.showPlace(osdNow());
            if (!action.message.isEmpty())
                m_osd.showMessage(action.message, osdNow());
            scheduleOsd();
            // Ticks of 90 kHz to microseconds: 90000 ticks give 1000000. Multiplying first keeps
            // short times, as 1 tick gives 11 where dividing first would give 0.
            emit seeked(std::chrono::microseconds(action.time.count() * 100 / 9));
            break;
        case Kind::Chapter:
            // The speed is reset before the jump, so it stays normal even if playChapter() throws.
            // A seek leaves the speed alone.
            m_session.backToNormalSpeed();
            m_session.engine()->navigation().playChapter(action.title, action.chapter);
            m_osd.showPlace(osdNow());
            scheduleOsd();
            break;
        case Kind::Pause: m_session.setPaused(true); break;
        case Kind::Speed:
            m_session.setSpeed(action.speed);
            showOsdMessage(action.message);
            break;
        case Kind::StepFrame: m_session.engine()->stepFrame(); break;
        case Kind::Resume: m_session.setPaused(false); break;
        case Kind::Message: showOsdMessage(action.message); break;
        case Kind::ToggleFullScreen: m_fullScreen.toggle(); break;
        case Kind::LeaveFullScreen: m_fullScreen.leave(); break;
        case Kind::Volume: changeVolume(action.steps); break;
        case Kind::ToggleMute: toggleMute(); break;
        case Kind::ShowInfo:
            m_osd.showPlace(osdNow());
            scheduleOsd();
            break;
        case Kind::Screenshot: takeScreenshot(); break;
        case Kind::ToggleKeyList:
            m_osd.toggleKeyList();
            m_host.update();
            break;
        case Kind::CloseKeyList:
            m_osd.closeKeyList();
            m_host.update();
            break;
        }
    } catch (const DvdError &error) {
        showOsdMessage(QString::fromUtf8(error.what()));
    }
    return true;
}

// --- The volume ---

void VideoArea::showVolume() { showOsdMessage(interactive::volumeText(m_session.volumePercent(), m_session.muted())); }

// Three steps up from 50 give 65; one step up from 98 stops at 100, and one down from 3 stops at
// 0.
void VideoArea::changeVolume(int steps)
{
    // Turning it up or down is wanting to hear it.
    m_session.setVolume(std::clamp(m_session.volumePercent() + steps * VolumeStep, 0, 100), false);
    showVolume();
}

void VideoArea::toggleMute()
{
    // The level is passed on unchanged, so unmuting returns to the volume from before.
    m_session.setVolume(m_session.volumePercent(), !m_session.muted());
    showVolume();
}

void VideoArea::setVolume(int percent)
{
    m_session.setVolume(std::clamp(percent, 0, 100), false);
    showVolume();
}

// --- The on-screen display and the line on black ---

interactive::OsdFacts VideoArea::osdFacts() const
{
    interactive::OsdFacts facts;
    Engine *const engine = m_session.engine();
    // Unless a disc is playing, the facts keep their defaults and the display has no place to
    // show.
    if (!engine || m_session.state() != DvdSession::State::Playing)
        return facts;
    // One snapshot serves all the fields, so title, chapter and position belong to the same
    // moment.
    const NavSnapshot state = engine->snapshot();
    facts.inTitle = state.domain == NavDomain::Title;
    facts.showsButtons = interactive::ButtonInput(state).showsButtons();
    facts.title = state.title;
    facts.chapter = state.chapter;
    facts.position = state.titleTime;
    facts.length = state.titleLength;
    if (const std::optional<interactive::PositionBar> bar = interactive::PositionBar::of(state))
        facts.chapterStarts = bar->chapterStarts;
    facts.paused = engine->paused();
    // The speed text stays empty at normal speed.
    if (const Speed speed = engine->speed(); !speed.normal())
        facts.speed = interactive::speedText(speed);
    return facts;
}

bool VideoArea::clickPositionBar(const QPoint &point)
{
    // The track is thin: a click a little above or below it still counts.
    const QRect track = m_osdLayer.barTrack();
    // paintOsd() skips the layer when the frame is empty, so the track may be from an earlier
    // paint; the painted frame must have a bar too. A track 8 pixels high accepts clicks over 24:
    // its own 8, 8 above and 8 below.
    if (track.isEmpty() || !m_paintedOsd.bar || !track.adjusted(0, -track.height(), 0, track.height()).contains(point))
        return false;
    const Ticks90k time = interactive::barTimeAt(point.x(), m_paintedOsd.bar->length, track);
    interactive::KeyMeaning meaning;
    meaning.command = interactive::VideoAreaCommand::SeekTo;
    // 90 ticks make a millisecond, so 5400000 ticks become 60000 ms, one minute.
    meaning.time = std::chrono::milliseconds(time.count() / 90);
    return run(interactive::decideKey(meaning, m_session.keyContext()));
}

void VideoArea::takeScreenshot()
{
    // What the last paint showed: the picture in the slot, the subpicture over it at its time.
    const LatestFrameSink::State shown = m_session.slot().state();
    Engine *const engine = m_session.engine();
    interactive::SubpictureStage *const stage = m_session.stage();
    if (shown.picture.isNull() || !engine || !stage) {
        showOsdMessage(QStringLiteral("No picture to save"));
        return;
    }
    interactive::ScreenshotSource source;
    source.picture = shown.picture;
    source.shownSize = pictureRect(shown.picture).size();
    source.videoSize = interactive::videoSizeFor(codedHeight(shown.picture));
    const interactive::SubpictureChoice choice = interactive::choiceFor(engine->snapshot());
    // The same lookup as in paintOverlay(), so the saved subtitle belongs to the saved picture and
    // not to a later moment.
    if (const auto overlay = stage->overlayAt(shown.picture.pts, shown.picture.serial, choice); overlay && !overlay->image.isNull()) {
        source.overlay = overlay->image;
        source.overlayRect = overlay->rect;
    }
    const interactive::OsdFacts facts = osdFacts();
    QString volume = m_session.requireDisc().volumeName;
    if (volume.isEmpty())
        volume = SessionTransport::discNameOf(m_session.discDirectory()); // a folder names no volume
    // Outside a title, as in a menu, the name is built with title 0.
    const QString name = interactive::screenshotFileName(volume, facts.inTitle ? facts.title : 0, facts.position);
    // The source is moved into the writer and must not be used after this call. The callback holds
    // a bare `this`, so it may run only while the area lives.
    m_screenshots.save(std::move(source), interactive::ScreenshotWriter::defaultFolder(), name,
                       [this](const interactive::ScreenshotResult &result) {
                           // A line in the display either way: a failed screenshot is no reason to stop anything.
                           showOsdMessage(result.path.isEmpty() ? QStringLiteral("Screenshot not saved: ") + result.error
                                                                : QStringLiteral("Saved ") + QFileInfo(result.path).fileName());
                       });
}

interactive::OsdFrame VideoArea::osdFrame() const
{
    interactive::OsdFrame frame = m_osd.frame(osdFacts(), osdNow());
    // The offer is part of the frame, so its appearing, changing or going away makes watchOsd()
    // repaint like any other line.
    if (const QString offer = m_session.resumeOfferLine(); !offer.isEmpty())
        frame.lines << offer;
    return frame;
}

// The first line that applies wins: the slot's message, then the session's notice, then the hint.
// The hint is for a session that has no disc and has never played one.
QString VideoArea::noticeLine() const
{
    const LatestFrameSink::State shown = m_session.slot().state();
    if (!shown.picture.isNull())
        return {};
    if (!shown.message.isEmpty())
        return shown.message;
    if (!m_session.notice().isEmpty())
        return m_session.notice(); // the disc is being read
    if (m_session.state() != DvdSession::State::NoDisc || m_session.everPlayed())
        return {};
    return m_chosenDisc.isEmpty() ? kFirstStartHint : chosenDiscHint(m_chosenDisc);
}

void VideoArea::setChosenDisc(const QString &dvdDir)
{
    if (dvdDir == m_chosenDisc)
        return;
    m_chosenDisc = dvdDir;
    m_host.update();
}

// Call after each change to what is shown for a time: it restarts the one timer and repaints. With
// the next expiry at 5000 and the clock at 4200 it waits 800 ms. The clock is read twice and may
// pass the expiry in between, so the wait is held to at least 1 ms.
void VideoArea::scheduleOsd()
{
    // One timer for whatever goes away next; nothing runs while nothing is shown.
    if (const std::optional<std::int64_t> next = m_osd.nextExpiry(osdNow()))
        m_osdExpiry.start(int(std::max<std::int64_t>(1, *next - osdNow())));
    else
        m_osdExpiry.stop();
    m_host.update();
}

void VideoArea::showOsdMessage(const QString &text)
{
    m_osd.showMessage(text, osdNow());
    scheduleOsd();
}

void VideoArea::watchOsd(const NavSnapshot &state)
{
    // From the watch: tell the viewer what changed, and repaint when the display's text changes
    // (the time shown moves on once a second) - never when nothing does.
    const interactive::OsdWatched now = interactive::OsdWatched::of(state);
    // While the disc is starting, nothing is reported or stored, so the first state after it is
    // compared with the one last reported.
    if (state.domain != NavDomain::Starting && now != m_osdWatched) {
        for (const interactive::OsdChange change : interactive::osdChanges(m_osdWatched, now)) {
            // Inside the loop, so that one stream without a name does not suppress the other
            // changes.
            try {
                switch (change) {
                case interactive::OsdChange::Place: m_osd.showPlace(osdNow()); break;
                case interactive::OsdChange::Audio: m_osd.showMessage(interactive::audioText(m_operations.audioLanguage(now.audio, true)), osdNow()); break;
                case interactive::OsdChange::Subpicture:
                    m_osd.showMessage(
                        interactive::subpictureText(now.subpictureOn ? m_operations.subpictureLanguage(now.subpicture) : QString(), now.subpictureOn),
                        osdNow());
                    break;
                case interactive::OsdChange::Angle: m_osd.showMessage(interactive::angleText(now.angle, state.angleCount), osdNow()); break;
                }
            } catch (const DvdError &) {
                // A stream without a name in this domain: nothing to say.
            }
        }
        // Stored even when a name lookup failed; otherwise the same change would be reported again
        // at each follow().
        m_osdWatched = now;
        scheduleOsd();
    }
    // Catches what the watched state does not report, such as a resume offer that has gone away.
    if (osdFrame() != m_paintedOsd)
        m_host.update();
}
