#pragma once
// PlaybackTransport: what the desktop sees of playback and may ask of it, beside the window -
// the session's media controls (media keys, the desktop's media panel) and the screen saver.
// The control implements it next to its contract. A command goes the way the video area's key
// for it goes, so what the disc prohibits is refused here too (with the same "Not allowed here"
// on the video area); the Can* facts come from the same decisions.
//
// Threads: UI thread only; TransportSignals are emitted there.

#include <QObject>
#include <QString>
#include <chrono>

struct TransportFacts {
    enum class Status { Stopped, Playing, Paused };
    Status status = Status::Stopped;
    // Something moves on screen: a title or a menu plays, not paused and not held at a still
    // that waits for the viewer. What keeps the screen saver away.
    bool moving = false;
    int title = 0; // the title playing; 0 in a menu, in first play and when stopped
    std::chrono::microseconds position{0}; // in the title
    std::chrono::microseconds length{0};   // of the title; zero when unknown
    QString album;                         // the folder that stands for the disc
    bool canPause = false;
    bool canSeek = false;
    bool canGoNext = false;
    bool canGoPrevious = false;
    int volumePercent = 100; // 0 while muted

    friend bool operator==(const TransportFacts &, const TransportFacts &) = default;
};

enum class TransportCommand {
    Pause,      // pauses when playing
    Resume,     // goes on when paused
    TogglePause,
    NextChapter,
    PreviousChapter,
    SeekBy,     // by `time`, within the title
    SeekTo,     // to `time` in the title
};

class TransportSignals : public QObject {
    Q_OBJECT
signals:
    // Some fact other than the position may have changed (emitted where the control's state
    // changes, and by its watch while a disc plays).
    void changed();
    // The place in the title jumped (a seek): `position` is where playback goes on.
    void seeked(std::chrono::microseconds position);
};

class PlaybackTransport {
public:
    virtual ~PlaybackTransport() = default;
    virtual TransportFacts transportFacts() = 0;
    // False when nothing was done: refused by the disc (the video area says so), or nothing
    // to act on.
    virtual bool runTransport(TransportCommand command, std::chrono::microseconds time = {}) = 0;
    // The player's own volume, 0..100 %; unmutes, as turning it up or down with a key does.
    virtual void setTransportVolume(int percent) = 0;
    virtual TransportSignals &transportSignals() = 0;
};
