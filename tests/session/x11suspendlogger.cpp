// Preloaded into the program under test: records the calls that hold the X server's screen
// saver and display power saving off, one line each in $CORDALUNE_X11_RECORD, and passes them on.
//   "XScreenSaverSuspend 1" / "XScreenSaverSuspend 0", "DPMSDisable", "DPMSEnable"
// (Xvfb has no DPMS and does not show a suspension to other clients, so the calls themselves
// are what can be checked.)

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>

namespace {

void note(const char *line)
{
    const char *path = std::getenv("CORDALUNE_X11_RECORD");
    if (!path)
        return;
    if (FILE *file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line);
        std::fclose(file);
    }
}

template <typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

void XScreenSaverSuspend(Display *display, Bool suspend)
{
    note(suspend ? "XScreenSaverSuspend 1" : "XScreenSaverSuspend 0");
    if (auto real = next<void (*)(Display *, Bool)>("XScreenSaverSuspend"))
        real(display, suspend);
}

Status DPMSDisable(Display *display)
{
    note("DPMSDisable");
    auto real = next<Status (*)(Display *)>("DPMSDisable");
    return real ? real(display) : 0;
}

Status DPMSEnable(Display *display)
{
    note("DPMSEnable");
    auto real = next<Status (*)(Display *)>("DPMSEnable");
    return real ? real(display) : 0;
}

}
