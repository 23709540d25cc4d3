/*
 * Exposes the player on D-Bus by pure forwarding: the adaptors hang on an MprisService as its
 * children, and what arrives for them is passed straight to it. Nothing is cached here, so every
 * read asks the service anew. Seeked travels the other way, from the service out through the
 * player adaptor.
 */
#include "player/desktop/mprisadaptors.h"

#include "player/desktop/mprisservice.h"


MprisRootAdaptor::MprisRootAdaptor(MprisService *service) : QDBusAbstractAdaptor(service), m_service(service) {}

void MprisRootAdaptor::Raise() { m_service->raise(); }
void MprisRootAdaptor::Quit() { m_service->quit(); }

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service) : QDBusAbstractAdaptor(service), m_service(service)
{
    // Signal to signal: only the adaptors are exported, so the service's own Seeked reaches the
    // bus by being emitted again here.
    connect(service, &MprisService::Seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::playbackStatus() const { return m_service->playbackStatus(); }
QVariantMap MprisPlayerAdaptor::metadata() const { return m_service->metadata(); }
double MprisPlayerAdaptor::volume() const { return m_service->volume(); }
// Passes on whatever the client wrote; the service limits the range.
void MprisPlayerAdaptor::setVolume(double volume) { m_service->setVolume(volume); }
qlonglong MprisPlayerAdaptor::position() const { return m_service->position(); }
bool MprisPlayerAdaptor::canGoNext() const { return m_service->facts().canGoNext; }
bool MprisPlayerAdaptor::canGoPrevious() const { return m_service->facts().canGoPrevious; }
bool MprisPlayerAdaptor::canPause() const { return m_service->facts().canPause; }
bool MprisPlayerAdaptor::canSeek() const { return m_service->facts().canSeek; }

void MprisPlayerAdaptor::Next() { m_service->next(); }
void MprisPlayerAdaptor::Previous() { m_service->previous(); }
void MprisPlayerAdaptor::Pause() { m_service->pause(); }
void MprisPlayerAdaptor::PlayPause() { m_service->playPause(); }
void MprisPlayerAdaptor::Stop() { m_service->stop(); }
void MprisPlayerAdaptor::Play() { m_service->play(); }
void MprisPlayerAdaptor::Seek(qlonglong offset) { m_service->seek(offset); }
// The position is absolute, unlike Seek's offset. The track id goes along so that the service can
// drop a request meant for a title no longer playing.
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &trackId, qlonglong position) { m_service->setPosition(trackId, position); }

// Anything but a local path (a disc folder, an image, a drive) does nothing, as the interface
// allows for what a player does not support.
void MprisPlayerAdaptor::OpenUri(const QString &uri) { m_service->openUri(uri); }
