#pragma once
// Placing top-level windows on the desktop's screens: centring by the platform's rule and
// keeping a window on the screen it was centred on. Rectangles are outer (frame included).

#include <QRect>

namespace platform {

// The primary screen's rectangle in desktop coordinates; an 800 x 600 stand-in when the
// platform reports no screen at all.
QRect primaryScreenArea();

// The primary screen's area less panels and docks, as the platform reports it.
QRect primaryScreenAvailableArea();

// Top-left corner that centres `outer` on `area`: the halves of the differences, truncated
// toward zero, added to the area's origin.
QPoint centredOn(const QRect &area, QSize outer);

// `outer` moved as little as needed to lie inside `area`; where it is larger than the area its
// top or left edge is kept on the area's, so that the title bar and the start of the text stay
// in view.
QPoint keptOn(const QRect &area, const QRect &outer);

// Whether `outer` shares at least one pixel with any screen.
bool meetsAnyScreen(const QRect &outer);

} // namespace platform
