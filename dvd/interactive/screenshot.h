#pragma once
// A screenshot: the picture as the video area shows it - at the size and shape it is shown at
// (the disc's display aspect), with the subpicture on screen drawn over it as painting draws it,
// without the on-screen display's own text - and the name it is saved under.
//
// The pieces are taken on the UI thread from what the last paint showed (references, no copy);
// the composition reads only them, so it runs on any thread.

#include "dvd/engine/mediatime.h"
#include "dvd/engine/videosink.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace interactive {

struct ScreenshotSource {
    engine::Picture picture; // as the video area's slot holds it (YUV as decoded, or RGB at the shown size)
    QSize shownSize;         // the size the video area shows it at; empty: its display size
    QImage overlay;          // the subpicture showing, null when none
    QRect overlayRect;       // where, in the disc's video coordinates
    QSize videoSize{720, 576};
};

// Null when there is no picture, or it cannot be converted.
QImage composeScreenshot(const ScreenshotSource &source);

// The disc's volume name made safe as a file name: letters, digits, spaces and "-_.+()" kept,
// every other character (path separators, controls) an underscore, no leading dots, at most 64
// characters; "DVD" when nothing is left.
QString safeVolumeName(const QString &volume);

// "VOLUME - title 2 - 0.12.05.40.png" (hours, minutes, seconds, hundredths); "VOLUME - menu -
// ....png" outside a title.
QString screenshotFileName(const QString &volume, int title, engine::Ticks90k time);

} // namespace interactive
