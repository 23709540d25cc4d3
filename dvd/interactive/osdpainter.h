#pragma once
// Drawing the on-screen display and the lines on the black area, in widget coordinates at any
// size: white text on a dark, half-transparent box, at a size that follows the area's height
// (readable in a small window, not huge in full screen). Drawn over the picture while
// painting; never into the decoded picture.
//
// OsdLayer keeps what it rendered: while the frame and the size stay the same, a paint only
// blits the rendered box, so a message on screen costs one small image draw per picture.
//
// Threads: UI thread (or any one thread that owns the layer).

#include "dvd/interactive/osd.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;

namespace interactive {

// The text's pixel size for an area `height` pixels high.
int osdPixelSize(int height);

// Where a box of `size` goes in `area`, `margin` from its edges: the top left corner, or the
// first of top right, bottom left and bottom right where it covers none of `keepClear` (a disc
// menu's buttons); the top left when every corner covers one.
QPoint osdPlacement(const QSize &size, const QRect &area, int margin, const std::vector<QRect> &keepClear);

class OsdLayer {
public:
    // `keepClear`: rectangles (widget coordinates) the display's lines must not cover.
    // Returns where the lines went (empty when none were drawn).
    QRect paint(QPainter &painter, const QRect &area, const OsdFrame &frame, const std::vector<QRect> &keepClear = {});

private:
    void render(const OsdFrame &frame, const QSize &area);

    OsdFrame m_frame;
    QSize m_area;
    QImage m_lines;   // the display's lines, top left
    QImage m_keyList; // the key list, centred
};

// The line on the black area when no picture is there: why a folder cannot play, or what to
// do first. Centred, word-wrapped, in the display's style.
void paintNotice(QPainter &painter, const QRect &area, const QString &text);

} // namespace interactive
