// The widget's slot counts the pictures a newer one replaced before a paint took them.

#include "dvd/engine/videosink.h"

#include <gtest/gtest.h>

#include <string>

TEST(LatestFrameSink, CountsPicturesReplacedBeforeAPaintTookThem)
{
    // p: a picture presented, t: a paint takes the slot, c: the area cleared to black.
    struct Case {
        const char *steps;
        std::uint64_t replaced;
    };
    const Case cases[] = {
        {"ppp", 2},    // three pictures, no paint: the first two never seen
        {"ptptpt", 0}, // each painted before the next
        {"ptpp", 1},
        {"tp", 0},     // a paint of the empty slot
        {"pcp", 0},    // black came between: no picture replaced a picture
        {"pttp", 0},   // a second paint of the same picture
        {"pptpp", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.steps);
        engine::LatestFrameSink sink;
        engine::Picture picture;
        picture.image = QImage(4, 4, QImage::Format_RGB32);
        for (const char step : std::string(c.steps)) {
            if (step == 'p')
                sink.present(picture);
            else if (step == 't')
                sink.takeForPaint();
            else
                sink.clear(QString());
        }
        EXPECT_EQ(sink.state().replacedUnpainted, c.replaced);
    }
}
