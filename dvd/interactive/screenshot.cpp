#include "dvd/interactive/screenshot.h"

#include "dvd/disc/subpicture.h"
#include "dvd/engine/pictureconverter.h"

#include <QPainter>

#include <algorithm>

namespace interactive {

QImage composeScreenshot(const ScreenshotSource &source)
{
    const engine::Picture &picture = source.picture;
    QImage image;
    if (picture.yuv) {
        // The slot holds the picture as decoded (720 wide for 16:9 too): made at the size it is
        // shown at here, as the video area scales it when it paints.
        engine::PictureConverter converter;
        const QSize size = source.shownSize.isEmpty() ? picture.displaySize : source.shownSize;
        if (const QImage *converted = converter.convert(picture.yuv.get(), size))
            image = *converted; // shares the buffer, which outlives the converter
    } else {
        image = picture.image;
    }
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_RGB32); // a detached copy, whatever it came as
    if (!source.overlay.isNull() && !source.videoSize.isEmpty()) {
        // Mapped as the video area maps it onto the picture it paints.
        QPainter painter(&image);
        dvd::blendOnto(painter, QRectF(image.rect()), source.videoSize, source.overlay, source.overlayRect);
    }
    return image;
}

QString safeVolumeName(const QString &volume)
{
    QString name;
    for (const QChar c : volume.trimmed()) {
        const bool kept = c.isLetterOrNumber() || c == QLatin1Char(' ') || QStringLiteral("-_.+()").contains(c);
        name += kept ? c : QLatin1Char('_');
    }
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    name = name.left(64).trimmed();
    return name.isEmpty() ? QStringLiteral("DVD") : name;
}

QString screenshotFileName(const QString &volume, int title, engine::Ticks90k time)
{
    const std::int64_t hundredths = std::max<std::int64_t>(0, time.count() / 900);
    const QString clock = QStringLiteral("%1.%2.%3.%4")
                              .arg(hundredths / 360000)
                              .arg(hundredths / 6000 % 60, 2, 10, QLatin1Char('0'))
                              .arg(hundredths / 100 % 60, 2, 10, QLatin1Char('0'))
                              .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    const QString place = title > 0 ? QStringLiteral("title %1").arg(title) : QStringLiteral("menu");
    return QStringLiteral("%1 - %2 - %3.png").arg(safeVolumeName(volume), place, clock);
}

} // namespace interactive
