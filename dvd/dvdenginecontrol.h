#pragma once
// DvdEngineControl: the DVD control the program hosts as MSWebDVD1 - the contract (DvdControl)
// and the desktop's transport (PlaybackTransport) over the playback engine. It is the facade of
// three parts, each with its own header:
//   DvdSession       the disc being played: the engine, its state, the resume point, the menus;
//   DiscOperations   the contract's questions and commands about titles, streams and angles;
//   VideoArea        what this widget shows and how it answers the pointer and keys;
// and SessionTransport, what the desktop sees of the session. This class forwards the contract
// to them and the widget's paint and input events to the video area.
//
// Opening: Play returns at once; the engine's reader opens the folder and reads its IFOs off the
// UI thread. Meanwhile the queries fail ("The disc is still being read"), commands given then
// (PostStartCall's resume) wait in the reader's queue, Stop and Close work as always, and after
// 300 ms the video area says "Reading the disc…". A folder that cannot be played shows why on
// the video area once the reader has found out.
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
// Resume across runs (RememberedPlaces, through the session): with a resume store, each disc's
// place is remembered by its id at Stop (and so at Close) and forgotten when a title ends of
// itself; when a remembered disc is played again, the display offers to resume there, and Enter
// resumes as PostStartCall does after a Stop. The volume is kept in the store too.
//
// Threads: UI thread only (see DvdSession for how the engine reaches it).

#include "dvd/discoperations.h"
#include "dvd/dvdcontrol.h"
#include "dvd/dvdsession.h"
#include "dvd/playbacktransport.h"
#include "dvd/sessiontransport.h"
#include "dvd/videoarea.h"

class DvdEngineControl final : public DvdControl, public PlaybackTransport {
    Q_OBJECT
public:
    using Options = DvdSession::Options;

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
    void prepareToPlay() override;
    void setResumeStore(std::shared_ptr<ResumeStore> store) override { m_session.setResumeStore(std::move(store)); }

    // PlaybackTransport.
    TransportFacts transportFacts() override;
    bool runTransport(TransportCommand command, std::chrono::microseconds time = {}) override;
    void setTransportVolume(int percent) override;
    TransportSignals &transportSignals() override { return m_transport.transportSignals(); }
    static QString discNameOf(const QString &directory) { return SessionTransport::discNameOf(directory); }

    // The parts, for what builds on the video area.
    DvdSession &session() { return m_session; }
    VideoArea &videoArea() { return m_area; }

    // For tests and benchmarks: the running engine (nullptr when none), the error line shown.
    engine::Engine *engine() const { return m_session.engine(); }
    QString errorLine() const { return m_session.errorLine(); }
    // What the on-screen display shows now, and the line on the black area (empty when none).
    interactive::OsdFrame osdFrame() const { return m_area.osdFrame(); }
    interactive::OsdFacts osdFacts() const { return m_area.osdFacts(); }
    QRect osdBox() const { return m_area.osdBox(); }
    QRect osdBarTrack() const { return m_area.osdBarTrack(); }
    QString noticeLine() const { return m_area.noticeLine(); }
    // The listener's volume, 0..100 % in steps of 5, and whether the sound is muted.
    int volumePercent() const { return m_session.volumePercent(); }
    bool muted() const { return m_session.muted(); }
    // The offer to resume where the disc was left, while it is asked (else empty).
    QString resumeOfferLine() const { return m_session.resumeOfferLine(); }
    // The id the disc being played is remembered by; empty when none is loaded or it has none.
    QString discId() const { return m_session.discId(); }
    // Play has been given and the reader is still opening the disc.
    bool opening() const { return m_session.opening(); }

    static inline const QString &kFirstStartHint = VideoArea::kFirstStartHint;
    static QString chosenDiscHint(const QString &dvdDir) { return VideoArea::chosenDiscHint(dvdDir); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    DvdSession m_session;
    DiscOperations m_operations{m_session};
    SessionTransport m_transport{m_session};
    VideoArea m_area; // first to go: nothing paints once the session is being taken down
};
