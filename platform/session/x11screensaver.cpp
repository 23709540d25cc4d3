/*
 * Opens a connection of its own to the X server, suspends the screen saver through it and turns
 * DPMS off, then undoes both on destruction. begin makes the checks that can fail; the constructor
 * relies on getting an open display.
 */
#include "platform/session/x11screensaver.h"

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#include <cstdlib>

namespace session {

// Closes the connection as a member of the suspension, thus after that destructor's body has sent
// its last requests.
struct X11ScreenSaverSuspension::Display {
    ::Display *handle = nullptr;
    ~Display()
    {
        if (handle)
            XCloseDisplay(handle);
    }
};

std::unique_ptr<X11ScreenSaverSuspension> X11ScreenSaverSuspension::begin()
{
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    auto display = std::make_unique<Display>();
    display->handle = XOpenDisplay(name);
    if (!display->handle)
        return nullptr;
    int event = 0, error = 0;
    if (!XScreenSaverQueryExtension(display->handle, &event, &error))
        return nullptr;
    return std::make_unique<X11ScreenSaverSuspension>(std::move(display));
}

X11ScreenSaverSuspension::X11ScreenSaverSuspension(std::unique_ptr<Display> display) : m_display(std::move(display))
{
    ::Display *dpy = m_display->handle;
    XScreenSaverSuspend(dpy, True);
    int event = 0, error = 0;
    // DPMS is touched only if it was found on, so one the user had turned off is not turned on at
    // the end.
    if (DPMSQueryExtension(dpy, &event, &error) && DPMSCapable(dpy)) {
        CARD16 level = 0;
        BOOL on = False;
        if (DPMSInfo(dpy, &level, &on) && on) {
            DPMSDisable(dpy);
            m_dpmsWasOn = true;
        }
    }
    // Xlib buffers requests; without the flush these could sit unsent, as nothing else uses this
    // connection until the end.
    XFlush(dpy);
}

X11ScreenSaverSuspension::~X11ScreenSaverSuspension()
{
    ::Display *dpy = m_display->handle;
    // DPMS is the server's setting, not this connection's: put back what was found.
    if (m_dpmsWasOn)
        DPMSEnable(dpy);
    XScreenSaverSuspend(dpy, False);
    XSync(dpy, False);
}

} // namespace session
