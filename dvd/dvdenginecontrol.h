#pragma once
// DvdEngineControl: the DVD control the program hosts as MSWebDVD1 - the video area, backed by
// the playback engine. It owns the engine of the disc being played (one per Play, gone at
// Stop), paints the newest picture letterboxed on black (or the error line), keeps the resume
// point, and answers the contract's operations: queries from the engine's snapshot (never
// waiting for the disc), commands through the engine's navigation.
//
// Opening: Play returns at once; the engine's reader opens the folder and reads its IFOs off the
// UI thread. Meanwhile the queries fail ("The disc is still being read"), commands given then
// (PostStartCall's resume) wait in the reader's queue, Stop and Close work as always, and after
// 300 ms the video area says "Reading the disc…". A folder that cannot be played shows why on
// the video area once the reader has found out.
//
// Domains, for every operation: before a disc is loaded each fails with "No disc loaded";
// after Stop the disc's fixed facts (TitleCount, ChapterCount) still answer and everything
// about the current position fails with "Playback is stopped"; in a menu and in first play,
// CurrentTitle and CurrentChapter answer 0 (no title) and the stream operations describe the
// menu's own single stream.
//
// Disc menus and subpictures: the subpicture stage collects every subpicture stream as the
// engine demultiplexes it; painting blends the chosen stream (with the button highlight) over
// the picture, in widget coordinates at any size. Pointer and keys go to the disc's buttons
// only while the disc shows some. A watch on the UI thread (every 40 ms while a disc plays)
// reports menu availability changes through OnShowMenu and repaints a still when its
// highlight or subpicture changed.
//
// The video area's own controls (dvd/videoareacontrols.cpp): an on-screen display over the
// picture (the place in the disc, stream and volume changes, "Paused", the key list), seeking and
// chapter keys where the disc shows no buttons, the volume (wheel, keys, mute), and the line on
// the black area that says what to do first.
//
// Pause: Space pauses and resumes; Play on the disc already playing, PreSelectCall and a disc
// menu call resume. While paused the on-screen display says so.
//
// The control's own three: PreSelectValue is 1 while the user has paused playback (Space) and
// 0 otherwise; PreSelectCall resumes a paused playback and does nothing else (never ends a
// still, never moves the disc on). PreRootMenuCall(1), called before the root menu is shown,
// remembers the title position being watched: a Stop while the disc is in a menu then keeps
// that position for the next Play, as a Stop in the title would; PreRootMenuCall(0) forgets it.
//
// Resume across runs (dvd/resumeacrossruns.cpp): with a resume store, each disc's place is
// remembered by its id at Stop (and so at Close) and forgotten when a title ends of itself; when
// a remembered disc is played again, the display offers to resume there, and Enter resumes as
// PostStartCall does after a Stop. The volume is kept in the store too.
//
// The desktop's transport (dvd/transportcontrols.cpp): what the session's media controls and the
// screen saver see - playing, paused or stopped, whether anything moves on screen - reported
// from the same state changes (Play, the disc opened or ended, Stop, pause, the watch), and
// their commands run as the video area's keys are.
//
// Threads: UI thread only. The engine reaches it by two queued wake-ups: a repaint when a
// picture is in the slot, and an event drain; each is posted at most once until it runs.

#include "dvd/dvdcontrol.h"
#include "dvd/playbacktransport.h"
#include "dvd/engine/audiooutput.h"
#include "dvd/engine/discinfo.h"
#include "dvd/engine/navreader.h"
#include "dvd/engine/readerprocess.h"
#include "dvd/disc/buttons.h"
#include "dvd/interactive/fullscreen.h"
#include "dvd/interactive/keycommands.h"
#include "dvd/interactive/menuwatcher.h"
#include "dvd/interactive/osd.h"
#include "dvd/interactive/osdpainter.h"
#include "dvd/interactive/resumeoffer.h"
#include "dvd/interactive/subpicturestage.h"
#include "dvd/yuvpainter.h"

#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>

class QPainter;

namespace engine {
class Engine;
class LatestFrameSink;
class OverlaySource;
struct Picture;
class SubpictureSink;
class VideoSink;
}

class DvdEngineControl final : public DvdControl, public PlaybackTransport {
    Q_OBJECT
public:
    struct Options {
        engine::AudioOutputFactory audioOutput = engine::defaultAudioOutputFactory();
        engine::VideoSink *observer = nullptr; // a second sink (headless), e.g. for tests
        // Plug-ins for subpictures and menu highlights: the packets of streams 0x20-0x3F go to
        // `subpictures` (reader thread), `overlay` is blended into each picture (presenter thread).
        engine::SubpictureSink *subpictures = nullptr;
        engine::OverlaySource *overlay = nullptr;
        // What the disc is told about the player (region, languages, parental level, display),
        // asked for at every Play; none: everything from the disc and the locale.
        std::function<engine::PlayerSettings()> playerSettings;
        std::optional<QLocale> locale; // the viewer's languages and country; none: the system's
        // The disc reader program (engine::readerProgram(), dvd/engine/readerprocess.h); empty:
        // navigation on a thread of this process.
        QString readerProgram = engine::readerProgram();
        engine::Deinterlacer::Settings deinterlacing; // the program keeps the default; benchmarks choose
        std::function<void()> videoDecoderFault; // tests only: EngineConfig::videoDecoderFault
        // How long the offer to resume where the disc was left waits for an answer.
        std::int64_t resumeOfferPatienceMs = interactive::ResumeOffer::PatienceMs;
    };

    explicit DvdEngineControl(QWidget *parent = nullptr);
    DvdEngineControl(QWidget *parent, Options options);
    ~DvdEngineControl() override;

    void setDVDDirectory(const QString &directory) override;
    void Play() override;
    void PostStartCall() override;
    void PreStopCall() override;
    void Stop() override;

    int TitleCount() override;
    int CurrentTitle() override;
    int CurrentChapter() override;
    int ChapterCount(int title) override;
    void PlayTitle(int title) override;
    void PlayChapterInTitle(int title, int chapter) override;

    int AudioStreamCount() override;
    DvdBool AudioStreamEnabled(int stream) override;
    QString AudioLanguage(int stream, DvdBool withFormat) override;
    int CurrentAudioStream() override;
    void setCurrentAudioStream(int stream) override;

    int SubpictureStreamCount() override;
    DvdBool SubpictureStreamEnabled(int stream) override;
    QString SubpictureLanguage(int stream) override;
    int CurrentSubpictureStream() override;
    void setCurrentSubpictureStream(int stream) override;
    DvdBool SubpictureOn() override;
    void setSubpictureOn(DvdBool on) override;

    int AngleCount() override;
    int CurrentAngle() override;
    void setCurrentAngle(int angle) override;

    DvdBool OperationAllowed(int userOperation) override;
    void ShowMenu(int menuId) override;
    void PreRootMenuCall(int value) override;
    int PreSelectValue() override;
    void PreSelectCall() override;
    void setChosenDisc(const QString &dvdDir) override;
    void setResumeStore(std::shared_ptr<ResumeStore> store) override;

    // PlaybackTransport.
    TransportFacts transportFacts() override;
    bool runTransport(TransportCommand command, std::chrono::microseconds time = {}) override;
    void setTransportVolume(int percent) override;
    TransportSignals &transportSignals() override { return m_transportSignals; }
    // What the desktop calls the disc: its folder's name (the one holding VIDEO_TS).
    static QString discNameOf(const QString &directory);

    // For tests and benchmarks: the running engine (nullptr when none), the error line shown.
    engine::Engine *engine() const { return m_engine.get(); }
    QString errorLine() const;
    // What the on-screen display shows now, and the line on the black area (empty when none).
    interactive::OsdFrame osdFrame() const;
    // What the display knows of the moment: the place of the picture on screen among it.
    interactive::OsdFacts osdFacts() const;
    // Where the last paint drew the display's lines (widget coordinates); empty when it drew none.
    QRect osdBox() const { return m_paintedOsdBox; }
    QString noticeLine() const;
    // The listener's volume, 0..100 % in steps of 5, and whether the sound is muted.
    int volumePercent() const { return m_volumePercent; }
    bool muted() const { return m_muted; }

    // The offer to resume where the disc was left, while it is asked (else empty).
    QString resumeOfferLine() const { return m_resumeOffer.text(osdNow()); }
    // The id the disc being played is remembered by; empty when none is loaded or it has none.
    QString discId() const;

    // Play has been given and the reader is still opening the disc.
    bool opening() const { return m_state == State::Opening; }

    static inline const QString kFirstStartHint = QStringLiteral("Choose a disc folder with DirectorySet, then Play");
    // The first-start hint once a disc has been chosen (remembered or handed over).
    static QString chosenDiscHint(const QString &dvdDir) { return QStringLiteral("Press Play to play %1").arg(dvdDir); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct ResumePoint {
        QString disc;
        engine::NavPosition position;
    };
    enum class State { NoDisc, Opening, Playing, Stopped };

    void teardown();
    void showError(const QString &text);
    void drainEvents();
    void opened();
    void requestRepaint();
    const engine::DiscInfo &requireDisc() const;
    engine::NavSnapshot requirePlaying() const;
    const engine::StreamTable &streams(const engine::NavSnapshot &state) const;
    QRect pictureRect(const QSize &picture) const;
    std::optional<QPoint> toVideo(const QPoint &point) const;
    QRect paintPicture(QPainter &painter, const engine::Picture &picture); // returns where it went
    static int codedHeight(const engine::Picture &picture); // 576 or 480: what the disc's coordinates are in
    void paintOverlay(QPainter &painter, int codedHeight, engine::Ticks90k pts, int serial, const QRect &area);
    void watch();
    void reportMenus(const std::vector<std::pair<int, bool>> &changes);
    void pressButton(const dvd::ButtonAction &action);
    // The video area's own controls (videoareacontrols.cpp).
    bool runAreaAction(const interactive::AreaAction &action);
    void changeVolume(int steps);
    void toggleMute();
    void applyVolume();
    void showOsdMessage(const QString &text);
    void watchOsd(const engine::NavSnapshot &state);
    void paintOsd(QPainter &painter);
    void scheduleOsd();
    std::int64_t osdNow() const { return m_osdClock.elapsed(); }
    void setPaused(bool paused);
    interactive::KeyContext keyContext() const;
    // Tells the desktop when a fact it sees other than the position has changed.
    void reportTransport();
    engine::NavPosition positionOf(const engine::NavSnapshot &state) const;
    // Resume across runs (resumeacrossruns.cpp).
    void offerResume();
    void rememberPlace(const engine::NavSnapshot &state);
    void watchTitleEnd(const engine::NavSnapshot &state);
    bool answerResumeOffer(int key);
    void forgetPlaceIfTitleEnded();

    Options m_options;
    std::unique_ptr<engine::LatestFrameSink> m_slot;
    YuvPainter m_yuvPainter; // paint only
    QString m_directory;
    State m_state = State::NoDisc;
    std::optional<engine::DiscInfo> m_disc;
    QString m_discDirectory;
    std::optional<ResumePoint> m_resume;
    std::optional<ResumePoint> m_resumeAsked; // handed to the reader by PostStartCall
    QString m_notice; // "Reading the disc…"
    QTimer m_noticeDelay;
    std::atomic<bool> m_repaintPosted{false};
    std::atomic<bool> m_drainPosted{false};
    interactive::MenuWatcher m_menus;
    interactive::FullScreen m_fullScreen{*this};
    QTimer m_watch;
    // What the last paint drew over the picture, to repaint a still when it changes.
    std::optional<interactive::SubpictureChoice> m_paintedChoice;
    std::uint64_t m_paintedVersion = 0;
    QRect m_paintedSubpicture; // what of the subpicture the last paint showed (widget coordinates)
    QRect m_paintedOsdBox;     // where the last paint put the display's lines; empty when none
    std::optional<engine::NavPosition> m_menuReturn; // PreRootMenuCall(1)
    engine::Ticks90k m_menuReturnTime{0};            // the time in the title of m_menuReturn
    interactive::Osd m_osd;
    interactive::OsdLayer m_osdLayer;
    std::optional<interactive::OsdWatched> m_osdWatched; // the state the display last reported
    interactive::OsdFrame m_paintedOsd;
    QElapsedTimer m_osdClock;
    QTimer m_osdExpiry; // single shot: repaints when something shown goes away of itself
    int m_volumePercent = 100;
    bool m_muted = false;
    int m_wheelPending = 0;
    bool m_everPlayed = false;
    QString m_chosenDisc; // what the window's Play would play; empty while nothing is chosen
    std::shared_ptr<ResumeStore> m_resumeStore;
    interactive::ResumeOffer m_resumeOffer;
    QTimer m_resumeOfferExpiry; // single shot: the offer goes when its patience runs out
    // The title last seen playing, and how far: left near its end, it ended of itself.
    struct WatchedTitle {
        int title = 0;
        engine::Ticks90k time{0};
        engine::Ticks90k length{0};
    };
    std::optional<WatchedTitle> m_watchedTitle;
    TransportSignals m_transportSignals;
    std::optional<TransportFacts> m_reportedFacts; // as last told, position left out
    std::unique_ptr<interactive::SubpictureStage> m_stage; // outlives the engine that feeds it
    std::unique_ptr<engine::Engine> m_engine; // last: destroyed first, its threads before the slot
};
