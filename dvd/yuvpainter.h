#pragma once
// YuvPainter: paints a YUV picture, already at the size it is shown at, into a widget's paint.
// Where the painter draws straight into the window's raster buffer (a QImage in a 32-bit
// format, moved and not scaled) the colour conversion writes there directly, which spares the
// copy of every picture an RGB image would need; anywhere else (a grab, another engine) it
// converts into an image of its own and draws that. Only the part of the picture the paint may
// change is converted. UI thread only.

#include "dvd/engine/avptr.h"

#include <QImage>
#include <QRect>

class QPainter;

class YuvPainter {
public:
    // Paints `picture` over `area` (widget coordinates); a picture of another size is scaled.
    void paint(QPainter &painter, const AVFrame &picture, const QRect &area);

    // Whether the last paint converted straight into the window's buffer (for tests).
    bool lastWasDirect() const { return m_lastWasDirect; }

private:
    bool paintDirect(QPainter &painter, const AVFrame &picture, const QRect &area);
    // Converts `part` of the picture; its top left pixel goes to `partOrigin`.
    bool convert(const AVFrame &picture, QRect part, std::uint8_t *partOrigin, int stride);

    engine::SwsContextPtr m_converter;
    QImage m_image; // for paints that cannot be written directly
    QImage m_tail;  // each row's last pixels past its whole conversion groups
    bool m_lastWasDirect = false;
};
