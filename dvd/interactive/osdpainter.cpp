#include "dvd/interactive/osdpainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace interactive {

namespace {

const QColor Text(245, 245, 245);
const QColor Box(0, 0, 0, 170);

QFont osdFont(int height, bool bold)
{
    QFont font;
    font.setPixelSize(osdPixelSize(height));
    font.setBold(bold);
    return font;
}

int margin(int pixelSize) { return std::max(6, pixelSize / 2); }

QImage boxImage(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void fillBox(QPainter &painter, const QRectF &rect, int pixelSize)
{
    QPainterPath path;
    path.addRoundedRect(rect, pixelSize / 3.0, pixelSize / 3.0);
    painter.fillPath(path, Box);
}

} // namespace

int osdPixelSize(int height) { return std::clamp(height / 24, 14, 44); }

void OsdLayer::render(const OsdFrame &frame, const QSize &area)
{
    m_frame = frame;
    m_area = area;
    m_lines = QImage();
    m_keyList = QImage();
    const int px = osdPixelSize(area.height());
    const int pad = margin(px);
    if (!frame.lines.isEmpty()) {
        const QFont font = osdFont(area.height(), true);
        const QFontMetrics metrics(font);
        int width = 0;
        for (const QString &line : frame.lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        const int lineHeight = metrics.height();
        m_lines = boxImage(QSize(width + 2 * pad, lineHeight * int(frame.lines.size()) + 2 * pad));
        QPainter painter(&m_lines);
        painter.setRenderHint(QPainter::Antialiasing);
        fillBox(painter, QRectF(m_lines.rect()), px);
        painter.setFont(font);
        painter.setPen(Text);
        for (int i = 0; i < int(frame.lines.size()); ++i)
            painter.drawText(QPoint(pad, pad + i * lineHeight + metrics.ascent()), frame.lines[i]);
    }
    if (frame.keyList) {
        const QStringList lines = keyListLines();
        const QFont keyFont = osdFont(area.height(), true);
        const QFont textFont = osdFont(area.height(), false);
        const QFontMetrics keys(keyFont), texts(textFont);
        int keyWidth = 0, textWidth = 0;
        for (const QString &line : lines) {
            keyWidth = std::max(keyWidth, keys.horizontalAdvance(line.section(QLatin1Char('\t'), 0, 0)));
            textWidth = std::max(textWidth, texts.horizontalAdvance(line.section(QLatin1Char('\t'), 1)));
        }
        const int lineHeight = std::max(keys.height(), texts.height());
        m_keyList = boxImage(QSize(keyWidth + textWidth + 4 * pad, lineHeight * int(lines.size()) + 2 * pad));
        QPainter painter(&m_keyList);
        painter.setRenderHint(QPainter::Antialiasing);
        fillBox(painter, QRectF(m_keyList.rect()), px);
        painter.setPen(Text);
        for (int i = 0; i < int(lines.size()); ++i) {
            const int baseline = pad + i * lineHeight + keys.ascent();
            painter.setFont(keyFont);
            painter.drawText(QPoint(pad, baseline), lines[i].section(QLatin1Char('\t'), 0, 0));
            painter.setFont(textFont);
            painter.drawText(QPoint(3 * pad + keyWidth, baseline), lines[i].section(QLatin1Char('\t'), 1));
        }
    }
}

void OsdLayer::paint(QPainter &painter, const QRect &area, const OsdFrame &frame)
{
    if (frame.empty())
        return;
    if (frame != m_frame || area.size() != m_area)
        render(frame, area.size());
    const int pad = margin(osdPixelSize(area.height()));
    if (!m_lines.isNull())
        painter.drawImage(area.topLeft() + QPoint(pad, pad), m_lines);
    if (!m_keyList.isNull()) {
        const QSize size = m_keyList.size().boundedTo(area.size());
        painter.drawImage(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size), m_keyList,
                          QRect(QPoint(0, 0), size));
    }
}

void paintNotice(QPainter &painter, const QRect &area, const QString &text)
{
    if (text.isEmpty())
        return;
    const int px = osdPixelSize(area.height());
    const int pad = margin(px);
    const QFont font = osdFont(area.height(), true);
    const QFontMetrics metrics(font);
    const QRect bounds = area.adjusted(2 * pad, 2 * pad, -2 * pad, -2 * pad);
    const QRect textRect = metrics.boundingRect(bounds, Qt::AlignCenter | Qt::TextWordWrap, text);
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
