#pragma once
// VideoArea: what the control's widget shows and how it answers the viewer. It paints the
// newest picture letterboxed on black (or the line on black: the reason a folder cannot be
// played, "Reading the disc…", the first-start hint), the chosen subpicture stream with the
// button highlight over it, in widget coordinates at any size, and the on-screen display (the
// place in the disc with the position bar, stream and volume changes, "Paused", the speed, the
// key list). Pointer and keys go to the disc's buttons only while the disc shows some; otherwise
// the keys seek, change chapter, pause, change the speed, turn the volume (and the wheel), save a
// screenshot (S: the picture and its subtitle as shown, written off the UI thread), and take the
// host full screen; a click on the position bar seeks there. What a key means is
// decided in dvd/interactive/ (keyMeaning, decideKey); this class carries it out.
//
// The host widget forwards its paint and input events here; the area repaints it whenever the
// session says what it shows changed, and when the watched state changes a still's highlight,
// subpicture or the display's text (never when nothing does).
//
// Threads: UI thread only.

#include "dvd/discoperations.h"
#include "dvd/dvdsession.h"
#include "dvd/disc/buttons.h"
#include "dvd/interactive/fullscreen.h"
#include "dvd/interactive/keycommands.h"
#include "dvd/interactive/osd.h"
#include "dvd/interactive/osdpainter.h"
#include "dvd/interactive/screenshotwriter.h"
#include "dvd/interactive/subpicturestage.h"
#include "dvd/yuvpainter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRect>
#include <QTimer>
#include <chrono>
#include <optional>

class QKeyEvent;
class QMouseEvent;
class QPainter;
class QWheelEvent;
class QWidget;

namespace engine {
struct Picture;
}

class VideoArea final : public QObject {
    Q_OBJECT
public:
    VideoArea(QWidget &host, DvdSession &session, DiscOperations &operations);

    // The host's events.
    void paint(QPainter &painter);
    void mouseMove(QMouseEvent *event);
    void mousePress(QMouseEvent *event);
    void mouseDoubleClick(QMouseEvent *event);
    bool keyPress(QKeyEvent *event); // false: not the video area's key
    void wheel(QWheelEvent *event);

    // Carries out what a key (or the desktop's transport) was decided to mean; false when it
    // was not the area's to take. A refusal shows on the display.
    bool run(const interactive::AreaAction &action);
    // The player's own volume, 0..100 % (unmuting), as the desktop sets it.
    void setVolume(int percent);

    // The disc the window's Play would play (empty while none has been chosen).
    void setChosenDisc(const QString &dvdDir);

    // What the on-screen display shows now, and the line on the black area (empty when none).
    interactive::OsdFrame osdFrame() const;
    // What the display knows of the moment: the place of the picture on screen among it.
    interactive::OsdFacts osdFacts() const;
    // Where the last paint drew the display's lines (widget coordinates); empty when it drew none.
    QRect osdBox() const { return m_paintedOsdBox; }
    // Where the last paint drew the position bar's track (widget coordinates); empty when none.
    QRect osdBarTrack() const { return m_osdLayer.barTrack(); }
    QString noticeLine() const;

    static inline const QString kFirstStartHint = QStringLiteral("Choose a disc folder with DirectorySet, then Play");
    // The first-start hint once a disc has been chosen (remembered or handed over).
    static QString chosenDiscHint(const QString &dvdDir) { return QStringLiteral("Press Play to play %1").arg(dvdDir); }

signals:
    // A seek from a key or the transport: `position` in the title is where playback goes on.
    void seeked(std::chrono::microseconds position);

private:
    QRect pictureRect(const engine::Picture &picture) const; // where it is painted, at its display aspect
    std::optional<QPoint> toVideo(const QPoint &point) const;
    QRect paintPicture(QPainter &painter, const engine::Picture &picture); // returns where it went
    static int codedHeight(const engine::Picture &picture); // 576 or 480: what the disc's coordinates are in
    void paintOverlay(QPainter &painter, int codedHeight, engine::Ticks90k pts, int serial, const QRect &area);
    void paintOsd(QPainter &painter);
    void follow(const engine::NavSnapshot &state);
    void forget();
    void pressButton(const dvd::ButtonAction &action);
    void changeVolume(int steps);
    void toggleMute();
    void showVolume();
    void showOsdMessage(const QString &text);
    void watchOsd(const engine::NavSnapshot &state);
    void scheduleOsd();
    bool clickPositionBar(const QPoint &point); // a seek where the bar is under the pointer
    void takeScreenshot();
    std::int64_t osdNow() const { return m_osdClock.elapsed(); }

    QWidget &m_host;
    DvdSession &m_session;
    DiscOperations &m_operations;
    YuvPainter m_yuvPainter; // paint only
    interactive::FullScreen m_fullScreen;
    // What the last paint drew over the picture, to repaint a still when it changes.
    std::optional<interactive::SubpictureChoice> m_paintedChoice;
    std::uint64_t m_paintedVersion = 0;
    QRect m_paintedSubpicture; // what of the subpicture the last paint showed (widget coordinates)
    QRect m_paintedOsdBox;     // where the last paint put the display's lines; empty when none
    interactive::Osd m_osd;
    interactive::OsdLayer m_osdLayer;
    std::optional<interactive::OsdWatched> m_osdWatched; // the state the display last reported
    interactive::OsdFrame m_paintedOsd;
    QElapsedTimer m_osdClock;
    QTimer m_osdExpiry; // single shot: repaints when something shown goes away of itself
    int m_wheelPending = 0;
    QString m_chosenDisc; // what the window's Play would play; empty while nothing is chosen
    interactive::ScreenshotWriter m_screenshots; // its answers come while the area is alive
};
