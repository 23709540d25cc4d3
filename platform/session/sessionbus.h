#pragma once
// The session bus, connected off the UI thread: QDBusConnection::sessionBus() connects and says
// hello to the bus daemon synchronously the first time, and a bus that does not answer would
// hold whoever asks. A short thread of its own ("session bus") asks once and tells `context` on
// the UI thread whether there is a bus; only after that may the UI thread use
// QDBusConnection::sessionBus() (it is then answered at once). No bus is not an error.

#include <QObject>
#include <functional>

namespace session {

// Calls `ready(connected)` on `context`'s thread once the connection is settled, unless
// `context` is gone by then. A thread that never returns is left running; the process's exit
// ends it.
void whenSessionBusReady(QObject *context, std::function<void(bool connected)> ready);

} // namespace session
