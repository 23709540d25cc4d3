#include "platform/session/sessionbus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QPointer>
#include <pthread.h>
#include <thread>

namespace session {

void whenSessionBusReady(QObject *context, std::function<void(bool connected)> ready)
{
    QPointer<QObject> guard(context);
    std::thread([guard, ready = std::move(ready)] {
        pthread_setname_np(pthread_self(), "session bus");
        const bool connected = QDBusConnection::sessionBus().isConnected();
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        // The application object lives as long as the UI thread runs; the context may not.
        QMetaObject::invokeMethod(
            app,
            [guard, ready, connected] {
                if (guard)
                    ready(connected);
            },
            Qt::QueuedConnection);
    }).detach();
}

} // namespace session
