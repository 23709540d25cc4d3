#pragma once
// What to tell the viewer when the disc reader fails: a disc that has gone away (unmounted,
// ejected, every read failing) is told apart from navigation data that took libdvdread or
// libdvdnav down, and for the latter the IFO file the evidence points at is named.
//
// Plain file reads of the IFOs' first bytes, no library call: safe on any damage, but they may
// wait for the drive, so never on the UI thread.

#include "dvd/engine/navsnapshot.h"

#include <QString>

namespace engine {

// VIDEO_TS.IFO can no longer be opened and read (`directory`: the VIDEO_TS folder or the one
// that holds it).
bool discVanished(const QString &directory);

// The IFO that shows damage: shorter than its own header says, or not its backup's copy. Of
// several, the one of `titleSet` (0: the video manager) first. Empty when none does.
QString damagedIfo(const QString &directory, int titleSet);

// The line for a reader that ended without saying why: the disc removed, or its navigation
// damaged, naming the IFO it was reading when it ended (`ifoBeingRead`: 0 VIDEO_TS.IFO, n
// VTS_nn_0.IFO, -1 none), else the damaged one, else the one of the place the reader was in
// (VIDEO_TS.IFO until the disc had `opened`).
QString readerFailureMessage(const QString &directory, bool opened, const NavSnapshot &last, int ifoBeingRead = -1);

inline QString vanishedMessage() { return QStringLiteral("The disc was removed or can no longer be read"); }

// The reader ended by a signal sent from outside: SIGKILL (the kernel's out-of-memory killer, a
// kill by hand) or a quit signal. No fault of a library raises these, so the disc is not blamed.
bool endedFromOutside(int signal);
inline QString endedFromOutsideMessage()
{
    return QStringLiteral("The disc reader was ended from outside the player (out of memory, or killed); press Play to go on");
}

} // namespace engine
