#pragma once
// The reader process's side of ReaderProcess: NavReader on the disc, everything it tells its
// NavOutput sent to the player over the data socket, the player's commands and answers taken
// from the control socket. Ends the process (without closing the disc: a vanished disc's
// handle crashes libdvdnav as it closes, and the system frees it all) when the player goes.

#include "dvd/engine/playerregisters.h"

#include <QString>

namespace engine {

// The descriptors are the reader's ends of the sockets and the memory it shares with the player
// (ReaderShared).
[[noreturn]] void runReaderService(int dataFd, int controlFd, int sharedFd, const QString &directory,
                                   const PlayerSettings &player, const QLocale &locale);

} // namespace engine
