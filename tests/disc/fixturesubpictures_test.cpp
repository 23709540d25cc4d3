// Our subpicture decoder on spumux's output in the basic fixture: the title's two streams and
// the VMGM menu's button highlight.

#include "discfiles.h"
#include "fixtures.h"

#include "dvd/disc/buttons.h"
#include "dvd/disc/subpicture.h"
#include "dvd/disc/subpicturetrack.h"
#include "dvd/disc/videogeometry.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Copies the 16 palette words as they stand, with no colour conversion here; the result is handed
// on to the renderer. The pointer is used unchecked, so pgc must not be null.
dvd::Clut paletteOf(const pgc_t *pgc)
{
    dvd::Clut clut{};
    for (int i = 0; i < 16; ++i)
        clut[i] = pgc->palette[i];
    return clut;
}

// Compares red, green and blue but not alpha, so a check that a pixel is opaque needs its own
// qAlpha test. With a wanted value of 30, anything from 24 to 36 passes.
void expectColour(QRgb got, const fixtures::Rgb &want, const char *what)
{
    // The CLUT is 8-bit YCrCb: a few steps of rounding either way.
    EXPECT_NEAR(qRed(got), want.r, 6) << what;
    EXPECT_NEAR(qGreen(got), want.g, 6) << what;
    EXPECT_NEAR(qBlue(got), want.b, 6) << what;
}

// The image pixel at a video point, or fully transparent outside the subpicture.
QRgb at(const QImage &image, const QRect &rect, QPoint video)
{
    // The image starts at the rectangle's top-left corner, so the video point is shifted by it:
    // with a rectangle at (100, 50), video point (110, 60) reads image pixel (10, 10). The
    // contains() guard keeps pixel() from being asked for coordinates off the image.
    return rect.contains(video) ? image.pixel(video - rect.topLeft()) : qRgba(0, 0, 0, 0);
}

// Decodes the first unit of each title stream, renders it with the title's own palette and samples
// single points, so a wrong position, colour or transparency shows up separately for each
// language.
TEST(FixtureSubpictures, EachStreamShowsItsOwnRectangle)
{
    const QString dir = fixtures::fixtureDir("basic");
    const disctest::DiscIfos ifos = disctest::openIfos(dir);
    const pgc_t *pgc = ifos.titleSet(1)->vts_pgcit->pgci_srp[0].pgc;
    const dvd::Clut clut = paletteOf(pgc);
    const disctest::VobContents vob = disctest::scanVob(dir + "/VTS_01_1.VOB");

    for (std::size_t n = 0; n < fixtures::basic::title1Subpictures.size(); ++n) {
        const fixtures::SubpictureStream &want = fixtures::basic::title1Subpictures[n];
        SCOPED_TRACE(std::string(want.language));
        // Checked before at(), which would throw for a missing stream id instead of giving a
        // readable test failure.
        ASSERT_EQ(vob.subpictures.count(want.streamId), 1u);
        const dvd::SubpictureUnit &unit = vob.subpictures.at(want.streamId).front();
        ASSERT_TRUE(unit.pts);
        const auto sp = dvd::decodeSubpicture(unit.bytes.data(), unit.bytes.size());
        ASSERT_TRUE(sp);
        EXPECT_FALSE(sp->forced);
        // The end delay is optional and must be present before it is dereferenced below. 9 s at
        // 90000 ticks per second is 810000 ticks, about 791.02 steps of 1024, so no exact match is
        // possible and one step of slack is allowed.
        ASSERT_TRUE(sp->endDelay);
        // Shown for the whole 9 s title; the delay counts in 1024-tick steps.
        EXPECT_NEAR(double(*sp->endDelay - sp->startDelay), 9.0 * 90000, 1024);

        const QImage image = dvd::renderSubpicture(*sp, clut);
        const fixtures::Rect &r = want.rect;
        const QPoint centre((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
        // The fixture's x1 and y1 are exclusive, so the last pixel of the rectangle is (x1 - 1, y1
        // - 1). The two corner samples therefore sit one pixel in from the first and last pixels.
        for (QPoint inside : {centre, QPoint(r.x0 + 1, r.y0 + 1), QPoint(r.x1 - 2, r.y1 - 2)}) {
            const QRgb px = at(image, sp->rect, inside);
            EXPECT_EQ(qAlpha(px), 255) << inside.x() << "," << inside.y();
            expectColour(px, want.colour, "inside");
        }
        // A point passes in either of two ways: it lies outside the subpicture's rectangle, where
        // at() returns alpha 0, or it lies inside and the rendered pixel is transparent. The fixed
        // point (360, 288) must stay clear of both streams' rectangles if the fixture is changed.
        for (QPoint outside : {QPoint(r.x0 - 3, centre.y()), QPoint(centre.x(), r.y1 + 2), QPoint(360, 288)})
            EXPECT_EQ(qAlpha(at(image, sp->rect, outside)), 0) << outside.x() << "," << outside.y();
    }
}

// Renders the same menu subpicture three times: without a highlight, with button 1 selected and
// with button 1 activated. Only the colours under button 1 may differ between them.
TEST(FixtureSubpictures, MenuHighlightRecoloursTheSelectedButton)
{
    const QString dir = fixtures::fixtureDir("basic");
    const disctest::DiscIfos ifos = disctest::openIfos(dir);
    // Takes the first PGC of the first language unit in the video manager's menu table; its
    // palette colours the menu.
    const pgc_t *pgc = ifos.vmg->pgci_ut->lu[0].pgcit->pgci_srp[0].pgc;
    const dvd::Clut clut = paletteOf(pgc);
    const disctest::VobContents vob = disctest::scanVob(dir + "/VIDEO_TS.VOB");
    // 0x20 is the lowest DVD subpicture substream id, that is, the first subpicture stream.
    ASSERT_EQ(vob.subpictures.count(0x20), 1u);
    const dvd::SubpictureUnit &unit = vob.subpictures.at(0x20).front();
    const auto sp = dvd::decodeSubpicture(unit.bytes.data(), unit.bytes.size());
    ASSERT_TRUE(sp);
    // The menu's unit is marked as forced, while the title streams tested above are not.
    EXPECT_TRUE(sp->forced);

    const pci_t *menu = vob.firstMenuPci();
    ASSERT_TRUE(menu);
    const dvd::ButtonTable buttons(*menu);
    // The fixture's array counts from 0 but the button table counts from 1, so b1 here is the
    // button asked for as buttons.button(1) below.
    const auto &b1 = fixtures::basic::titleMenuButtons[0];
    const auto &b2 = fixtures::basic::titleMenuButtons[1];
    const QPoint in1((b1.rect.x0 + b1.rect.x1) / 2, (b1.rect.y0 + b1.rect.y1) / 2);
    const QPoint in2((b2.rect.x0 + b2.rect.x1) / 2, (b2.rect.y0 + b2.rect.y1) / 2);
    const QPoint between(360, in1.y());

    // The baseline: both buttons must have the normal colour first, otherwise the change of button
    // 1 below would prove nothing.
    const QImage plain = dvd::renderSubpicture(*sp, clut);
    expectColour(at(plain, sp->rect, in1), fixtures::kButtonNormal, "button 1 drawn");
    expectColour(at(plain, sp->rect, in2), fixtures::kButtonNormal, "button 2 drawn");

    struct Case {
        bool action;
        fixtures::Rgb colour;
    };
    for (const Case c : {Case{false, fixtures::kButtonSelected}, Case{true, fixtures::kButtonActivated}}) {
        // The action flag picks which of the button's two colour words is used: false for
        // selected, true for activated. The rectangle limits where that word applies, which is why
        // button 2 must keep its normal colour.
        const dvd::Highlight highlight{buttons.button(1)->rect, buttons.highlightWord(1, c.action)};
        const QImage lit = dvd::renderSubpicture(*sp, clut, highlight);
        EXPECT_EQ(qAlpha(at(lit, sp->rect, in1)), 255);
        expectColour(at(lit, sp->rect, in1), c.colour, c.action ? "button 1 activated" : "button 1 selected");
        expectColour(at(lit, sp->rect, in2), fixtures::kButtonNormal, "button 2 untouched");
        EXPECT_EQ(qAlpha(at(lit, sp->rect, between)), 0);
    }
}

// Through the track as the engine uses it, drawn over a letterboxed picture of odd size: each
// stream's rectangle lands where the video coordinates map, and nowhere else.
TEST(FixtureSubpictures, TrackOverlayLandsAtItsPlaceInTheDisplay)
{
    const QString dir = fixtures::fixtureDir("basic");
    const disctest::DiscIfos ifos = disctest::openIfos(dir);
    const dvd::Clut clut = paletteOf(ifos.titleSet(1)->vts_pgcit->pgci_srp[0].pgc);
    const disctest::VobContents vob = disctest::scanVob(dir + "/VTS_01_1.VOB");
    const QSize video(fixtures::kVideoWidth, fixtures::kVideoHeight);
    const QSize area(517, 301);
    // The area is wider than 4:3: at a height of 301 the picture is only about 401 wide, which
    // leaves bars at the left and right. An overlay drawn without the display's offset would miss
    // the sampled points.
    const QRectF display(dvd::letterboxRect(area, QSize(4, 3)));
    const fixtures::Rgb background{30, 30, 30};

    for (const fixtures::SubpictureStream &want : fixtures::basic::title1Subpictures) {
        SCOPED_TRACE(std::string(want.language));
        // A new track for each stream, so that nothing from the previous one can show up in the
        // overlay.
        dvd::SubpictureTrack track;
        track.setClut(clut);
        const dvd::SubpictureUnit &unit = vob.subpictures.at(want.streamId).front();
        track.pushFragment(unit.bytes.data(), unit.bytes.size(), unit.pts);
        // One second after the unit's time stamp, well within the 9 s it is shown. The flag says
        // whether subpictures are switched on.
        const auto overlay = track.overlayAt(*unit.pts + 90000, true);
        ASSERT_TRUE(overlay);
        EXPECT_FALSE(track.overlayAt(*unit.pts + 90000, false)); // not forced: hidden when off

        QImage frame(area, QImage::Format_RGB32);
        frame.fill(qRgb(background.r, background.g, background.b));
        QPainter painter(&frame);
        dvd::blendOnto(painter, display, video, overlay->image, overlay->rect);
        // Painting is finished before the pixels of the frame are read.
        painter.end();

        // QRect's two-point constructor takes the bottom-right corner as inclusive, hence the - 1:
        // x0 = 10 and x1 = 20 give columns 10 to 19, a width of 10.
        const QRect shape(QPoint(want.rect.x0, want.rect.y0), QPoint(want.rect.x1 - 1, want.rect.y1 - 1));
        const QRectF onScreen = dvd::videoToWidget(shape, display, video);
        expectColour(frame.pixel(onScreen.center().toPoint()), want.colour, "centre");
        // Sampling two pixels to either side of the edge leaves room for rounding and blending
        // where the scaled rectangle ends.
        expectColour(frame.pixel((onScreen.topLeft() + QPointF(2, 2)).toPoint()), want.colour, "inner corner");
        expectColour(frame.pixel((onScreen.topLeft() - QPointF(2, 2)).toPoint()), background, "outside corner");
        expectColour(frame.pixel((onScreen.bottomRight() + QPointF(2, 2)).toPoint()), background, "outside corner");
    }
}

// Real units, damaged at random: the decoder must stay inside the buffer (run under the
// sanitizer build) and whatever it returns must be self-consistent.
TEST(FixtureSubpictures, DamagedRealUnitsAreSafe)
{
    const disctest::VobContents vob = disctest::scanVob(fixtures::fixtureDir("basic") + "/VIDEO_TS.VOB");
    ASSERT_EQ(vob.subpictures.count(0x20), 1u);
    const std::vector<std::uint8_t> good = vob.subpictures.at(0x20).front().bytes;
    // The fixed seed makes each run damage the units in the same way, so a failing round can be
    // repeated.
    std::mt19937 random(99);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> bad = good;
        // One to eight writes; the same byte may be hit twice, or be given the value it already
        // had.
        const int hits = 1 + int(random() % 8);
        for (int k = 0; k < hits; ++k)
            bad[random() % bad.size()] = std::uint8_t(random());
        // Cuts 0 to 63 bytes off the end, so the sizes stored in the unit may promise more than
        // the buffer holds. The subtraction is unsigned, so the real unit must have at least 63
        // bytes.
        bad.resize(bad.size() - random() % 64);
        const auto sp = dvd::decodeSubpicture(bad.data(), bad.size());
        // Refusing a damaged unit is a valid outcome. If one is returned, it must have exactly one
        // code per pixel of its rectangle, each from 0 to 3.
        if (sp) {
            ASSERT_EQ(sp->codes.size(), std::size_t(sp->rect.width()) * std::size_t(std::max(0, sp->rect.height())));
            for (std::uint8_t c : sp->codes)
                ASSERT_LT(c, 4);
        }
    }
}

} // namespace
