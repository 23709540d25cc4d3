#include "dvd/interactive/fullscreen.h"

#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace interactive {

void FullScreen::enter()
{
    if (m_active || !m_widget.parentWidget())
        return; // a window already: nothing to take out of
    m_active = true;
    // The screen the main window is on: asked before the area becomes a window of its own.
    const QScreen *screen = m_widget.window()->screen();
    m_widget.setWindowFlags(m_widget.windowFlags() | Qt::Window);
    // Full screen is a request to the window manager; without one nothing would resize the new
    // window, so it is given the screen's whole rectangle itself (a window manager that honours
    // the request puts it there anyway).
    if (screen)
        m_widget.setGeometry(screen->geometry());
    m_widget.showFullScreen();
    m_widget.activateWindow();
    m_widget.setFocus(Qt::OtherFocusReason);
}

void FullScreen::leave()
{
    if (!m_active)
        return;
    m_active = false;
    m_widget.setWindowFlags(m_widget.windowFlags() & ~Qt::Window);
    m_widget.setWindowState(m_widget.windowState() & ~Qt::WindowFullScreen);
    m_widget.show();
    if (QWidget *parent = m_widget.parentWidget()) {
        if (QLayout *layout = parent->layout())
            layout->activate();
        parent->window()->activateWindow();
    }
    m_widget.setFocus(Qt::OtherFocusReason);
}

} // namespace interactive
