// The subpicture stage on the basic fixture's real title VOB, demultiplexed as the engine does:
// each stream shows its own rectangle in the disc's colours, only the chosen one shows, display
// off hides them, and flushes and other timelines leave nothing behind.

#include "dvd/engine/dvdreadptr.h"
#include "dvd/engine/psdemuxer.h"
#include "dvd/interactive/subpicturestage.h"
#include "fixtures.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The palette of title 1's program chain, as libdvdnav would report it.
dvd::Clut titlePalette()
{
    // The reader is declared before the IFO handle so that it is destroyed after it; the handle
    // was opened through it.
    engine::DvdReaderPtr reader(DVDOpen(fixtures::fixtureDir("basic").toLocal8Bit().constData()));
    // A fatal assertion cannot be used in a function that returns a value. The failure is
    // recorded, and the null reader is carried on to the check below.
    EXPECT_TRUE(reader);
    engine::IfoPtr vts(reader ? ifoOpen(reader.get(), 1) : nullptr);
    dvd::Clut clut{};
    // The comma expression records the failure and then returns the table, still all zeros.
    // Without a program chain there is no palette to read.
    if (!vts || !vts->vts_pgcit || vts->vts_pgcit->nr_of_pgci_srp < 1)
        return ADD_FAILURE() << "no title PGC", clut;
    const pgc_t *pgc = vts->vts_pgcit->pgci_srp[0].pgc;
    for (int i = 0; i < 16; ++i)
        clut[std::size_t(i)] = pgc->palette[i];
    return clut;
}

// Holds a stage already filled with the title's subpicture packets, all on timeline kSerial. Tests
// ask it for the overlay at during() with a choice made by choose(), and change one thing at a
// time from there.
class Stage : public ::testing::Test {
protected:
    // Runs anew for each test, so a flush in one leaves the others' stage full.
    void SetUp() override
    {
        QFile vob(fixtures::fixtureDir("basic") + QStringLiteral("/VTS_01_1.VOB"));
        ASSERT_TRUE(vob.open(QIODevice::ReadOnly));
        const QByteArray bytes = vob.readAll();
        // Called from within feed() for each packet found, so the stage, firstPts and the packet
        // count are complete once feed() returns. Video, sound and other kinds are passed over.
        engine::PsDemuxer demuxer([&](const engine::EsPacket &packet) {
            if (packet.kind != engine::EsKind::Subpicture)
                return;
            engine::QueuedPacket queued;
            queued.kind = packet.kind;
            queued.index = packet.index;
            // The bytes are copied, so the queued packet owns its data and does not lean on the
            // demuxer's.
            queued.data.assign(packet.payload.begin(), packet.payload.end());
            queued.pts = packet.pts;
            queued.serial = kSerial;
            // Keeps the earliest time over all subpicture streams, whatever order they come in.
            // Packets without a time are still handed to the stage but do not count here.
            if (packet.pts && (!firstPts || *packet.pts < *firstPts))
                firstPts = packet.pts;
            stage.onSubpicturePacket(queued);
        });
        demuxer.feed(std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())));
        // Without these two checks, the tests that expect no overlay would pass on an empty stage,
        // and during() would read an empty optional.
        ASSERT_GT(stage.packets(), 0u);
        ASSERT_TRUE(firstPts);
        clut = titlePalette();
    }

    // The colour table is copied into the choice, so a test can change it there without touching
    // the fixture's own.
    interactive::SubpictureChoice choose(int physical, bool on = true) const
    {
        interactive::SubpictureChoice choice;
        choice.physical = physical;
        choice.displayOn = on;
        choice.clut = clut;
        return choice;
    }

    // A moment well inside the title, after both streams' units have started.
    engine::Ticks90k during() const { return *firstPts + engine::Ticks90k(90000); }

    // Any number would do, as long as the tests can use the one below as an older timeline and the
    // one above as a newer.
    static constexpr int kSerial = 3;
    interactive::SubpictureStage stage;
    std::optional<engine::Ticks90k> firstPts;
    dvd::Clut clut{};
};

TEST_F(Stage, EachStreamShowsItsOwnRectangleInItsColour)
{
    // The other stream is found as 1 - s, which holds only while the title has exactly two
    // streams.
    for (std::size_t s = 0; s < fixtures::basic::title1Subpictures.size(); ++s) {
        const fixtures::SubpictureStream &want = fixtures::basic::title1Subpictures[s];
        const auto overlay = stage.overlayAt(during(), kSerial, choose(int(s)));
        ASSERT_TRUE(overlay) << "stream " << s;
        const QPoint inside((want.rect.x0 + want.rect.x1) / 2, (want.rect.y0 + want.rect.y1) / 2);
        ASSERT_TRUE(overlay->rect.contains(inside)) << "stream " << s;
        // The overlay's image starts at its rectangle's corner, so a point in video coordinates
        // has that corner taken off first.
        const QRgb pixel = overlay->image.pixel(inside - overlay->rect.topLeft());
        EXPECT_GT(qAlpha(pixel), 200) << "stream " << s;
        EXPECT_NEAR(qRed(pixel), want.colour.r, 8) << "stream " << s;
        EXPECT_NEAR(qGreen(pixel), want.colour.g, 8) << "stream " << s;
        EXPECT_NEAR(qBlue(pixel), want.colour.b, 8) << "stream " << s;
        // The other stream's place stays clear of this one.
        const fixtures::SubpictureStream &other = fixtures::basic::title1Subpictures[1 - s];
        const QPoint there((other.rect.x0 + other.rect.x1) / 2, (other.rect.y0 + other.rect.y1) / 2);
        // Outside the rectangle nothing is drawn at all. Inside it, the other stream's place must
        // be fully transparent.
        if (overlay->rect.contains(there))
            EXPECT_EQ(qAlpha(overlay->image.pixel(there - overlay->rect.topLeft())), 0) << "stream " << s;
    }
}

TEST_F(Stage, ANewColourTableRecoloursWhatShows)
{
    // Every entry made the one the yellow stream is drawn in: stream 0's white turns yellow.
    const fixtures::SubpictureStream &white = fixtures::basic::title1Subpictures[0];
    const fixtures::SubpictureStream &yellow = fixtures::basic::title1Subpictures[1];
    const QPoint inside((white.rect.x0 + white.rect.x1) / 2, (white.rect.y0 + white.rect.y1) / 2);
    // Gives transparent black when there is no overlay or it does not reach the point, so a
    // missing overlay shows up as a wrong colour in the checks below.
    const auto colourAt = [&](const interactive::SubpictureChoice &choice) {
        const auto overlay = stage.overlayAt(during(), kSerial, choice);
        return overlay && overlay->rect.contains(inside) ? overlay->image.pixel(inside - overlay->rect.topLeft()) : QRgb(0);
    };
    std::optional<std::uint32_t> yellowEntry;
    // Looks up the entry by its colour, within 8 a channel, because the conversion to RGB need not
    // give back the exact drawn values.
    for (std::uint32_t entry : clut) {
        const QRgb rgb = dvd::clutEntryToRgb(entry);
        if (std::abs(qRed(rgb) - yellow.colour.r) < 8 && std::abs(qGreen(rgb) - yellow.colour.g) < 8 && std::abs(qBlue(rgb) - yellow.colour.b) < 8)
            yellowEntry = entry;
    }
    ASSERT_TRUE(yellowEntry);
    // Blue is what tells white from yellow. Checking it first proves that the later change comes
    // from the new table.
    EXPECT_NEAR(qBlue(colourAt(choose(0))), white.colour.b, 8);
    interactive::SubpictureChoice recoloured = choose(0);
    // With every entry the same, it does not matter which of them the stream's pixels point to.
    recoloured.clut->fill(*yellowEntry);
    const QRgb after = colourAt(recoloured);
    // Red guards against an overlay that vanished: its black would pass for yellow's low blue, but
    // not for its red.
    EXPECT_NEAR(qRed(after), yellow.colour.r, 8);
    EXPECT_NEAR(qBlue(after), yellow.colour.b, 8);
}

TEST_F(Stage, NothingShowsForDisplayOffAnAbsentStreamOrAnotherTimeline)
{
    struct Case {
        const char *what;
        int physical;
        bool on;
        int serial;
    };
    // Each row spoils one part of a choice that otherwise shows: the display switch, the stream
    // number or the timeline.
    const Case cases[] = {
        {"display off", 0, false, kSerial},
        {"no stream chosen", -1, true, kSerial},
        {"a stream the title lacks", 5, true, kSerial},
        {"an older timeline", 0, true, kSerial - 1},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(stage.overlayAt(during(), c.serial, choose(c.physical, c.on))) << c.what;
    // Switching back shows the stream at once: its units were kept meanwhile.
    EXPECT_TRUE(stage.overlayAt(during(), kSerial, choose(1)));
    EXPECT_TRUE(stage.overlayAt(during(), kSerial, choose(0)));
}

TEST_F(Stage, FlushDropsWhatWasCollectedAndOlderPacketsAfterIt)
{
    // The stage moves on to the next timeline. The question below still names the old one, and
    // nothing collected for it may come back.
    stage.onFlush(kSerial + 1);
    EXPECT_FALSE(stage.overlayAt(during(), kSerial, choose(0)));
    engine::QueuedPacket late;
    late.kind = engine::EsKind::Subpicture;
    late.index = 0;
    late.data = {0x00, 0x10, 0x00, 0x04};
    late.serial = kSerial;
    // The count is compared before and after: a packet of the flushed timeline must be turned away
    // before it is counted, not stored and hidden later.
    const std::uint64_t before = stage.packets();
    stage.onSubpicturePacket(late);
    EXPECT_EQ(stage.packets(), before);
}

} // namespace
