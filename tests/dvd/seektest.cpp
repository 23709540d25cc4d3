// Seeking by time inside a title, and the title position the control reads for the picture on
// screen, on an authored title of solid-colour chapters.

#include "tests/support/controlfixture.h"

#include "dvd/engine/navreader.h"

namespace {

using engine::Ticks90k;
using namespace std::chrono_literals;

// The chapter colour the basic disc's title 1 shows at `ms` into the title.
fixtures::Rgb colourAt(int ms)
{
    for (const fixtures::Chapter &chapter : fixtures::basic::title1Chapters) {
        if (ms < chapter.durationMs)
            return chapter.colour;
        ms -= chapter.durationMs;
    }
    return fixtures::basic::title1Chapters.back().colour;
}

class Seeking : public PlayingControl {
protected:
    void startTitle1()
    {
        play("basic");
        ASSERT_TRUE(eventually([&] { return control->engine()->snapshot().domain == engine::NavDomain::VmgMenu; }));
        control->PlayTitle(1);
        ASSERT_TRUE(eventually([&] { return playing(1); }));
        ASSERT_TRUE(showsColour(fixtures::kRed));
    }

    // Seeks and waits for the first picture of the new timeline; the state that goes with it.
    engine::NavSnapshot seekAndShow(Ticks90k to)
    {
        const int before = sink.state().picture.serial;
        control->engine()->navigation().seekTime(1, to);
        EXPECT_TRUE(eventually([&] {
            return sink.state().picture.serial > before && control->engine()->presenterStats().lastSerial.load() > before;
        }));
        return control->engine()->snapshot();
    }
};

TEST_F(Seeking, LandsWithinOneVobuOfTheAskedTime)
{
    startTitle1();
    const engine::NavSnapshot start = control->engine()->snapshot();
    EXPECT_NEAR(double(start.titleLength.count()), 9.0 * 90000, 0.1 * 90000) << "three chapters of 3 s";

    // Forward, back, across chapters, and the very start; after 7.6 s the reader has usually
    // read to the title's end and gone on to the menu while the picture still shows the title.
    for (const int ms : {4500, 1200, 7600, 3100, 0}) {
        SCOPED_TRACE(ms);
        const engine::NavSnapshot at = seekAndShow(std::chrono::duration_cast<Ticks90k>(std::chrono::milliseconds(ms)));
        ASSERT_EQ(at.domain, engine::NavDomain::Title);
        ASSERT_TRUE(at.hasPci);
        const std::int64_t vobu = std::int64_t(at.pci.pci_gi.vobu_e_ptm) - std::int64_t(at.pci.pci_gi.vobu_s_ptm);
        ASSERT_GT(vobu, 0);
        EXPECT_NEAR(double(at.titleTime.count()), double(ms) * 90, double(vobu));
        EXPECT_TRUE(showsColour(colourAt(ms), 3s));
    }
}

TEST_F(Seeking, PositionFollowsThePictureNotTheReader)
{
    startTitle1();
    // The reader runs about a second ahead; the time read for the picture must not.
    ASSERT_TRUE(showsColour(fixtures::kGreen));
    const engine::NavSnapshot at = control->engine()->snapshot();
    // The first green picture may still carry the stamp of the VOBU before (the decoder's
    // reordering): one VOBU (0.6 s here) early is the picture's time, a second late the reader's.
    EXPECT_GE(at.titleTime.count(), 3 * 90000 - 63000);
    EXPECT_LT(at.titleTime.count(), 3 * 90000 + 45000) << "green begins at 3 s";
}

} // namespace
