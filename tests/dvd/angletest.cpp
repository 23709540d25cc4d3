// Angles through the control on the multi-angle folder: the count and the current angle from
// the navigation, and a change made with the VM's SetSTN shows the other angle's picture.

#include "angles.h"
#include "tests/support/controlfixture.h"

TEST_F(PlayingControl, AngleChangeShowsTheOtherAngle)
{
    control->setDVDDirectory(fixtures::angles::dir());
    control->Play();
    ASSERT_TRUE(showsColour(fixtures::angles::kAngleColours[0]));
    ASSERT_TRUE(eventually([&] { return playing(fixtures::angles::kTitle); }));
    EXPECT_EQ(control->AngleCount(), fixtures::angles::kAngleCount);
    EXPECT_EQ(control->CurrentAngle(), 1);
    control->setCurrentAngle(2);
    EXPECT_EQ(control->CurrentAngle(), 2);
    EXPECT_TRUE(showsColour(fixtures::angles::kAngleColours[1]));
    EXPECT_THROW(control->setCurrentAngle(fixtures::angles::kAngleCount + 1), DvdError);
    EXPECT_THROW(control->setCurrentAngle(0), DvdError);
}
