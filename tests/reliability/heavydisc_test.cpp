// The benchmark disc's kind, a few seconds of it: PAL at about 8.5 Mbit/s with two B pictures
// between references, interlaced-coded, 16:9, AC-3 5.1 at 448 kb/s. The authored fixtures are
// light and progressive; packets of this size and structure are what exposed decoders reading
// past their input. Played to its end through the control; the sanitizer build turns any such
// read into a failure here.

#include "playerprobe.h"
#include "watchdog.h"

#include "dvd/engine/engine.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using reliability::Outcome;

TEST(HeavyDisc, PlaysToItsEndWithSound)
{
    reliability::Watchdog watchdog("HeavyDisc", reliability::hangLimit(120s));
    reliability::Player player;
    QString error;
    ASSERT_EQ(player.play(QStringLiteral(CORDALUNE_HEAVY_DISC), reliability::hangLimit(20s), &error), Outcome::Played)
        << qPrintable(error);
    const engine::Picture first = player.sink().state().picture;
    // The image comes at the size the video area asks for (the coded size before it has painted);
    // the display size is the shape it is shown in.
    EXPECT_NEAR(double(first.displaySize.width()) / first.displaySize.height(), 16.0 / 9.0, 0.02) << "the title is 16:9";
    ASSERT_TRUE(player.control().engine());
    EXPECT_EQ(player.control().engine()->snapshot().audioStreamId, 0x80) << "the AC-3 stream plays";
    EXPECT_EQ(player.control().AudioLanguage(0, DvdTrue).contains(QStringLiteral("5.1")), true)
        << qPrintable(player.control().AudioLanguage(0, DvdTrue));

    watchdog.phase("playing to the end");
    ASSERT_TRUE(reliability::pumpUntil([&] { return player.control().engine() == nullptr; }, reliability::hangLimit(60s)));
    EXPECT_TRUE(player.control().errorLine().isEmpty()) << qPrintable(player.control().errorLine());
    EXPECT_GT(player.presented(), 10u);
}
