#pragma once
// The reader process's side of ReaderProcess: NavReader on the disc, everything it tells its
// NavOutput sent to the player over the data socket, the player's commands and answers taken
// from the control socket. Ends the process (without closing the disc: a vanished disc's
// handle crashes libdvdnav as it closes, and the system frees it all) when the player goes.

#include "dvd/engine/playerregisters.h"

#include <QString>

namespace engine {

// The descriptors are the reader's ends of the sockets and the shared serial counter's memory.
[[noreturn]] void runReaderService(int dataFd, int controlFd, int serialsFd, const QString &directory,
                                   const PlayerSettings &player, const QLocale &locale);

} // namespace engine
