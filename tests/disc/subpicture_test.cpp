#include "dvd/disc/subpicture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct UnitLayout {
    QRect area;              // inclusive corners as written to the unit
    Bytes top, bottom;       // run-length data of each field
    std::uint16_t colour = 0x3210;   // nibbles for codes 3,2,1,0
    std::uint16_t contrast = 0xFFF0;
    bool forced = false;
    int stopDelay = -1;      // in 1024-tick units; -1: no stop sequence
};

void put16(Bytes &b, std::size_t at, int v)
{
    b[at] = std::uint8_t(v >> 8);
    b[at + 1] = std::uint8_t(v);
}

// A subpicture unit laid out as a disc has it: header, both fields, then the control sequences.
Bytes buildUnit(const UnitLayout &s)
{
    Bytes b(4);
    const std::size_t topAt = b.size();
    b.insert(b.end(), s.top.begin(), s.top.end());
    const std::size_t bottomAt = b.size();
    b.insert(b.end(), s.bottom.begin(), s.bottom.end());
    const std::size_t first = b.size();
    put16(b, 2, int(first));
    const int x1 = s.area.left(), x2 = s.area.right(), y1 = s.area.top(), y2 = s.area.bottom();
    Bytes seq = {0, 0, 0, 0, std::uint8_t(s.forced ? 0x00 : 0x01),
                 0x03, std::uint8_t(s.colour >> 8), std::uint8_t(s.colour),
                 0x04, std::uint8_t(s.contrast >> 8), std::uint8_t(s.contrast),
                 0x05, std::uint8_t(x1 >> 4), std::uint8_t(((x1 & 0xF) << 4) | (x2 >> 8)), std::uint8_t(x2),
                 std::uint8_t(y1 >> 4), std::uint8_t(((y1 & 0xF) << 4) | (y2 >> 8)), std::uint8_t(y2),
                 0x06, std::uint8_t(topAt >> 8), std::uint8_t(topAt), std::uint8_t(bottomAt >> 8),
                 std::uint8_t(bottomAt), 0xFF};
    b.insert(b.end(), seq.begin(), seq.end());
    const std::size_t second = b.size();
    if (s.stopDelay >= 0) {
        put16(b, first + 2, int(second));
        Bytes stop = {0, 0, 0, 0, 0x02, 0xFF};
        b.insert(b.end(), stop.begin(), stop.end());
        put16(b, second, s.stopDelay);
        put16(b, second + 2, int(second));
    } else {
        put16(b, first + 2, int(first));
    }
    put16(b, 0, int(b.size()));
    return b;
}

// 4 x 4 picture: run forms of 1, 2 and 4 nibbles and the fill-to-end code.
//   line 0 (top):    1 1 2 2      nibbles 9 A               -> 9A
//   line 1 (bottom): 3 3 3 3      nibbles 1 3               -> 13
//   line 2 (top):    2 2 then fill 0 nibbles A, 0 0 0 0, pad -> A0 00 00
//   line 3 (bottom): fill 1       nibbles 0 0 0 1           -> 00 01
const UnitLayout kSmall{QRect(QPoint(10, 20), QPoint(13, 23)), {0x9A, 0xA0, 0x00, 0x00}, {0x13, 0x00, 0x01}};

std::vector<int> codes(const dvd::Subpicture &sp) { return {sp.codes.begin(), sp.codes.end()}; }

TEST(Subpicture, DecodesRunsFieldsAndControls)
{
    UnitLayout layout = kSmall;
    layout.colour = 0x4321;   // code 3 -> 4, 2 -> 3, 1 -> 2, 0 -> 1
    layout.contrast = 0xF80F; // code 3 -> 15, 2 -> 8, 1 -> 0, 0 -> 15
    layout.stopDelay = 100;
    const Bytes unit = buildUnit(layout);
    const auto sp = dvd::decodeSubpicture(unit.data(), unit.size());
    ASSERT_TRUE(sp);
    EXPECT_EQ(sp->rect, QRect(10, 20, 4, 4));
    EXPECT_EQ(codes(*sp), (std::vector<int>{1, 1, 2, 2, 3, 3, 3, 3, 2, 2, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(sp->colour, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(sp->contrast, (std::array<std::uint8_t, 4>{15, 0, 8, 15}));
    EXPECT_EQ(sp->startDelay, 0);
    ASSERT_TRUE(sp->endDelay);
    EXPECT_EQ(*sp->endDelay, 100 * 1024);
    EXPECT_FALSE(sp->forced);
}

TEST(Subpicture, LongRunsAndForcedStart)
{
    // 30 wide, 2 high: run of 20 (3 nibbles: 0 5 1) then fill with 2 (0 0 0 2), padded; the
    // bottom line: run of 255 of code 3 (4 nibbles: 0 3 F F) clipped to the width.
    UnitLayout layout{QRect(QPoint(0, 0), QPoint(29, 1)), {0x05, 0x10, 0x00, 0x20}, {0x03, 0xFF}};
    layout.forced = true;
    const Bytes unit = buildUnit(layout);
    const auto sp = dvd::decodeSubpicture(unit.data(), unit.size());
    ASSERT_TRUE(sp);
    EXPECT_TRUE(sp->forced);
    EXPECT_FALSE(sp->endDelay);
    std::vector<int> expected(60, 3);
    std::fill(expected.begin(), expected.begin() + 20, 1);
    std::fill(expected.begin() + 20, expected.begin() + 30, 2);
    EXPECT_EQ(codes(*sp), expected);
}

TEST(Subpicture, ClutEntriesAreStudioRangeYCrCb)
{
    struct Case {
        std::uint32_t entry;
        int r, g, b;
    };
    const Case cases[] = {
        {0x00108080, 0, 0, 0},        {0x00EB8080, 255, 255, 255}, {0x00D29210, 255, 255, 0},
        {0x00296EF0, 0, 0, 255},      {0x0051F05A, 255, 0, 0},     {0x007E8080, 128, 128, 128},
        {0x00000000, 0, 135, 0},  // out of range inputs clamp instead of wrapping
    };
    for (const Case &c : cases) {
        const QRgb rgb = dvd::clutEntryToRgb(c.entry);
        EXPECT_NEAR(qRed(rgb), c.r, 2) << std::hex << c.entry;
        EXPECT_NEAR(qGreen(rgb), c.g, 2) << std::hex << c.entry;
        EXPECT_NEAR(qBlue(rgb), c.b, 2) << std::hex << c.entry;
        EXPECT_EQ(qAlpha(rgb), 255);
    }
}

dvd::Clut testClut()
{
    dvd::Clut clut{};
    clut[0] = 0x00108080; // black
    clut[1] = 0x00EB8080; // white
    clut[2] = 0x00D29210; // yellow
    clut[3] = 0x00296EF0; // blue
    return clut;
}

TEST(Subpicture, RenderUsesColourAndContrastPerCode)
{
    UnitLayout layout = kSmall;
    layout.colour = 0x3210;
    layout.contrast = 0xF8F0; // code 0 transparent, 1 opaque, 2 half, 3 opaque
    const Bytes unit = buildUnit(layout);
    const auto sp = dvd::decodeSubpicture(unit.data(), unit.size());
    ASSERT_TRUE(sp);
    const QImage image = dvd::renderSubpicture(*sp, testClut());
    ASSERT_EQ(image.size(), QSize(4, 4));
    EXPECT_EQ(image.pixel(0, 0), qRgba(255, 255, 255, 255)); // code 1
    EXPECT_EQ(qAlpha(image.pixel(2, 0)), 8 * 17);           // code 2
    EXPECT_EQ(qAlpha(image.pixel(3, 2)), 0);                // code 0
    EXPECT_NEAR(qBlue(image.pixel(0, 1)), 255, 2);          // code 3
}

TEST(Subpicture, HighlightRecoloursOnlyInsideTheButton)
{
    const Bytes unit = buildUnit(kSmall);
    const auto sp = dvd::decodeSubpicture(unit.data(), unit.size());
    ASSERT_TRUE(sp);
    // Button covers video columns 12..13 of the 10..13 picture, all rows. Highlight word: code 1
    // -> CLUT 2 (yellow) alpha 15, code 2 -> CLUT 3 (blue) alpha 6, code 3 -> CLUT 0 alpha 15,
    // code 0 -> CLUT 1 alpha 3 (a highlight may make the background visible).
    const std::uint32_t word = (0x0u << 28) | (0x3u << 24) | (0x2u << 20) | (0x1u << 16)
                               | (0xFu << 12) | (0x6u << 8) | (0xFu << 4) | 0x3u;
    const dvd::Highlight highlight{QRect(QPoint(12, 0), QPoint(13, 100)), word};
    const QImage image = dvd::renderSubpicture(*sp, testClut(), highlight);
    ASSERT_EQ(image.size(), QSize(4, 4));
    EXPECT_EQ(image.pixel(0, 0), qRgba(255, 255, 255, 255)); // code 1 outside: normal white
    EXPECT_NEAR(qBlue(image.pixel(2, 0)), 255, 2);            // code 2 inside: blue
    EXPECT_EQ(qAlpha(image.pixel(2, 0)), 6 * 17);
    EXPECT_EQ(qRed(image.pixel(3, 3)), 255);                  // code 1 inside: yellow
    EXPECT_NEAR(qBlue(image.pixel(3, 3)), 0, 2);
    EXPECT_EQ(image.pixel(2, 1), qRgba(0, 0, 0, 255));        // code 3 inside: black
    EXPECT_EQ(qAlpha(image.pixel(3, 2)), 3 * 17);             // code 0 inside
    EXPECT_EQ(image.pixel(1, 2), qRgba(255, 255, 0, 255));   // code 2 outside: normal yellow
}

TEST(Subpicture, MalformedUnitsGiveNothingOrStayInBounds)
{
    UnitLayout layout = kSmall;
    layout.stopDelay = 5;
    const Bytes good = buildUnit(layout);
    auto check = [](const Bytes &b, const char *what) {
        const auto sp = dvd::decodeSubpicture(b.data(), b.size());
        if (sp) {
            EXPECT_EQ(sp->codes.size(), std::size_t(std::max(0, sp->rect.width() * sp->rect.height())))
                << what;
        }
    };
    // Every truncation, with the size field left claiming the full length and fixed to match.
    for (std::size_t n = 0; n < good.size(); ++n) {
        Bytes cut(good.begin(), good.begin() + long(n));
        check(cut, "truncated");
        if (n >= 2) {
            put16(cut, 0, int(n));
            check(cut, "truncated, size fixed");
        }
    }
    // Deterministic random corruption of every byte position.
    std::mt19937 random(1234);
    for (int round = 0; round < 4000; ++round) {
        Bytes bad = good;
        for (int k = 0; k < 3; ++k)
            bad[random() % bad.size()] = std::uint8_t(random());
        check(bad, "corrupted");
    }
    EXPECT_FALSE(dvd::decodeSubpicture(nullptr, 0));
}

TEST(Subpicture, HostileHeadersAreRejected)
{
    UnitLayout huge = kSmall;
    huge.area = QRect(QPoint(0, 0), QPoint(4095, 4095));
    const Bytes hugeUnit = buildUnit(huge);
    const auto sp = dvd::decodeSubpicture(hugeUnit.data(), hugeUnit.size());
    ASSERT_TRUE(sp); // the timing is still usable
    EXPECT_TRUE(sp->rect.isEmpty());
    EXPECT_TRUE(sp->codes.empty());

    Bytes loop = buildUnit(kSmall);
    const int first = (loop[2] << 8) | loop[3];
    put16(loop, std::size_t(first) + 2, 2); // next sequence points backwards
    EXPECT_TRUE(dvd::decodeSubpicture(loop.data(), loop.size()));

    Bytes field = buildUnit(kSmall);
    const std::size_t dspxa = std::size_t(first) + 4 + 1 + 3 + 3 + 7 + 1;
    ASSERT_EQ(field[dspxa - 1], 0x06);
    put16(field, dspxa, 0xFFF0); // top field far outside the unit
    const auto sp2 = dvd::decodeSubpicture(field.data(), field.size());
    ASSERT_TRUE(sp2);
    EXPECT_EQ(sp2->codes.size(), 16u);
}

TEST(Subpicture, BlendsAtTheLetterboxedPlace)
{
    // A white opaque square over the bottom-right quarter of the video must land in the bottom-
    // right quarter of the display rectangle and nowhere else, for PAL and NTSC pictures, full,
    // pillarboxed and at a fractional place and size.
    for (const QSize video : {QSize(720, 576), QSize(720, 480)}) {
        for (const QRectF display : {QRectF(0, 0, 400, 300), QRectF(100, 0, 400, 300), QRectF(13.3, 7.7, 261.5, 209.2)}) {
            SCOPED_TRACE(testing::Message() << video.height() << " lines, display at " << display.x());
            QImage frame(int(display.right()) + 20, int(display.bottom()) + 20, QImage::Format_RGB32);
            frame.fill(qRgb(40, 40, 40));
            const QRect quarter(video.width() / 2, video.height() / 2, video.width() / 2, video.height() / 2);
            QImage white(quarter.size(), QImage::Format_ARGB32);
            white.fill(qRgba(255, 255, 255, 255));
            QPainter painter(&frame);
            dvd::blendOnto(painter, display, video, white, quarter);
            painter.end();
            const QPointF inside = display.topLeft() + QPointF(display.width() * 0.75, display.height() * 0.75);
            const QPointF outside = display.topLeft() + QPointF(display.width() * 0.45, display.height() * 0.45);
            const QPointF belowRight = display.bottomRight() + QPointF(5, 5);
            EXPECT_EQ(frame.pixel(inside.toPoint()), qRgb(255, 255, 255));
            EXPECT_EQ(frame.pixel(outside.toPoint()), qRgb(40, 40, 40));
            EXPECT_EQ(frame.pixel(belowRight.toPoint()), qRgb(40, 40, 40));
            // Edges within one display pixel of where the mapping puts them.
            const QPointF edge = display.topLeft() + QPointF(display.width() / 2, display.height() / 2);
            EXPECT_EQ(frame.pixel(QPoint(int(edge.x()) + 1, int(edge.y()) + 1)), qRgb(255, 255, 255));
            EXPECT_EQ(frame.pixel(QPoint(int(edge.x()) - 2, int(edge.y()) + 1)), qRgb(40, 40, 40));
            EXPECT_EQ(frame.pixel(QPoint(int(edge.x()) + 1, int(edge.y()) - 2)), qRgb(40, 40, 40));
        }
    }
}

TEST(Subpicture, BlendsNothingOutsideThePicture)
{
    // A unit whose rectangle reaches past the video (a PAL-sized subtitle over an NTSC picture)
    // is cut at the picture's edge: nothing lands on the bars below it.
    const QSize video(720, 480);
    const QRectF display(0, 40, 400, 266.7);
    QImage frame(400, 360, QImage::Format_RGB32);
    frame.fill(qRgb(0, 0, 0));
    const QRect pastTheBottom(0, 400, 720, 176);
    QImage white(pastTheBottom.size(), QImage::Format_ARGB32);
    white.fill(qRgba(255, 255, 255, 255));
    QPainter painter(&frame);
    dvd::blendOnto(painter, display, video, white, pastTheBottom);
    painter.end();
    EXPECT_EQ(frame.pixel(200, int(display.bottom()) - 5), qRgb(255, 255, 255)) << "inside the picture";
    EXPECT_EQ(frame.pixel(200, int(display.bottom()) + 3), qRgb(0, 0, 0)) << "on the bar";
    EXPECT_EQ(frame.pixel(200, 355), qRgb(0, 0, 0)) << "on the bar";
}

} // namespace
