/*
 * Fits the picture into the widget's area and converts between widget points and video pixels,
 * both ways relative to a display rectangle the caller passes in.
 */
#include "dvd/disc/videogeometry.h"

#include <cmath>

namespace dvd {

QRect letterboxRect(const QSize &area, const QSize &displaySize)
{
    if (area.isEmpty() || displaySize.isEmpty())
        return {};
    // An 800x600 area and a 1024x576 picture give 800x450, placed at y = (600 - 450) / 2 = 75.
    const QSize fitted = displaySize.scaled(area, Qt::KeepAspectRatio);
    return QRect(QPoint((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2), fitted);
}

std::optional<QPoint> widgetToVideo(const QPointF &widgetPoint, const QRectF &displayRect,
                                    const QSize &videoSize)
{
    if (displayRect.width() <= 0 || displayRect.height() <= 0 || videoSize.isEmpty())
        return std::nullopt;
    const double fx = (widgetPoint.x() - displayRect.x()) / displayRect.width();
    const double fy = (widgetPoint.y() - displayRect.y()) / displayRect.height();
    // The right and bottom edges count as outside: fx = 1 would give column 720 of a 720-pixel
    // row, one too many.
    if (fx < 0 || fy < 0 || fx >= 1 || fy >= 1)
        return std::nullopt;
    // floor, so the left half of the display's first pixel column does not round to -0/1.
    const int x = int(std::floor(fx * videoSize.width()));
    const int y = int(std::floor(fy * videoSize.height()));
    return QPoint(std::min(x, videoSize.width() - 1), std::min(y, videoSize.height() - 1));
}

QRectF videoToWidget(const QRect &videoRect, const QRectF &displayRect, const QSize &videoSize)
{
    if (videoSize.isEmpty())
        return {};
    // The axes scale separately because video pixels need not be square: 720x576 shown at 1024x576
    // gives sx of about 1.42 and sy = 1.
    const double sx = displayRect.width() / videoSize.width();
    const double sy = displayRect.height() / videoSize.height();
    return QRectF(displayRect.x() + videoRect.x() * sx, displayRect.y() + videoRect.y() * sy,
                  videoRect.width() * sx, videoRect.height() * sy);
}

} // namespace dvd
