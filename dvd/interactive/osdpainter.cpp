/*
 * Draws the on-screen display's frames. OsdLayer::paint is the entry: it calls render() when the
 * frame's content or the area's size has changed, then copies the cached images and draws the bar
 * afresh on top. Text layout is thus not repeated for each repaint, while the bar can still move
 * between two renders. Sizes are derived from the area's height through osdPixelSize and margin,
 * which render() and paint() must both use for the box to fit its place. paintNotice stands apart
 * and caches nothing.
 */
#include "dvd/interactive/osdpainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace interactive {

namespace {

const QColor Text(245, 245, 245);
const QColor Box(0, 0, 0, 170);

QFont osdFont(int pixelSize, bool bold)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

int margin(int pixelSize) { return std::max(6, pixelSize / 2); }

QImage boxImage(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill, the corners outside the rounded box
    // would show them.
    image.fill(Qt::transparent);
    return image;
}

void fillBox(QPainter &painter, const QRectF &rect, int pixelSize, const QColor &colour = Box)
{
    QPainterPath path;
    path.addRoundedRect(rect, pixelSize / 3.0, pixelSize / 3.0);
    painter.fillPath(path, colour);
}

// The largest size up to `pixelSize` at which every one of `lines` is at most `width` wide.
int fittedPixelSize(const QStringList &lines, int width, int pixelSize)
{
    constexpr int Smallest = 8;
    for (int size = pixelSize; size > Smallest; --size) {
        const QFontMetrics metrics(osdFont(size, true));
        if (std::all_of(lines.begin(), lines.end(), [&](const QString &line) { return metrics.horizontalAdvance(line) <= width; }))
            return size;
    }
    // Returned without being measured, so lines can still be wider than the width at this size.
    return Smallest;
}

// What the cached box depends on: everything but where the bar's played part ends.
OsdFrame renderedPart(OsdFrame frame)
{
    // With the position set to zero, progress within the same second leaves the cached image
    // valid. The time is also part of the text lines, so a new second does cause a render.
    if (frame.bar)
        frame.bar->position = engine::Ticks90k(0);
    return frame;
}

} // namespace

void paintPositionBar(QPainter &painter, const PositionBar &bar, const QRect &track)
{
    const PositionBarGeometry geometry = barGeometry(bar, track);
    painter.fillRect(track, OsdLayer::BarAhead);
    // A QRect made from two points includes both, so the column at geometry.position is filled as
    // well.
    painter.fillRect(QRect(QPoint(track.left(), track.top()), QPoint(geometry.position, track.bottom())), OsdLayer::BarPlayed);
    // Ticks reach past the track, so they read on the played part and on the rest alike.
    const int reach = std::max(1, track.height() / 3);
    // A track 12 high gives a reach of 4 and so ticks 20 high, centred on the track.
    for (const int x : geometry.ticks)
        painter.fillRect(QRect(x, track.top() - reach, 2, track.height() + 2 * reach), OsdLayer::BarTick);
}

// A height of 720 gives 30 pixels, 240 would give 10 and is raised to 14, and 2160 would give 90
// and is held at 44.
int osdPixelSize(int height) { return std::clamp(height / 24, 14, 44); }

QPoint osdPlacement(const QSize &size, const QRect &area, int margin, const std::vector<QRect> &keepClear)
{
    const int left = area.left() + margin, top = area.top() + margin;
    // QRect's right() and bottom() are the last pixel inside, hence the + 1 to get the true edge.
    const int right = area.right() + 1 - margin - size.width(), bottom = area.bottom() + 1 - margin - size.height();
    const QPoint corners[] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    for (const QPoint &corner : corners) {
        const QRect box(corner, size);
        if (std::none_of(keepClear.begin(), keepClear.end(), [&](const QRect &r) { return r.intersects(box); }))
            return corner;
    }
    // With every corner taken, the box goes to the top left and overlaps.
    return corners[0];
}

void OsdLayer::render(const OsdFrame &frame, const QSize &area)
{
    m_frame = renderedPart(frame);
    m_area = area;
    // A null image means there is nothing of that kind to draw, and paint() tests for it, so the
    // results of the last render have to go first.
    m_lines = QImage();
    m_track = QRect();
    m_keyList = QImage();
    const int px = osdPixelSize(area.height());
    const int pad = margin(px);
    if (!frame.lines.isEmpty() || frame.bar) {
        // A line wider than the area (a long one in a small window) makes them all smaller.
        const QFont font = osdFont(fittedPixelSize(frame.lines, area.width() - 4 * pad, px), true);
        const QFontMetrics metrics(font);
        int width = 0;
        for (const QString &line : frame.lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        const int lineHeight = metrics.height();
        // The bar's row goes right under the place's two lines, which come first; a message
        // and "Paused" follow it.
        const int barAfter = frame.bar ? std::min(2, int(frame.lines.size())) : int(frame.lines.size());
        // At a text size of 30 the track is 15 high and its row 30. That leaves 7 pixels above and
        // 8 below, room for ticks that reach out by 5.
        const int trackHeight = std::max(4, px / 2);
        const int barRow = frame.bar ? 2 * trackHeight : 0;
        if (frame.bar) {
            // Wide enough to aim at a place with the pointer.
            width = std::max(width, std::min(area.width() / 3, area.width() - 4 * pad));
            m_track = QRect(pad, pad + barAfter * lineHeight + trackHeight / 2, width, trackHeight);
        }
        m_lines = boxImage(QSize(width + 2 * pad, lineHeight * int(frame.lines.size()) + barRow + 2 * pad));
        QPainter painter(&m_lines);
        painter.setRenderHint(QPainter::Antialiasing);
        fillBox(painter, QRectF(m_lines.rect()), px);
        painter.setFont(font);
        painter.setPen(Text);
        // drawText takes the baseline, so the ascent is added to the line's top. Lines from
        // barAfter on move down by the bar's row.
        for (int i = 0; i < int(frame.lines.size()); ++i)
            painter.drawText(QPoint(pad, pad + i * lineHeight + (i >= barAfter ? barRow : 0) + metrics.ascent()), frame.lines[i]);
    }
    if (frame.keyList) {
        const QStringList lines = keyListLines();
        // As large as the display's text, smaller where the area is too small for the list.
        QFont keyFont, textFont;
        int keyWidth = 0, textWidth = 0, lineHeight = 0;
        // If even size 8 does not fit, the loop ends with that size's fonts and measurements in
        // place, and paint() crops the image.
        for (int size = px; size >= 8; --size) {
            keyFont = osdFont(size, true);
            textFont = osdFont(size, false);
            const QFontMetrics keys(keyFont), texts(textFont);
            keyWidth = textWidth = 0;
            for (const QString &line : lines) {
                keyWidth = std::max(keyWidth, keys.horizontalAdvance(line.section(QLatin1Char('\t'), 0, 0)));
                textWidth = std::max(textWidth, texts.horizontalAdvance(line.section(QLatin1Char('\t'), 1)));
            }
            lineHeight = std::max(keys.height(), texts.height());
            // The 4 pads of the width are the left edge, a double gap between the columns and the
            // right edge; the text column below starts at 3 pads plus the key width accordingly.
            // The 2 pads taken off the area keep the list away from its edges.
            if (keyWidth + textWidth + 4 * pad <= area.width() - 2 * pad && lineHeight * int(lines.size()) + 2 * pad <= area.height() - 2 * pad)
                break;
        }
        const QFontMetrics keys(keyFont);
        m_keyList = boxImage(QSize(keyWidth + textWidth + 4 * pad, lineHeight * int(lines.size()) + 2 * pad));
        QPainter painter(&m_keyList);
        painter.setRenderHint(QPainter::Antialiasing);
        // Nearly opaque: a page of text to read, over whatever is behind it.
        fillBox(painter, QRectF(m_keyList.rect()), px, QColor(20, 20, 20, 235));
        painter.setPen(Text);
        for (int i = 0; i < int(lines.size()); ++i) {
            // Both columns use the bold font's ascent, so a key and its text stand on one
            // baseline.
            const int baseline = pad + i * lineHeight + keys.ascent();
            painter.setFont(keyFont);
            painter.drawText(QPoint(pad, baseline), lines[i].section(QLatin1Char('\t'), 0, 0));
            painter.setFont(textFont);
            painter.drawText(QPoint(3 * pad + keyWidth, baseline), lines[i].section(QLatin1Char('\t'), 1));
        }
    }
}

QRect OsdLayer::paint(QPainter &painter, const QRect &area, const OsdFrame &frame, const std::vector<QRect> &keepClear)
{
    // Cleared before the early return, so no track is left recorded when this call paints no bar.
    m_paintedTrack = QRect();
    if (frame.empty())
        return {};
    // The area's position is not compared, only its size: moving the area needs no new render.
    if (renderedPart(frame) != m_frame || area.size() != m_area)
        render(frame, area.size());
    const int pad = margin(osdPixelSize(area.height()));
    QRect lines;
    if (!m_lines.isNull() && m_keyList.isNull()) { // while the key list is asked for, it alone shows
        lines = QRect(osdPlacement(m_lines.size(), area, pad, keepClear), m_lines.size());
        painter.drawImage(lines.topLeft(), m_lines);
        if (frame.bar && !m_track.isEmpty()) {
            // m_track is relative to the box image. Adding the box's corner gives the painter's
            // coordinates, which are kept for the track as it was last painted.
            m_paintedTrack = m_track.translated(lines.topLeft());
            paintPositionBar(painter, *frame.bar, m_paintedTrack);
        }
    }
    if (!m_keyList.isNull()) {
        const QSize size = m_keyList.size().boundedTo(area.size());
        // Source and target have the same size, so a list too large for the area is cut at the
        // right and bottom and not scaled down.
        painter.drawImage(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size), m_keyList,
                          QRect(QPoint(0, 0), size));
    }
    // The rectangle of the lines' box, empty when the key list was shown in its place.
    return lines;
}

void paintNotice(QPainter &painter, const QRect &area, const QString &text)
{
    if (text.isEmpty())
        return;
    const int px = osdPixelSize(area.height());
    const int pad = margin(px);
    const QFont font = osdFont(px, true);
    const QFontMetrics metrics(font);
    const QRect bounds = area.adjusted(2 * pad, 2 * pad, -2 * pad, -2 * pad);
    // Measured with the same rectangle, flags and font as the drawText below, so the box matches
    // the wrapped text.
    const QRect textRect = metrics.boundingRect(bounds, Qt::AlignCenter | Qt::TextWordWrap, text);
    // Font, pen and render hint are changed below; saving them keeps the caller's painter as it
    // was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(textRect.adjusted(-pad, -pad, pad, pad)), px / 3.0, px / 3.0);
    painter.fillPath(path, QColor(40, 40, 40));
    painter.setFont(font);
    painter.setPen(Text);
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.restore();
}

} // namespace interactive
