/*
 * Ties the player's transport to the desktop session. Each change the transport reports runs
 * transportChanged, which updates the screen hold and, once there is one, the MPRIS service. That
 * service is made in busSettled only when a bus is connected; until then m_mpris is null and has
 * to be tested before use. Asking for the name is asynchronous and ends in the ready signal.
 */
#include "player/desktop/desktopsession.h"

#include "dvd/playbacktransport.h"
#include "platform/session/sessionbus.h"
#include "player/desktop/mprisservice.h"
#include "player/player.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QToolButton>

namespace {

constexpr quint32 DoNotQueue = 4;  // DBUS_NAME_FLAG_DO_NOT_QUEUE
constexpr quint32 PrimaryOwner = 1; // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
constexpr quint32 AlreadyOwner = 4; // DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER

QDBusMessage busCall(const QString &member, const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), member);
    call << name;
    return call;
}

} // namespace

// The cast gives null when the control is no PlaybackTransport; then no changes are followed and
// the screen is never held.
DesktopSession::DesktopSession(TForm1 &form, std::function<void()> quit)
    : m_form(form), m_transport(dynamic_cast<PlaybackTransport *>(form.MSWebDVD1)), m_quit(std::move(quit))
{
    // Calling an empty std::function throws, so the default is filled in before m_quit is copied
    // into MprisService.
    if (!m_quit)
        m_quit = [this] { m_form.SBtnCkoseClick(m_form.SBtnCkose); };
    if (m_transport) {
        TransportSignals &reports = m_transport->transportSignals();
        connect(&reports, &TransportSignals::changed, this, &DesktopSession::transportChanged);
        connect(&reports, &TransportSignals::seeked, this, [this](std::chrono::microseconds position) {
            if (m_mpris)
                m_mpris->seeked(position);
        });
    }
    session::whenSessionBusReady(this, [this](bool connected) { busSettled(connected); });
    // Picks up the state there already is; the inhibitor only notes the wish until the bus is
    // settled.
    transportChanged();
}

DesktopSession::~DesktopSession()
{
    // No service means the bus was never reported connected, and asking for sessionBus() here
    // could then connect synchronously and block.
    if (!m_mpris)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(MprisService::ObjectPath);
    // The desktop sees the player go at once, not only when the program's connection ends.
    if (!m_name.isEmpty())
        bus.asyncCall(busCall(QStringLiteral("ReleaseName"), m_name));
}

void DesktopSession::transportChanged()
{
    m_inhibitor.setHeld(m_transport && m_transport->transportFacts().moving);
    if (m_mpris)
        m_mpris->refresh();
}

void DesktopSession::busSettled(bool connected)
{
    m_inhibitor.setBus(connected);
    if (!connected) {
        emit ready();
        return;
    }
    m_mpris = std::make_unique<MprisService>(m_form, m_transport, m_quit);
    // The object is registered before the name is asked for, so a client that sees the name appear
    // finds the object behind it. ExportAdaptors publishes the attached adaptors, not the
    // service's own members.
    QDBusConnection::sessionBus().registerObject(MprisService::ObjectPath, m_mpris.get(), QDBusConnection::ExportAdaptors);
    requestName(ServiceName, false);
}

// Makes at most two calls: the plain name first, then with `last` set the one with the process id,
// such as org.mpris.MediaPlayer2.cordalune.instance4242 for process 4242. If that is refused too,
// m_name stays empty and ready is still emitted.
void DesktopSession::requestName(const QString &name, bool last)
{
    QDBusMessage call = busCall(QStringLiteral("RequestName"), name);
    // Without this flag the bus daemon would put us in a queue and could hand over the plain name
    // later, unnoticed by m_name.
    call << DoNotQueue;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, name, last](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<quint32> reply = *w;
        if (reply.isValid() && (reply.value() == PrimaryOwner || reply.value() == AlreadyOwner)) {
            m_name = name;
        } else if (!last) {
            // Another player of ours has the name.
            requestName(ServiceName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid()), true);
            return;
        }
        emit ready();
    });
}
