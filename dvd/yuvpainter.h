#pragma once
// YuvPainter: paints a YUV picture over an area of a widget's paint, scaling it to the area.
// Where the painter draws straight into the window's raster buffer (a QImage in a 32-bit
// format, moved and not scaled) the conversion writes there directly, which spares the copy of
// every picture an RGB image would need: libswscale's when the picture is at the area's size,
// otherwise the scale and the conversion together in one pass (YuvToRgbScaler), which spares
// a scaled YUV picture as well. Anywhere else (a grab, another engine) it converts into an
// image of its own and draws that. Only the part of the area the paint may change is
// converted. UI thread only.

#include "dvd/engine/avptr.h"
#include "dvd/engine/yuvtorgbscaler.h"

#include <QImage>
#include <QRect>

class QPainter;

class YuvPainter {
public:
    using Filter = engine::YuvToRgbScaler::Filter;

    // Paints `picture` over `area` (widget coordinates); a picture of another size is scaled.
    void paint(QPainter &painter, const AVFrame &picture, const QRect &area);

    // The filter a picture of another size than its area is scaled with.
    void setFilter(Filter filter) { m_filter = filter; }
    Filter filter() const { return m_filter; }

    // Whether the last paint converted straight into the window's buffer, and whether it
    // scaled in the same pass (for tests).
    bool lastWasDirect() const { return m_lastWasDirect; }
    bool lastWasOnePass() const { return m_lastWasOnePass; }

private:
    // The window's buffer when this paint may write it directly: the area's place on it and
    // the part of the area the paint may change (area coordinates; empty: nothing to do).
    struct DirectTarget {
        QImage *image = nullptr;
        QRect onDevice;
        QRect part;
    };
    static bool directTarget(QPainter &painter, const QRect &area, DirectTarget &target);

    bool paintDirect(QPainter &painter, const AVFrame &picture, const QRect &area);
    bool paintScaled(QPainter &painter, const AVFrame &picture, const QRect &area);
    // Converts `part` of the picture; its top left pixel goes to `partOrigin`.
    bool convert(const AVFrame &picture, QRect part, std::uint8_t *partOrigin, int stride);

    engine::SwsContextPtr m_converter;
    engine::YuvToRgbScaler m_scaler;
    Filter m_filter = Filter::Bilinear;
    QImage m_image; // for paints that cannot be written directly
    QImage m_tail;  // each row's last pixels past its whole conversion groups
    bool m_lastWasDirect = false;
    bool m_lastWasOnePass = false;
};
