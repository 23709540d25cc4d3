#pragma once
// Drawing the on-screen display and the lines on the black area, in widget coordinates at any
// size: white text on a dark, half-transparent box, at a size that follows the area's height
// (readable in a small window, not huge in full screen). Drawn over the picture while
// painting; never into the decoded picture.
//
// OsdLayer keeps what it rendered: while the frame and the size stay the same, a paint only
// blits the rendered box, so a message on screen costs one small image draw per picture. The
// position bar's moving part (what has played, the chapter ticks over it) is drawn at each paint
// into the row the box keeps for it: a few rectangles.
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
    // The position bar's track as the last paint drew it (widget coordinates); empty when none.
    QRect barTrack() const { return m_paintedTrack; }

    // The colours a viewer tells the bar's parts by.
    static inline const QColor BarPlayed{245, 245, 245};
    static inline const QColor BarAhead{110, 110, 110};
    static inline const QColor BarTick{255, 176, 0};

private:
    void render(const OsdFrame &frame, const QSize &area);

    OsdFrame m_frame; // as rendered: the bar's position left out
    QSize m_area;
    QImage m_lines;   // the display's lines (and the bar's row), top left
    QRect m_track;    // the bar's track in m_lines; empty without a bar
    QImage m_keyList; // the key list, centred
    QRect m_paintedTrack;
};

// The bar's parts over `track`: the played part and the rest, a tick at each chapter.
void paintPositionBar(QPainter &painter, const PositionBar &bar, const QRect &track);

// The line on the black area when no picture is there: why a folder cannot play, or what to
// do first. Centred, word-wrapped, in the display's style.
void paintNotice(QPainter &painter, const QRect &area, const QString &text);

} // namespace interactive
