#pragma once
// ScreenSaverInhibitor: keeps the screen on (no screen saver, no idle lock, no display power
// saving) while held. It asks what the session offers, in this order, and remembers the first
// that answers:
//   1. the desktop portal, org.freedesktop.portal.Inhibit (flag idle), released by closing the
//      request it returns - Wayland desktops and sandboxes;
//   2. org.freedesktop.ScreenSaver Inhibit / UnInhibit on the session bus - GNOME, KDE, XFCE;
//   3. the X server itself (X11ScreenSaverSuspension) where no bus service answers or there is
//      no bus.
// Bus calls are asynchronous: the UI thread never waits for an answer. A change of mind while a
// call is on its way is settled when its answer comes (an Inhibit that answers after the hold
// was let go is undone at once). No bus, no service and no display are not errors: then the
// screen is simply not kept on.
//
// Threads: UI thread only; the answers of the bus arrive there.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QDBusPendingCallWatcher;

namespace session {

class X11ScreenSaverSuspension;

class ScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    enum class Mechanism { None, Portal, ScreenSaver, X11 };

    explicit ScreenSaverInhibitor(QObject *parent = nullptr);
    ~ScreenSaverInhibitor() override;

    // The session bus is settled: connected (then it is asked first) or not there.
    void setBus(bool connected);
    // Whether the screen should be kept on. Cheap to repeat.
    void setHeld(bool held);
    // What holds the screen on now (None while let go or while an answer is awaited).
    Mechanism holding() const { return m_holding; }

signals:
    void holdingChanged(session::ScreenSaverInhibitor::Mechanism mechanism);

private:
    void settle();
    void acquire(Mechanism mechanism);
    void answered(Mechanism mechanism, QDBusPendingCallWatcher *watcher);
    void release();
    void setHolding(Mechanism mechanism);

    std::optional<bool> m_bus; // unknown until setBus
    bool m_wanted = false;
    bool m_asking = false; // a bus call is on its way
    Mechanism m_first = Mechanism::Portal; // where to start asking: the one that answered last
    Mechanism m_holding = Mechanism::None;
    QString m_portalRequest;   // the portal's request object, while held through it
    quint32 m_cookie = 0;      // org.freedesktop.ScreenSaver's, while held through it
    std::unique_ptr<X11ScreenSaverSuspension> m_x11;
};

} // namespace session
