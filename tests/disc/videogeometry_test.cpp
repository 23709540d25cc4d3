#include "dvd/disc/videogeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(VideoGeometry, LetterboxCentresThePicture)
{
    struct Case {
        QSizeF area;
        double aspect;
        QRectF expected;
    };
    const Case cases[] = {
        {{800, 600}, 4.0 / 3, {0, 0, 800, 600}},
        {{800, 600}, 16.0 / 9, {0, 75, 800, 450}},
        {{1000, 600}, 4.0 / 3, {100, 0, 800, 600}},
        {{301, 200}, 4.0 / 3, {(301 - 800.0 / 3) / 2, 0, 800.0 / 3, 200}},
        {{0, 200}, 4.0 / 3, {}},
        {{300, 200}, 0, {}},
    };
    for (const Case &c : cases) {
        const QRectF r = dvd::letterboxRect(c.area, c.aspect);
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-9);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-9);
    }
}

TEST(VideoGeometry, WidgetPointsMapToVideoPixels)
{
    const QSize pal(720, 576);
    const QSize ntsc(720, 480);
    const QRectF half(100, 50, 360, 288);   // PAL at half size, offset by bars
    const QRectF wide(0, 75, 800, 450);     // NTSC stretched into a 16:9 box
    struct Case {
        QPointF widget;
        QRectF display;
        QSize video;
        std::optional<QPoint> expected;
    };
    const Case cases[] = {
        {{100, 50}, half, pal, QPoint(0, 0)},
        {{100.4, 50.4}, half, pal, QPoint(0, 0)},
        {{100.6, 50.6}, half, pal, QPoint(1, 1)},
        {{459.9, 337.9}, half, pal, QPoint(719, 575)},
        {{460, 200}, half, pal, std::nullopt},
        {{99.9, 200}, half, pal, std::nullopt},
        {{200, 74.9}, wide, ntsc, std::nullopt},
        {{400, 300}, wide, ntsc, QPoint(360, 240)},
        {{0, 75}, wide, ntsc, QPoint(0, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dvd::widgetToVideo(c.widget, c.display, c.video), c.expected)
            << c.widget.x() << "," << c.widget.y();
}

TEST(VideoGeometry, VideoRectMapsBackOntoTheDisplay)
{
    const QRectF r = dvd::videoToWidget(QRect(360, 288, 360, 288), QRectF(100, 50, 360, 288), QSize(720, 576));
    EXPECT_EQ(r, QRectF(280, 194, 180, 144));
    // Round trip: the centre of each mapped pixel comes back to the same pixel.
    const QRectF display(13.5, 7.25, 517.3, 388.1);
    for (QPoint p : {QPoint(0, 0), QPoint(719, 575), QPoint(321, 123)}) {
        const QRectF px = dvd::videoToWidget(QRect(p, QSize(1, 1)), display, QSize(720, 576));
        EXPECT_EQ(dvd::widgetToVideo(px.center(), display, QSize(720, 576)), p);
    }
}

} // namespace
