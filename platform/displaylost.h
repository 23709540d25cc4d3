#pragma once
// Qt's Wayland plugin ends a program whose compositor went away (the session ending, the
// compositor crashing) with _exit(1) right after its last warning, past every exit handler, so
// the ExitHook never runs there. This watch sees that warning and runs the armed hook first:
// at once on the thread that armed it, else on that thread by a queued call that it waits for
// (two seconds at most, since that thread may be waiting on the lost connection itself).
// Installed once, in main, before the application object; earlier message handlers still run.

namespace platform {

void watchForTheDisplayLost();

// Whether `message` is one of the lines the Wayland plugin writes just before it ends the process.
bool isWaylandConnectionLost(const char *message);

} // namespace platform
