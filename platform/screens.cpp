/*
 * Looks up the screens and works out window positions. The placement functions are plain
 * arithmetic on the rectangles given; the others ask QGuiApplication afresh on every call, so
 * nothing here goes stale when the screens change.
 */
#include "platform/screens.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace platform {

QRect primaryScreenArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

QRect primaryScreenAvailableArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

QPoint centredOn(const QRect &area, QSize outer)
{
    // Integer division truncates toward zero, as the placement rule wants.
    return {area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2};
}

QPoint keptOn(const QRect &area, const QRect &outer)
{
    // QRect's right() is x + width - 1, hence the + 1. The max comes last, so the left edge wins:
    // for an area of 0 to 799, a window 1000 wide at 50 gives min(50, -200) = -200, then max(0,
    // -200) = 0.
    const int left = std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width()));
    const int top = std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height()));
    return {left, top};
}

bool meetsAnyScreen(const QRect &outer)
{
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&](const QScreen *screen) { return screen->geometry().intersects(outer); });
}

} // namespace platform
