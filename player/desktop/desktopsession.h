#pragma once
// DesktopSession: the player as a citizen of the desktop session - the screen kept on while
// something moves on screen (session::ScreenSaverInhibitor), and the MPRIS 2 service on the
// session bus (MprisService). Both follow the control's transport: every change it reports
// re-decides the hold and sends the properties that changed.
//
// The session bus is connected off the UI thread (session::whenSessionBusReady); until it is
// settled nothing is asked of it. Without a bus there is no MPRIS name and the X server alone
// keeps the screen on. A second running player takes the name the interface foresees for it,
// org.mpris.MediaPlayer2.cordalune.instance<pid>. The name is asked for asynchronously.
//
// Threads: UI thread only.

#include "platform/session/screensaverinhibitor.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class MprisService;
class PlaybackTransport;
class TForm1;

class DesktopSession : public QObject {
    Q_OBJECT
public:
    static inline const QString ServiceName = QStringLiteral("org.mpris.MediaPlayer2.cordalune");

    // `quit` closes the program as Close does (the window's Close when not given).
    explicit DesktopSession(TForm1 &form, std::function<void()> quit = {});
    ~DesktopSession() override;

    session::ScreenSaverInhibitor &inhibitor() { return m_inhibitor; }
    // The MPRIS name this player holds; empty while it has none (yet).
    QString serviceName() const { return m_name; }

signals:
    // The session bus is settled and, where there is one, the name is ours (or refused).
    void ready();

private:
    void busSettled(bool connected);
    void requestName(const QString &name, bool last);
    void transportChanged();

    TForm1 &m_form;
    PlaybackTransport *m_transport;
    std::function<void()> m_quit;
    session::ScreenSaverInhibitor m_inhibitor;
    std::unique_ptr<MprisService> m_mpris;
    QString m_name;
};
