#pragma once
// X11ScreenSaverSuspension: the X server's own screen saver and display power saving held off
// for as long as the object lives - XScreenSaverSuspend (MIT-SCREEN-SAVER) and, where the
// server has DPMS and it was on, DPMS turned off and back on. For sessions where no bus service
// answers (a bare X server, a window manager without a desktop). The suspension belongs to this
// object's own connection to the server, so the server ends it too should the program die.
//
// Threads: the thread that made it (the UI thread).

#include <memory>

namespace session {

class X11ScreenSaverSuspension {
public:
    // Nothing when there is no X display or it has no screen saver extension.
    static std::unique_ptr<X11ScreenSaverSuspension> begin();
    struct Display;
    X11ScreenSaverSuspension(std::unique_ptr<Display> display); // through begin()
    ~X11ScreenSaverSuspension();
    X11ScreenSaverSuspension(const X11ScreenSaverSuspension &) = delete;
    X11ScreenSaverSuspension &operator=(const X11ScreenSaverSuspension &) = delete;

private:
    std::unique_ptr<Display> m_display;
    bool m_dpmsWasOn = false;
};

} // namespace session
