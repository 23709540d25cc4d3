/*
 * Translates between MPRIS and the player: commands become button clicks on the form or transport
 * commands, and the transport's facts become MPRIS properties. m_sent holds the property values
 * last taken, and refresh announces just what differs from them. Times are in microseconds; volume
 * is 0 to 1 towards the bus and 0 to 100 towards the transport.
 */
#include "player/desktop/mprisservice.h"

#include "player/desktop/mprisadaptors.h"
#include "player/player.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

const QString NoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// Title 3 gives /cordalune/title/3, and 0 or less gives NoTrack. metadata and setPosition both
// build the id here, so an id handed out compares equal when it comes back.
QString trackOf(int title) { return title > 0 ? QStringLiteral("/cordalune/title/%1").arg(title) : NoTrack; }

} // namespace

MprisService::MprisService(TForm1 &form, PlaybackTransport *transport, std::function<void()> quit)
    : m_form(form), m_transport(transport), m_quit(std::move(quit))
{
    // Both adaptors are children of this object, which deletes them; QtDBus finds them as such, so
    // they must exist before the object is registered.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    // The starting point for refresh: without it the first refresh would announce every property
    // as changed.
    m_sent = playerProperties();
}

// Without a transport this gives a default TransportFacts, so the readers below need no null test.
TransportFacts MprisService::facts() { return m_transport ? m_transport->transportFacts() : TransportFacts{}; }

void MprisService::raise()
{
    if (m_form.isMinimized())
        m_form.showNormal();
    m_form.raise();
    m_form.activateWindow();
}

// The buttons' commands run once the bus call has been answered: Play opens a modal box, and
// Close ends the event loop the answer would go out from.
void MprisService::quit()
{
    // With this object as context, the queued call is dropped if the service is destroyed first.
    // The same holds for play and stop.
    QTimer::singleShot(0, this, [this] { m_quit(); });
}

void MprisService::play()
{
    QTimer::singleShot(0, this, [this] { m_form.SBtnPlayClick(m_form.SBtnPlay); });
}

void MprisService::stop()
{
    // Stop shares Play's handler; only the button passed as sender differs.
    QTimer::singleShot(0, this, [this] { m_form.SBtnPlayClick(m_form.SBtnStop); });
}

void MprisService::pause()
{
    if (m_transport)
        m_transport->runTransport(TransportCommand::Pause);
}

void MprisService::playPause()
{
    // The else branch uses m_transport untested, so it depends on a default TransportFacts, the
    // answer without a transport, having the status Stopped.
    if (facts().status == TransportFacts::Status::Stopped)
        play();
    else
        m_transport->runTransport(TransportCommand::TogglePause);
}

void MprisService::next()
{
    if (m_transport)
        m_transport->runTransport(TransportCommand::NextChapter);
}

void MprisService::previous()
{
    if (m_transport)
        m_transport->runTransport(TransportCommand::PreviousChapter);
}

void MprisService::seek(qint64 offsetUs)
{
    if (m_transport)
        m_transport->runTransport(TransportCommand::SeekBy, std::chrono::microseconds(offsetUs));
}

void MprisService::setPosition(const QDBusObjectPath &track, qint64 positionUs)
{
    // Only inside the title named, and only where it has that place; otherwise nothing.
    const TransportFacts now = facts();
    // A length of 0 switches the upper limit off. With title 2 at 60000000 µs, a position of
    // 60000000 for /cordalune/title/2 is taken, while 60000001, or any position for
    // /cordalune/title/1, is dropped.
    if (!m_transport || now.title < 1 || track.path() != trackOf(now.title) || positionUs < 0
        || (now.length.count() > 0 && positionUs > now.length.count()))
        return;
    m_transport->runTransport(TransportCommand::SeekTo, std::chrono::microseconds(positionUs));
}

bool MprisService::openUri(const QString &uri)
{
    const QUrl url(uri);
    if (!url.isLocalFile())
        return false;
    // As a folder or an image dropped on the window: decided off the UI thread, refused in a box.
    m_form.playFolderFromOutside(url.toLocalFile());
    return true;
}

void MprisService::setVolume(double volume)
{
    // NaN would pass through clamp unchanged and has no meaningful rounding, hence the isfinite
    // test. 0.456 becomes 46, and 1.7 is clamped to 1.0 and becomes 100.
    if (m_transport && std::isfinite(volume))
        m_transport->setTransportVolume(int(std::lround(std::clamp(volume, 0.0, 1.0) * 100)));
}

QString MprisService::playbackStatus()
{
    switch (facts().status) {
    case TransportFacts::Status::Playing: return QStringLiteral("Playing");
    case TransportFacts::Status::Paused: return QStringLiteral("Paused");
    case TransportFacts::Status::Stopped: break;
    }
    return QStringLiteral("Stopped");
}

QVariantMap MprisService::metadata()
{
    const TransportFacts now = facts();
    QVariantMap map;
    if (now.status == TransportFacts::Status::Stopped)
        return map;
    // Wrapped in QDBusObjectPath so that it travels as an object path, the type MPRIS gives the
    // track id, and not as a string.
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackOf(now.title))));
    if (!now.album.isEmpty())
        map.insert(QStringLiteral("xesam:album"), now.album);
    if (now.title > 0) {
        map.insert(QStringLiteral("xesam:title"), QStringLiteral("Title %1").arg(now.title));
        // A length of 0 is left out, so clients don't take the title for one that lasts no time.
        if (now.length.count() > 0)
            map.insert(QStringLiteral("mpris:length"), qlonglong(now.length.count()));
    }
    return map;
}

double MprisService::volume() { return facts().volumePercent / 100.0; }

qint64 MprisService::position() { return facts().position.count(); }

QVariantMap MprisService::playerProperties()
{
    const TransportFacts now = facts();
    // Position is missing on purpose: MPRIS sends no change notices for it. Clients count on from
    // the last value they read and learn of jumps from Seeked.
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("Volume"), now.volumePercent / 100.0},
        {QStringLiteral("CanGoNext"), now.canGoNext},
        {QStringLiteral("CanGoPrevious"), now.canGoPrevious},
        {QStringLiteral("CanPause"), now.canPause},
        {QStringLiteral("CanSeek"), now.canSeek},
    };
}

void MprisService::refresh()
{
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    // A key missing from m_sent yields an invalid QVariant, which differs from any real value and
    // so counts as changed.
    for (auto it = now.begin(); it != now.end(); ++it)
        if (m_sent.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    m_sent = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The last argument names properties that changed without their new value being sent; it is
    // empty because the values go along.
    signal << PlayerInterface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

void MprisService::seeked(std::chrono::microseconds position) { emit Seeked(position.count()); }
