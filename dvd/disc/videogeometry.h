#pragma once
// Where the picture sits in the video area, and the mapping between widget points and the
// disc's video coordinates (720x576 or 720x480 and the smaller MPEG sizes), which subpictures
// and menu buttons use. The display rectangle may be fractional: the mapping stays exact at
// any widget size.

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <optional>

namespace dvd {

// Where the video area paints a picture of displaySize (the disc's 4:3 or 16:9 in square
// pixels): the largest rectangle of its aspect that fits area, in whole pixels, centred, with
// bars left and right or top and bottom. Empty when either size is empty.
QRect letterboxRect(const QSize &area, const QSize &displaySize);

// The video pixel under a widget point, or nothing when the point lies outside the picture.
std::optional<QPoint> widgetToVideo(const QPointF &widgetPoint, const QRectF &displayRect,
                                    const QSize &videoSize);

// The part of the display that shows a rectangle of video pixels.
QRectF videoToWidget(const QRect &videoRect, const QRectF &displayRect, const QSize &videoSize);

} // namespace dvd
