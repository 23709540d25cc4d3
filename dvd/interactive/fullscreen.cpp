#include "dvd/interactive/fullscreen.h"

#include <QLayout>
#include <QWidget>

namespace interactive {

void FullScreen::enter()
{
    if (m_active || !m_widget.parentWidget())
        return; // a window already: nothing to take out of
    m_active = true;
    m_widget.setWindowFlags(m_widget.windowFlags() | Qt::Window);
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
