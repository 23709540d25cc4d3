// Screenshots without a disc: the file name a disc's volume name makes, the picture composed
// with its subpicture at the shape it is shown in, and the file written beside others.

#include "dvd/interactive/screenshot.h"
#include "dvd/interactive/screenshotwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cstring>

namespace {

using engine::Ticks90k;
using interactive::ScreenshotSource;

// Each row feeds one volume name, title number and time through screenshotFileName and compares
// the whole name, so the cleaning of the volume, the title part and the time format are checked
// together. The second half calls safeVolumeName directly, for rules that hold whatever the title
// or time.
TEST(ScreenshotName, NamedByDiscTitleAndTime)
{
    struct Case {
        const char *volume;
        // Title 0 stands for a menu: the name then says "menu" in place of "title N".
        int title;
        std::int64_t ms;
        const char *want;
    };
    // The last field of the time is hundredths, cut and not rounded: 3'725'509 ms is 1 h 2 min 5 s
    // and 509 ms, so 1.02.05.50. In the volume name, leading dots and outer white space go, and a
    // separator, colon, bracket or inner tab becomes one underscore each. "../../etc/passwd" thus
    // loses its first two dots and keeps the inner pair. A name with nothing left, such as "..",
    // falls back to "DVD".
    const Case cases[] = {
        {"MY_FILM", 1, 7'200, "MY_FILM - title 1 - 0.00.07.20.png"},
        {"  Spaced Out  ", 12, 3'725'509, "Spaced Out - title 12 - 1.02.05.50.png"},
        {"MY_FILM", 0, 0, "MY_FILM - menu - 0.00.00.00.png"},
        {"../../etc/passwd", 2, 1'000, "_.._etc_passwd - title 2 - 0.00.01.00.png"},
        {"C:\\disc\tone\n", 1, 0, "C__disc_one - title 1 - 0.00.00.00.png"},
        {"..", 1, 0, "DVD - title 1 - 0.00.00.00.png"},
        {"", 1, 0, "DVD - title 1 - 0.00.00.00.png"},
        {"Cr\u00e8me (2003) [R2]", 1, 0, "Cr\u00e8me (2003) _R2_ - title 1 - 0.00.00.00.png"},
    };
    // A millisecond is 90 ticks of the 90 kHz clock, so 7'200 ms goes in as 648'000 ticks.
    for (const Case &c : cases)
        EXPECT_EQ(interactive::screenshotFileName(QString::fromUtf8(c.volume), c.title, Ticks90k(c.ms * 90)), QString::fromUtf8(c.want))
            << c.volume;
    // A long volume name is cut to 64 characters, which leaves room for the title and time after
    // it.
    EXPECT_EQ(interactive::safeVolumeName(QString(200, QLatin1Char('A'))).size(), 64);
    // Here only the rules are checked, not the exact result: no separator of either kind, no
    // leading dot (which would hide the file or climb a folder), and never an empty name.
    for (const char *hostile : {"/", "a/../../b", "\\\\server\\share", ".hidden", "a\0b", "*?<>|\""}) {
        const QString name = interactive::safeVolumeName(QString::fromUtf8(hostile));
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.'))) << hostile;
        EXPECT_FALSE(name.isEmpty()) << hostile;
    }
}

// A flat YUV 4:2:0 picture of one colour at `size`.
std::shared_ptr<const AVFrame> flatPicture(QSize size, int y, int u, int v)
{
    // Width, height and format must be set before av_frame_get_buffer, which works out the planes
    // and their line sizes from them.
    AVFrame *frame = av_frame_alloc();
    frame->width = size.width();
    frame->height = size.height();
    frame->format = AV_PIX_FMT_YUV420P;
    // On failure the frame itself still has to be freed; the caller gets an empty pointer.
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return {};
    }
    const int values[3] = {y, u, v};
    for (int plane = 0; plane < 3; ++plane) {
        // The two chroma planes have half the rows, rounded up so that an odd height keeps its
        // last line: 576 gives 288, and 575 would too.
        const int rows = plane == 0 ? size.height() : (size.height() + 1) / 2;
        // The whole line size is filled, padding included, so the plane's visible width need not
        // be worked out.
        for (int row = 0; row < rows; ++row)
            std::memset(frame->data[plane] + row * frame->linesize[plane], values[plane], std::size_t(frame->linesize[plane]));
    }
    // The frame goes back through FFmpeg's own free function, not delete. That function takes the
    // address of a non-const pointer and nulls it, hence the local copy.
    return std::shared_ptr<const AVFrame>(frame, [](const AVFrame *f) {
        AVFrame *owned = const_cast<AVFrame *>(f);
        av_frame_free(&owned);
    });
}

// Compares channel by channel and ignores alpha. Callers widen the tolerance to 30 for the red
// picture, since red converted from YUV does not come out as exactly 255, 0, 0.
bool near(QRgb pixel, QColor want, int tolerance = 12)
{
    return std::abs(qRed(pixel) - want.red()) <= tolerance && std::abs(qGreen(pixel) - want.green()) <= tolerance
        && std::abs(qBlue(pixel) - want.blue()) <= tolerance;
}

// Adds the same opaque yellow subtitle to whichever picture is given. Its rectangle is in the
// video's 720 x 576 coordinates, not the picture's, and covers columns 360 to 519 and rows 288 to
// 367; the sample points of the composition test are chosen around those edges.
ScreenshotSource subtitled(engine::Picture picture)
{
    ScreenshotSource source;
    source.picture = std::move(picture);
    source.overlay = QImage(160, 80, QImage::Format_ARGB32_Premultiplied);
    source.overlay.fill(QColor(255, 255, 0));
    source.overlayRect = QRect(360, 288, 160, 80); // the video's centre to the right and down
    source.videoSize = QSize(720, 576);
    return source;
}

TEST(ScreenshotComposition, ThePictureAtItsShownShapeWithTheSubtitle)
{
    engine::Picture yuv;
    yuv.yuv = flatPicture(QSize(1024, 576), 81, 90, 240); // 16:9 as shown; limited-range red
    yuv.displaySize = QSize(1024, 576);
    engine::Picture rgb;
    rgb.image = QImage(768, 576, QImage::Format_RGB32);
    rgb.image.fill(QColor(255, 0, 0));
    rgb.displaySize = QSize(768, 576);
    // As the video area's slot holds it: the decoder's 720 x 576, shown 16:9.
    engine::Picture decoded;
    decoded.yuv = flatPicture(QSize(720, 576), 81, 90, 240);
    decoded.displaySize = QSize(1024, 576);
    struct Case {
        const char *what;
        engine::Picture picture;
        QSize size; // of the screenshot
    };
    // The third row is the one whose decoded width differs from its shown width: 720 columns must
    // come out as 1024.
    const Case cases[] = {{"YUV, 16:9", yuv, yuv.size()}, {"RGB, 4:3", rgb, rgb.size()},
                          {"YUV as decoded, shown 16:9", decoded, QSize(1024, 576)}};
    for (const Case &c : cases) {
        const QImage shot = interactive::composeScreenshot(subtitled(c.picture));
        // Fatal, because the points below are worked out for this size and could fall outside a
        // smaller image.
        ASSERT_EQ(shot.size(), c.size) << c.what;
        // The overlay's video rectangle, stretched as the picture is across the display's width.
        const double sx = shot.width() / 720.0;
        // Only x is scaled, as all three pictures are 576 rows high. At 1024 wide sx is about
        // 1.42, so the subtitle starts at column 512: inside is at 625, left at 497, and below
        // lies on row 380, past the subtitle's last row 367.
        const QPoint inside(int((360 + 80) * sx), 288 + 40), left(int(350 * sx), 300), below(int(400 * sx), 380);
        EXPECT_TRUE(near(shot.pixel(inside), QColor(255, 255, 0))) << c.what << ": the subtitle";
        EXPECT_TRUE(near(shot.pixel(left), QColor(255, 0, 0), 30)) << c.what << ": the picture beside it";
        EXPECT_TRUE(near(shot.pixel(below), QColor(255, 0, 0), 30)) << c.what;
        // Column 519 and row 367 are the subtitle's last. At 1024 wide that is column 738, with
        // the edge at about 739.6, so an overlay drawn unscaled or a little too small fails here.
        EXPECT_TRUE(near(shot.pixel(int(519 * sx), 367), QColor(255, 255, 0))) << c.what << ": to the subtitle's far corner";
        // Just past the corner, at column 743 for the 1024 wide picture. The few columns between
        // leave room for an edge softened by scaling.
        EXPECT_TRUE(near(shot.pixel(int(522 * sx) + 1, 370), QColor(255, 0, 0), 30)) << c.what << ": and no further";
    }
    EXPECT_TRUE(interactive::composeScreenshot(ScreenshotSource{}).isNull()) << "no picture, no screenshot";
}

TEST(ScreenshotComposition, WrittenAsPngNeverOverAnother)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    engine::Picture picture;
    picture.image = QImage(768, 576, QImage::Format_RGB32);
    picture.image.fill(QColor(10, 200, 30));
    const ScreenshotSource source = subtitled(picture);
    // Neither level of this folder exists yet, so the first write has to make both.
    const QString folder = temp.filePath(QStringLiteral("Pictures/Cordalune"));
    const QString name = QStringLiteral("DISC - title 1 - 0.00.01.00.png");

    const interactive::ScreenshotResult first = interactive::writeScreenshot(source, folder, name);
    ASSERT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    EXPECT_EQ(first.path, QDir(folder).filePath(name)) << "the folder made where missing";
    const QImage read(first.path, "PNG");
    // PNG loses nothing, so the pixels must match exactly. The conversion is there because the
    // loaded image may have another pixel format, and images of different formats do not compare
    // equal.
    EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), interactive::composeScreenshot(source));

    // The same folder and name again: the number goes before the extension, so the file is still a
    // .png.
    const interactive::ScreenshotResult second = interactive::writeScreenshot(source, folder, name);
    EXPECT_EQ(second.path, QDir(folder).filePath(QStringLiteral("DISC - title 1 - 0.00.01.00 (2).png")));
    EXPECT_EQ(QImage(first.path, "PNG").size(), picture.image.size()) << "the first left as it was";

    // A folder that cannot be made (a file stands where a parent should be) is a line, not a file.
    QFile blocker(temp.filePath(QStringLiteral("file")));
    // Opening for writing is what creates the file; it stays empty, as only its presence in the
    // path matters.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const interactive::ScreenshotResult refused = interactive::writeScreenshot(source, temp.filePath(QStringLiteral("file/Cordalune")), name);
    // A refused write gives an error and no path, the reverse of the first write, so a caller can
    // tell the two apart by either field.
    EXPECT_TRUE(refused.path.isEmpty());
    EXPECT_FALSE(refused.error.isEmpty());
}

} // namespace
