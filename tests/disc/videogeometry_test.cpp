#include "dvd/disc/videogeometry.h"

#include <gtest/gtest.h>

namespace {

TEST(VideoGeometry, LetterboxCentresThePicture)
{
    // The picture's display size (square pixels) fitted into the widget in whole pixels: bars
    // on the long side, split evenly (an odd pixel goes to the right or the bottom).
    struct Case {
        QSize area;
        QSize display;
        QRect expected;
    };
    const Case cases[] = {
        {{800, 600}, {768, 576}, {0, 0, 800, 600}},
        {{800, 600}, {1024, 576}, {0, 75, 800, 450}},
        {{1000, 600}, {768, 576}, {100, 0, 800, 600}},
        {{301, 200}, {768, 576}, {17, 0, 266, 200}},   // 266.7 wide: never wider than the area allows
        {{517, 301}, {4, 3}, {58, 0, 401, 301}},       // only the aspect counts, not the size
        {{640, 481}, {1024, 576}, {0, 60, 640, 360}},
        {{0, 200}, {768, 576}, {}},
        {{300, 200}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.width() << "x" << c.area.height() << " for " << c.display.width() << "x"
                                        << c.display.height());
        EXPECT_EQ(dvd::letterboxRect(c.area, c.display), c.expected);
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
