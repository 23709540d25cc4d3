// Integration: the control plays the authored folders; pictures and sound checked as a viewer
// and listener would.

#include "controlfixture.h"

using namespace std::chrono_literals;

TEST_F(PlayingControl, PlayShowsFirstChapterAndPlaysItsTone)
{
    play("plain");
    EXPECT_TRUE(showsColour(fixtures::plain::chapters[0].colour));
    const int tones[] = {440, 880, 1320, 550};
    EXPECT_EQ(hearTone(440, tones), 440);
}
