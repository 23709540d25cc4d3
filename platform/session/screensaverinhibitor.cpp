/*
 * Keeps one hold on the screen as a small state machine. setBus and setHeld record what is known
 * and wanted; settle compares that with m_holding and starts acquire or release. A bus call leaves
 * m_asking set until answered runs, which either records the hold and settles again or tries the
 * next mechanism. The X11 way is decided within acquire itself. m_first remembers where the next
 * search starts.
 */
#include "platform/session/screensaverinhibitor.h"

#include "platform/session/x11screensaver.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace session {

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString PortalInterface = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
constexpr quint32 PortalIdle = 8;

const QString ScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString ScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

const QString Application = QStringLiteral("Cordalune");
const QString Reason = QStringLiteral("Playing a DVD");

// The fallback order: Portal leads to ScreenSaver and that to X11; anything else gives None, at
// which acquire stops.
ScreenSaverInhibitor::Mechanism after(ScreenSaverInhibitor::Mechanism mechanism)
{
    using M = ScreenSaverInhibitor::Mechanism;
    switch (mechanism) {
    case M::Portal: return M::ScreenSaver;
    case M::ScreenSaver: return M::X11;
    default: return M::None;
    }
}

} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QObject *parent) : QObject(parent) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    // A hold still in force is let go here, so holdingChanged(None) can go out while the object is
    // being destroyed.
    m_wanted = false;
    release();
}

void ScreenSaverInhibitor::setBus(bool connected)
{
    m_bus = connected;
    if (!connected && m_first != Mechanism::X11)
        m_first = Mechanism::X11;
    settle();
}

void ScreenSaverInhibitor::setHeld(bool held)
{
    if (held == m_wanted)
        return;
    m_wanted = held;
    settle();
}

void ScreenSaverInhibitor::settle()
{
    // !m_bus means that setBus has not been called yet, not that there is no bus: an optional
    // holding false passes this test and goes on to X11.
    if (m_asking || !m_bus)
        return; // the answer on its way (or the bus) settles it
    if (m_wanted && m_holding == Mechanism::None)
        acquire(m_first);
    else if (!m_wanted && m_holding != Mechanism::None)
        release();
}

void ScreenSaverInhibitor::acquire(Mechanism mechanism)
{
    // *m_bus is the value inside the optional; it is set by now, since acquire is reached from
    // settle or from a bus answer. With no bus, Portal and ScreenSaver both turn into X11 here.
    if (mechanism == Mechanism::X11 || (mechanism != Mechanism::None && !*m_bus)) {
        m_x11 = X11ScreenSaverSuspension::begin();
        if (m_x11) {
            m_first = Mechanism::X11;
            setHolding(Mechanism::X11);
        }
        // After a failure m_holding stays None, so the next attempt waits for a change through
        // setHeld or another setBus.
        return; // nothing else to ask: the screen is not kept on
    }
    if (mechanism == Mechanism::None)
        return;
    QDBusMessage call;
    if (mechanism == Mechanism::Portal) {
        call = QDBusMessage::createMethodCall(PortalService, PortalPath, PortalInterface, QStringLiteral("Inhibit"));
        // The D-Bus signature comes from the C++ types, so the flag has to stay a quint32: a plain
        // int would go out as a signed type and not match the method.
        call << QString() << PortalIdle << QVariantMap{{QStringLiteral("reason"), Reason}};
    } else {
        call = QDBusMessage::createMethodCall(ScreenSaverService, ScreenSaverPath, ScreenSaverService, QStringLiteral("Inhibit"));
        call << Application << Reason;
    }
    m_asking = true;
    // The watcher is a child of this object, so destroying the inhibitor drops an awaited answer
    // instead of calling into freed memory.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, mechanism](QDBusPendingCallWatcher *w) { answered(mechanism, w); });
}

void ScreenSaverInhibitor::answered(Mechanism mechanism, QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    // Cleared before anything else is decided: settle does nothing while it is set, and acquire
    // may set it again for the next mechanism.
    m_asking = false;
    bool held = false;
    if (mechanism == Mechanism::Portal) {
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        // isValid is false for an error reply and also for a reply of another type, so both lead
        // to the next mechanism.
        if (reply.isValid()) {
            m_portalRequest = reply.value().path();
            held = true;
        }
    } else {
        const QDBusPendingReply<quint32> reply = *watcher;
        if (reply.isValid()) {
            m_cookie = reply.value();
            held = true;
        }
    }
    if (!held) {
        // Not offered here (no such service, refused): the next way, while still wanted.
        if (m_wanted)
            acquire(after(mechanism));
        return;
    }
    m_first = mechanism;
    setHolding(mechanism);
    settle(); // let go at once if the hold was given up meanwhile
}

void ScreenSaverInhibitor::release()
{
    // Goes by m_holding alone, so whatever was acquired is undone by its own means. The bus calls
    // are sent without a watcher: their outcome is not looked at, and the hold counts as gone at
    // once.
    const Mechanism was = m_holding;
    switch (was) {
    case Mechanism::None: return;
    case Mechanism::Portal:
        QDBusConnection::sessionBus().asyncCall(
            QDBusMessage::createMethodCall(PortalService, m_portalRequest, RequestInterface, QStringLiteral("Close")));
        m_portalRequest.clear();
        break;
    case Mechanism::ScreenSaver: {
        QDBusMessage call = QDBusMessage::createMethodCall(ScreenSaverService, ScreenSaverPath, ScreenSaverService, QStringLiteral("UnInhibit"));
        call << m_cookie;
        QDBusConnection::sessionBus().asyncCall(call);
        m_cookie = 0;
        break;
    }
    case Mechanism::X11: m_x11.reset(); break;
    }
    setHolding(Mechanism::None);
}

void ScreenSaverInhibitor::setHolding(Mechanism mechanism)
{
    if (m_holding == mechanism)
        return;
    // Stored before the signal, so a slot that calls holding() sees the new value.
    m_holding = mechanism;
    emit holdingChanged(mechanism);
}

} // namespace session
