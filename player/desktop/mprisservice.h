#pragma once
// MprisService: the player on the session bus as an MPRIS 2 media player, so that media keys,
// the desktop's media panel and playerctl see and steer it. The object at /org/mpris/MediaPlayer2
// carries the two adaptors (mprisadaptors.h); what they answer and do is decided here:
//
// - Play, Stop and Quit are the window's Play, Stop and Close buttons, run from the event loop
//   after the call has been answered (Play shows its box with the folder, a modal loop the
//   caller must not wait on). OpenUri of a local path is a folder (or image) dropped on the window.
// - Pause, PlayPause on a disc that plays, Next/Previous (the chapter), Seek and SetPosition go
//   through the control's transport, i.e. the video area's key decisions: what the disc
//   prohibits is refused (the video area says "Not allowed here") and the Can* properties say
//   so beforehand. PlayPause on a stopped disc is the Play button.
// - Volume is the player's own volume (0 while muted).
// - Metadata: one track per title ("/cordalune/title/N", "Title N", its length), the disc's
//   folder name as the album; in a menu, no track.
//
// Property changes go out as org.freedesktop.DBus.Properties.PropertiesChanged, only for what
// changed, whenever the transport reports a change; a seek as Seeked.
//
// Threads: UI thread only (the bus delivers calls there).

#include "dvd/playbacktransport.h"

#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>
#include <chrono>
#include <functional>

class TForm1;

class MprisService : public QObject {
    Q_OBJECT
public:
    static inline const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    static inline const QString RootInterface = QStringLiteral("org.mpris.MediaPlayer2");
    static inline const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

    // `transport` may be null (a control without one): then nothing plays as far as the bus
    // can tell, and only the buttons' calls work. `quit` closes the program as Close does.
    MprisService(TForm1 &form, PlaybackTransport *transport, std::function<void()> quit);

    // Root interface.
    void raise();
    void quit();
    // Player interface.
    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    void seek(qint64 offsetUs);
    void setPosition(const QDBusObjectPath &track, qint64 positionUs);
    bool openUri(const QString &uri); // false: not a local path
    void setVolume(double volume);

    QString playbackStatus();
    QVariantMap metadata();
    double volume();
    qint64 position();
    TransportFacts facts();

    // The transport reported a change: send what changed. The position jumped: Seeked.
    void refresh();
    void seeked(std::chrono::microseconds position);

signals:
    void Seeked(qint64 position); // relayed by the player adaptor

private:
    QVariantMap playerProperties();

    TForm1 &m_form;
    PlaybackTransport *m_transport;
    std::function<void()> m_quit;
    QVariantMap m_sent; // the player's properties as last announced
};
