// DvdEngineControl's own controls in its video area: the on-screen display, the seeking,
// chapter and volume keys, the wheel, and the line on the black area. What a key means is
// decided in dvd/interactive/ (keyMeaning, decideKey); this file carries it out on the engine.

#include "dvd/dvdenginecontrol.h"

#include "dvd/engine/engine.h"
#include "dvd/engine/videosink.h"
#include "dvd/engine/volume.h"
#include "dvd/disc/videogeometry.h"
#include "dvd/interactive/buttoninput.h"
#include "settings/resumestore.h"

#include <QPainter>
#include <QWheelEvent>

using namespace engine;

namespace {

constexpr int VolumeStep = 5;

} // namespace

interactive::OsdFacts DvdEngineControl::osdFacts() const
{
    interactive::OsdFacts facts;
    if (!m_engine || m_state != State::Playing)
        return facts;
    const NavSnapshot state = m_engine->snapshot();
    facts.inTitle = state.domain == NavDomain::Title;
    facts.showsButtons = interactive::ButtonInput(state).showsButtons();
    facts.title = state.title;
    facts.chapter = state.chapter;
    facts.position = state.titleTime;
    facts.length = state.titleLength;
    facts.paused = m_engine->paused();
    return facts;
}

interactive::OsdFrame DvdEngineControl::osdFrame() const
{
    interactive::OsdFrame frame = m_osd.frame(osdFacts(), osdNow());
    if (const QString offer = m_resumeOffer.text(osdNow()); !offer.isEmpty())
        frame.lines << offer;
    return frame;
}

QString DvdEngineControl::noticeLine() const
{
    const LatestFrameSink::State shown = m_slot->state();
    if (!shown.picture.isNull())
        return {};
    if (!shown.message.isEmpty())
        return shown.message;
    if (!m_notice.isEmpty())
        return m_notice; // the disc is being read
    if (m_state != State::NoDisc || m_everPlayed)
        return {};
    return m_chosenDisc.isEmpty() ? kFirstStartHint : chosenDiscHint(m_chosenDisc);
}

void DvdEngineControl::setChosenDisc(const QString &dvdDir)
{
    if (dvdDir == m_chosenDisc)
        return;
    m_chosenDisc = dvdDir;
    update();
}

void DvdEngineControl::paintOsd(QPainter &painter)
{
    const LatestFrameSink::State shown = m_slot->state();
    if (shown.picture.isNull())
        interactive::paintNotice(painter, rect(), noticeLine());
    m_paintedOsd = osdFrame();
    m_paintedOsdBox = QRect();
    if (m_paintedOsd.empty())
        return;
    // A disc menu's buttons and the subtitle showing stay clear: the lines go to a corner none
    // of them covers.
    std::vector<QRect> buttons;
    if (!m_paintedSubpicture.isEmpty())
        buttons.push_back(m_paintedSubpicture);
    // Over a picture the display keeps to the picture itself, not the bars beside or above it.
    QRect osdArea = rect();
    if (!shown.picture.isNull())
        osdArea = pictureRect(shown.picture.size());
    if (m_engine && !shown.picture.isNull()) {
        const interactive::ButtonInput input(m_engine->snapshot());
        const QRect &area = osdArea;
        const QSize video = interactive::videoSizeFor(codedHeight(shown.picture));
        for (int n = 1; n <= input.table().count(); ++n)
            if (const dvd::MenuButton *button = input.table().button(n))
                buttons.push_back(dvd::videoToWidget(button->rect, QRectF(area), video).toAlignedRect());
    }
    m_paintedOsdBox = m_osdLayer.paint(painter, osdArea, m_paintedOsd, buttons);
}

void DvdEngineControl::scheduleOsd()
{
    // One timer for whatever goes away next; nothing runs while nothing is shown.
    if (const std::optional<std::int64_t> next = m_osd.nextExpiry(osdNow()))
        m_osdExpiry.start(int(std::max<std::int64_t>(1, *next - osdNow())));
    else
        m_osdExpiry.stop();
    update();
}

void DvdEngineControl::showOsdMessage(const QString &text)
{
    m_osd.showMessage(text, osdNow());
    scheduleOsd();
}

void DvdEngineControl::watchOsd(const NavSnapshot &state)
{
    // From the 40 ms watch: tell the viewer what changed, and repaint when the display's text
    // changes (the time shown moves on once a second) - never when nothing does.
    const interactive::OsdWatched now = interactive::OsdWatched::of(state);
    if (state.domain != NavDomain::Starting && now != m_osdWatched) {
        for (const interactive::OsdChange change : interactive::osdChanges(m_osdWatched, now)) {
            try {
                switch (change) {
                case interactive::OsdChange::Place: m_osd.showPlace(osdNow()); break;
                case interactive::OsdChange::Audio: m_osd.showMessage(interactive::audioText(AudioLanguage(now.audio, DvdTrue)), osdNow()); break;
                case interactive::OsdChange::Subpicture:
                    m_osd.showMessage(interactive::subpictureText(now.subpictureOn ? SubpictureLanguage(now.subpicture) : QString(), now.subpictureOn),
                                      osdNow());
                    break;
                case interactive::OsdChange::Angle: m_osd.showMessage(interactive::angleText(now.angle, state.angleCount), osdNow()); break;
                }
            } catch (const DvdError &) {
                // A stream without a name in this domain: nothing to say.
            }
        }
        m_osdWatched = now;
        scheduleOsd();
    }
    if (osdFrame() != m_paintedOsd)
        update();
}

void DvdEngineControl::applyVolume()
{
    if (m_engine)
        m_engine->setVolume(Volume::gainForLevel(m_volumePercent, m_muted));
    if (m_resumeStore)
        m_resumeStore->setVolume(m_volumePercent);
    showOsdMessage(interactive::volumeText(m_volumePercent, m_muted));
    reportTransport();
}

void DvdEngineControl::changeVolume(int steps)
{
    m_volumePercent = std::clamp(m_volumePercent + steps * VolumeStep, 0, 100);
    m_muted = false; // turning it up or down is wanting to hear it
    applyVolume();
}

void DvdEngineControl::toggleMute()
{
    m_muted = !m_muted;
    applyVolume();
}

bool DvdEngineControl::runAreaAction(const interactive::AreaAction &action)
{
    using Kind = interactive::AreaAction::Kind;
    try {
        switch (action.kind) {
        case Kind::Unhandled: return false;
        case Kind::None: break;
        case Kind::Button: pressButton(action.button); break;
        case Kind::Seek:
            m_engine->navigation().seekTime(action.title, action.time);
            m_osd.showPlace(osdNow());
            if (!action.message.isEmpty())
                m_osd.showMessage(action.message, osdNow());
            scheduleOsd();
            emit m_transportSignals.seeked(std::chrono::microseconds(action.time.count() * 100 / 9));
            break;
        case Kind::Chapter:
            m_engine->navigation().playChapter(action.title, action.chapter);
            m_osd.showPlace(osdNow());
            scheduleOsd();
            break;
        case Kind::Pause: setPaused(true); break;
        case Kind::Resume: setPaused(false); break;
        case Kind::Message: showOsdMessage(action.message); break;
        case Kind::ToggleFullScreen: m_fullScreen.toggle(); break;
        case Kind::LeaveFullScreen: m_fullScreen.leave(); break;
        case Kind::Volume: changeVolume(action.steps); break;
        case Kind::ToggleMute: toggleMute(); break;
        case Kind::ShowInfo:
            m_osd.showPlace(osdNow());
            scheduleOsd();
            break;
        case Kind::ToggleKeyList:
            m_osd.toggleKeyList();
            update();
            break;
        case Kind::CloseKeyList:
            m_osd.closeKeyList();
            update();
            break;
        }
    } catch (const DvdError &error) {
        showOsdMessage(QString::fromUtf8(error.what()));
    }
    return true;
}

void DvdEngineControl::wheelEvent(QWheelEvent *event)
{
    if (const int steps = interactive::wheelSteps(event->angleDelta().y(), m_wheelPending))
        changeVolume(steps);
    event->accept();
}
