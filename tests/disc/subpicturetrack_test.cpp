/*
 * Exercises a subpicture track by timestamp: units or raw fragments are pushed with a PTS, then
 * the track is asked what is visible, or which overlay image to draw, at a given moment. The
 * timing cases use hand-made units whose left edge serves as their identity, so each check
 * compares one integer. The last case pushes bytes instead and so goes through assembly and
 * decoding as well.
 */
#include "dvd/disc/subpicturetrack.h"

#include <gtest/gtest.h>

namespace {

// Both pixels are code 1, which maps to CLUT entry 1 at contrast 15 (opaque), so a test steers the
// drawn colour through that one entry. The delays count from the PTS later given to push.
dvd::Subpicture unit(int tag, std::int64_t startDelay, std::optional<std::int64_t> endDelay, bool forced = false)
{
    dvd::Subpicture sp;
    sp.rect = QRect(tag, 0, 2, 1); // the tag tells the units apart
    sp.codes = {1, 1};
    sp.colour = {0, 1, 0, 0};
    sp.contrast = {0, 15, 0, 0};
    sp.startDelay = startDelay;
    sp.endDelay = endDelay;
    sp.forced = forced;
    return sp;
}

// Gives the visible unit's tag, or -1 when nothing shows, so tags must not be negative.
int shown(dvd::SubpictureTrack &track, std::int64_t pts, bool displayOn = true)
{
    const dvd::Subpicture *sp = track.visibleAt(pts, displayOn);
    return sp ? sp->rect.x() : -1;
}

TEST(SubpictureTrack, ShowsEachUnitFromItsStartUntilItsEndOrTheNext)
{
    dvd::SubpictureTrack track;
    track.push(unit(1, 0, 9000), 1000);        // 1000 .. 10000
    track.push(unit(2, 1024, std::nullopt), 20000); // 21024 .. next
    track.push(unit(3, 0, std::nullopt), 40000);    // 40000 ..
    // Boundaries are probed on both sides: a start is inclusive and an end exclusive, so 1000
    // shows unit 1 and 10000 no longer does.
    const std::pair<std::int64_t, int> cases[] = {
        {0, -1}, {999, -1}, {1000, 1}, {9999, 1}, {10000, -1}, {21023, -1},
        {21024, 2}, {39999, 2}, {40000, 3}, {1'000'000, 3},
    };
    for (auto [pts, expected] : cases)
        EXPECT_EQ(shown(track, pts), expected) << pts;
}

TEST(SubpictureTrack, DisplayOffHidesAllButForcedUnits)
{
    dvd::SubpictureTrack track;
    track.push(unit(1, 0, std::nullopt), 0);
    track.push(unit(2, 0, std::nullopt, true), 5000);
    EXPECT_EQ(shown(track, 100, false), -1);
    EXPECT_EQ(shown(track, 100, true), 1);
    // By 6000 unit 2 has replaced unit 1, and its forced flag overrides the display being off.
    EXPECT_EQ(shown(track, 6000, false), 2);
}

TEST(SubpictureTrack, ClearAndTimelineRestartsDropQueuedUnits)
{
    dvd::SubpictureTrack track;
    track.push(unit(1, 0, std::nullopt), 90000);
    track.clear();
    EXPECT_EQ(shown(track, 100000), -1);

    track.push(unit(2, 0, std::nullopt), 90000);
    track.push(unit(3, 0, std::nullopt), 180000);
    track.push(unit(4, 0, std::nullopt), 0); // PTS went back: the queued ones are stale
    EXPECT_EQ(shown(track, 100), 4);
    // 200000 lies past the starts of units 2 and 3, so either would show here had it stayed
    // queued.
    EXPECT_EQ(shown(track, 200000), 4);
}

TEST(SubpictureTrack, OverlayRenderedWithClutAndHighlightAndCached)
{
    dvd::SubpictureTrack track;
    dvd::Clut clut{};
    clut[1] = 0x00EB8080; // white
    clut[2] = 0x00108080; // black
    track.setClut(clut);
    track.push(unit(10, 0, std::nullopt), 0);

    auto overlay = track.overlayAt(0, true);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->rect, QRect(10, 0, 2, 1));
    EXPECT_EQ(overlay->image.pixel(0, 0), qRgba(255, 255, 255, 255));
    const qint64 firstKey = overlay->image.cacheKey();
    // An equal cacheKey means the same pixel data came back: a later PTS alone must not cause a
    // new rendering.
    EXPECT_EQ(track.overlayAt(10, true)->image.cacheKey(), firstKey);

    // Highlight over the right pixel: code 1 -> CLUT 2 (black), alpha 15.
    const dvd::Highlight hl{QRect(11, 0, 1, 1), (0x2u << 20) | (0xFu << 4)};
    // The unit begins at video column 10, so the highlight at column 11 covers image pixel 1 and
    // leaves pixel 0 white.
    overlay = track.overlayAt(20, true, hl);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->image.pixel(0, 0), qRgba(255, 255, 255, 255));
    EXPECT_EQ(overlay->image.pixel(1, 0), qRgba(0, 0, 0, 255));

    clut[1] = 0x00108080; // the CLUT changes: the image follows
    track.setClut(clut);
    // The unit is still the same one; an image kept from the old CLUT would be white here.
    EXPECT_EQ(track.overlayAt(30, true)->image.pixel(0, 0), qRgba(0, 0, 0, 255));
    EXPECT_FALSE(track.overlayAt(30, false)); // not forced, display off
}

TEST(SubpictureTrack, FragmentsAreJoinedAndDecoded)
{
    // A minimal unit: 1x1 picture, code 1, start at once, no stop.
    const std::vector<std::uint8_t> bytes = {
        0x00, 0x18, 0x00, 0x06,            // size 24, control sequence at 6
        0x50, 0x00,                        // field data: run 1 of code 1 (nibble 5), padding
        0x00, 0x00, 0x00, 0x06, 0x01,      // delay 0, next = itself, start
        0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // area (0,0)-(0,0)
        0x06, 0x00, 0x04, 0x00, 0x04, 0xFF,       // both fields at 4, end
    };
    ASSERT_EQ(bytes.size(), 24u);
    dvd::SubpictureTrack track;
    // Only 10 of the 24 bytes the size field announces, so nothing shows yet, although 5000 is
    // past the PTS.
    track.pushFragment(bytes.data(), 10, 4500);
    EXPECT_EQ(shown(track, 5000), -1);
    track.pushFragment(bytes.data() + 10, bytes.size() - 10, std::nullopt);
    const dvd::Subpicture *sp = track.visibleAt(5000, true);
    ASSERT_TRUE(sp);
    EXPECT_EQ(sp->rect, QRect(0, 0, 1, 1));
    EXPECT_EQ(sp->codes, std::vector<std::uint8_t>{1});
    // The second fragment carried no PTS, so the joined unit starts at the first one's 4500 and is
    // absent one tick earlier.
    EXPECT_EQ(track.visibleAt(4499, true), nullptr);
}

} // namespace
