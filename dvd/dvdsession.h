#pragma once
// DvdSession: the disc behind the video area, without the widget - the engine of the disc being
// played (one per Play, gone at Stop), the state it is in, the disc's facts once it is open,
// the resume point, the menus the disc could show now, pause, the speed and the listener's volume.
// Everything it answers comes from the engine's snapshot; nothing here waits for the disc.
//
// States: no disc; opening (Play has been given, the reader opens the folder and reads its IFOs
// off the UI thread); playing; stopped (the disc's fixed facts are kept, the engine is gone).
// A folder that cannot be played goes back to no disc, its reason on the picture slot.
// After 300 ms of opening, notice() says "Reading the disc…" (a disc that opens at once never
// flashes it).
//
// Resume: preStop() keeps where a title plays (or, while the disc is in a menu, the title left
// for the root menu when preRootMenu(1) asked for that); postStart() hands it to the reader,
// for the same disc only. A playback that ends where the disc could not be read keeps its
// place too, so that Play tries there again rather than from the start. Across runs, with a
// resume store, RememberedPlaces keeps each disc's place and the session offers it when the
// disc opens again (the offer expires of itself; a key answers it).
//
// What others follow: menuAvailability for every change of a disc menu's availability;
// repaintWanted when what the video area shows changed (a picture, the line on black, the
// state, the pause); followed(state) each time the session has looked at the state with the
// picture while a disc plays; factsChanged where a fact the desktop sees may have changed;
// normalSpeedAgain when the speed went back to 1× by itself (a jump, a menu, another title, a
// backward scan at the title's start).
//
// Threads: UI thread only. The engine reaches it by three queued wake-ups, each posted at most
// once until it runs: a repaint when a picture is in the slot, an event drain, and a look at
// the navigation state when it has changed. The session looks at the state after each picture
// and each such change, and at nothing else: with a still menu or a pause on screen it makes
// no wake-ups of its own.

#include "dvd/engine/audiooutput.h"
#include "dvd/engine/deinterlacer.h"
#include "dvd/engine/discinfo.h"
#include "dvd/engine/navreader.h"
#include "dvd/engine/readerprocess.h"
#include "dvd/engine/videosink.h"
#include "dvd/engine/yuvtorgbscaler.h"
#include "dvd/rememberedplaces.h"
#include "dvd/interactive/keycommands.h"
#include "dvd/interactive/menuwatcher.h"
#include "dvd/interactive/subpicturestage.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace engine {
class Engine;
class OverlaySource;
class SubpictureSink;
}

class DvdSession final : public QObject {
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
        // The filter pictures are scaled to the video area with, asked for at every Play; none:
        // bilinear.
        std::function<engine::YuvToRgbScaler::Filter()> pictureScaler;
        // The disc reader program (engine::readerProgram(): `cordalune-reader` beside the
        // executable; dvd/engine/readerprocess.h); empty: navigation on a thread of this process.
        QString readerProgram = engine::readerProgram();
        engine::Deinterlacer::Settings deinterlacing; // the program keeps the default; benchmarks choose
        std::function<void()> videoDecoderFault; // tests only: EngineConfig::videoDecoderFault
        engine::NavEventHook navigationEvents;   // tests only: EngineConfig::navigationEvents
        // How long the offer to resume where the disc was left waits for an answer.
        std::int64_t resumeOfferPatienceMs = interactive::ResumeOffer::PatienceMs;
        // The time playback measures itself by; none: steady_clock. Tests move it on.
        engine::Clock::TimeSource time;
    };
    enum class State { NoDisc, Opening, Playing, Stopped };

    explicit DvdSession(Options options);
    ~DvdSession() override;

    // The contract's lifecycle (DvdControl's operations of the same names).
    void setDirectory(const QString &directory);
    void play();
    void postStart();
    void preStop();
    void stop();
    void preRootMenu(int value);

    // Pause, while a disc plays; a change is reported (repaint, facts).
    bool paused() const;
    void setPaused(bool paused);
    // The speed (engine::Engine::setSpeed), while a disc plays; Stop and every Play start at 1x.
    // A chapter or title jump, a menu, another title the disc goes on to and the end of a
    // backward scan at the title's start bring the normal speed back (normalSpeedAgain).
    void setSpeed(engine::Speed speed);
    void backToNormalSpeed();
    // The listener's volume, 0..100 %, and the mute; applied to the playing disc and to the next.
    // The filter the video area scales pictures with, as read at the last Play.
    engine::YuvToRgbScaler::Filter pictureScaler() const { return m_pictureScaler; }
    int volumePercent() const { return m_volumePercent; }
    bool muted() const { return m_muted; }
    void setVolume(int percent, bool muted);

    State state() const { return m_state; }
    bool opening() const { return m_state == State::Opening; }
    bool everPlayed() const { return m_everPlayed; }
    const QString &directory() const { return m_directory; }
    const QString &discDirectory() const { return m_discDirectory; }
    QString notice() const { return m_notice; } // "Reading the disc…", or empty
    QString errorLine() const;                  // the line on black the slot holds

    // The running engine (nullptr when none).
    engine::Engine *engine() const { return m_engine.get(); }
    // The disc's facts; fail with the contract's words when there is no disc to ask.
    const engine::DiscInfo &requireDisc() const;
    // The state with the picture on screen; fails unless a disc plays.
    engine::NavSnapshot requirePlaying() const;
    // ShowMenu's check against the disc's menus.
    std::optional<std::string> refuseMenu(const engine::NavSnapshot &state, int menuId) { return m_menus.refuse(state, menuId); }
    // What the video area's keys decide from: playing or not, the state, the title's chapters.
    interactive::KeyContext keyContext() const;

    // Resume across runs: the store (none: nothing is remembered; its volume becomes the
    // session's), the id the disc playing is remembered by (empty when none), the offer's line
    // while it is asked (else empty), and `key` as its answer: nothing when the key is not the
    // offer's, else whether playback resumes at the remembered place.
    void setResumeStore(std::shared_ptr<ResumeStore> store);
    QString discId() const { return m_disc ? m_disc->discId : QString(); }
    QString resumeOfferLine() const { return m_places.offerLine(m_offerClock.elapsed()); }
    std::optional<bool> answerResumeOffer(int key);

    // The slot the engine presents the widget's pictures to (any thread), and the subpicture
    // stage that collects the disc's subpictures (nullptr before the first Play).
    engine::LatestFrameSink &slot() { return *m_slot; }
    const engine::LatestFrameSink &slot() const { return *m_slot; }
    interactive::SubpictureStage *stage() const { return m_stage.get(); }

signals:
    void menuAvailability(int menuId, bool available);
    void repaintWanted();
    void followed(const engine::NavSnapshot &state);
    void normalSpeedAgain();
    void factsChanged();
    // Stop, another Play or another folder took the engine away.
    void tornDown();
    // A line in words for the viewer while playback goes on (the sound device lost).
    void engineNotice(const QString &text);

private:
    struct ResumePoint {
        QString disc;
        engine::NavPosition position;
    };

    void teardown();
    void showError(const QString &text);
    void requestRepaint(); // any thread
    void requestWatch();   // any thread
    void drainEvents();
    void opened();
    void watch();
    void watchSpeed(const engine::NavSnapshot &state);
    void follow(const engine::NavSnapshot &state);
    void reportMenus(const std::vector<std::pair<int, bool>> &changes);
    static engine::NavPosition positionOf(const engine::NavSnapshot &state);
    void offerResume();

    Options m_options;
    std::unique_ptr<engine::LatestFrameSink> m_slot;
    QString m_directory;
    State m_state = State::NoDisc;
    std::optional<engine::DiscInfo> m_disc;
    QString m_discDirectory;
    std::optional<ResumePoint> m_resume;
    std::optional<ResumePoint> m_resumeAsked; // handed to the reader by postStart
    std::optional<engine::NavPosition> m_menuReturn; // preRootMenu(1)
    engine::Ticks90k m_menuReturnTime{0};            // the time in the title of m_menuReturn
    RememberedPlaces m_places;
    QElapsedTimer m_offerClock;
    QTimer m_resumeOfferExpiry; // single shot: the offer goes when its patience runs out
    QString m_notice; // "Reading the disc…"
    QTimer m_noticeDelay;
    std::atomic<bool> m_repaintPosted{false};
    std::atomic<bool> m_drainPosted{false};
    std::atomic<bool> m_watchPosted{false};
    interactive::MenuWatcher m_menus;
    engine::YuvToRgbScaler::Filter m_pictureScaler = engine::YuvToRgbScaler::Filter::Bilinear;
    int m_volumePercent = 100;
    bool m_muted = false;
    bool m_everPlayed = false;
    int m_speedTitle = 0;    // the title a speed other than the normal one was set in
    int m_scanStopsSeen = 0; // NavSnapshot::scanStops then
    std::unique_ptr<interactive::SubpictureStage> m_stage; // outlives the engine that feeds it
    std::unique_ptr<engine::Engine> m_engine; // last: destroyed first, its threads before the slot
};
