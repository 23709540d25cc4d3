// User operations, angles and pause through the control: what the disc prohibits is refused,
// the angle fixture's two angles, and the pause that PreSelectValue and PreSelectCall follow.

#include "angles.h"
#include "tests/support/controlfixture.h"

#include <QApplication>

namespace {

// Adds nothing to the harness; deriving from it gives these tests a suite name of their own while
// they use its control and helpers directly.
class Operations : public ControlHarness {};

TEST_F(Operations, AllowedAnswersFromTheDiscsRestrictionsAndTheEngineRefuses)
{
    // Has to come before play(): with no disc loaded the question is answered by an exception, not
    // by DvdFalse.
    EXPECT_THROW(control->OperationAllowed(2), DvdError) << "no disc loaded";
    play("prohibited");
    ASSERT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, fixtures::kRed); }));
    struct Case {
        int operation;
        DvdBool allowed;
    };
    // 0 and 24 are still answered from the disc, while -1 and 25, one step outside, answer
    // DvdFalse and do not throw.
    const Case cases[] = {
        {5, DvdFalse},  {20, DvdFalse}, {2, DvdTrue}, {21, DvdTrue}, {22, DvdTrue},
        {11, DvdTrue},  {0, DvdTrue},   {24, DvdTrue}, {-1, DvdFalse}, {25, DvdFalse},
    };
    for (const Case &c : cases)
        EXPECT_EQ(control->OperationAllowed(c.operation), c.allowed) << "operation " << c.operation;

    EXPECT_THROW(control->PlayChapterInTitle(1, 2), DvdError) << "chapter search is prohibited";
    EXPECT_THROW(control->setCurrentAudioStream(0), DvdError) << "audio change is prohibited";
    EXPECT_EQ(control->CurrentChapter(), 1) << "the refused jump did not happen";
    control->PlayTitle(1); // title play is allowed
    EXPECT_TRUE(eventually([&] { return playing(1); }));

    control->Stop();
    EXPECT_THROW(control->OperationAllowed(2), DvdError) << "stopped";
}

TEST_F(Operations, AnglesComeFromTheDiscAndChangeThePicture)
{
    EXPECT_THROW(control->AngleCount(), DvdError);
    control->setDVDDirectory(fixtures::angles::dir() + QLatin1Char('/'));
    control->Play();
    // The title is short and the change comes at a VOBU boundary ahead of what was read: ask
    // as soon as the title plays.
    ASSERT_TRUE(eventually([&] { return playing(fixtures::angles::kTitle) && angleCount() == fixtures::angles::kAngleCount; }));
    EXPECT_EQ(control->CurrentAngle(), 1);
    // Angles count from 1, so with two of them 3 and 0 are the nearest numbers out of range. Both
    // are refused before the valid change is tried.
    EXPECT_THROW(control->setCurrentAngle(3), DvdError);
    EXPECT_THROW(control->setCurrentAngle(0), DvdError);
    control->setCurrentAngle(2);
    EXPECT_EQ(control->CurrentAngle(), 2);
    // The number reads 2 at once but the picture follows later, so the colour is polled for.
    // kAngleColours counts from 0, which puts angle 2's colour at index 1.
    EXPECT_TRUE(eventually([&] { return shows(kPictureCentre, fixtures::angles::kAngleColours[1]); })) << "angle 2's picture";
}

TEST_F(Operations, SpacePausesAndPreSelectCallResumes)
{
    EXPECT_THROW(control->PreSelectValue(), DvdError) << "no disc loaded";
    play("plain");
    ASSERT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, fixtures::kRed); }));
    EXPECT_EQ(control->PreSelectValue(), 0);

    QTest::keyClick(control.get(), Qt::Key_Space);
    EXPECT_EQ(control->PreSelectValue(), 1);
    // Paused: what is heard is silence (after what the device had already taken), and the
    // picture is still the first chapter's.
    loudestOfNext(300);
    EXPECT_EQ(loudestOfNext(500), 0);
    EXPECT_TRUE(shows(kPictureCentre, fixtures::kRed));
    EXPECT_TRUE(playing(1));

    control->PreSelectCall();
    EXPECT_EQ(control->PreSelectValue(), 0);
    EXPECT_GT(loudestOfNext(300), 1000) << "the tone is heard again";
    EXPECT_TRUE(eventually([&] { return shows(kPictureCentre, fixtures::kBlue); })) << "playback went on";

    // Space works both ways: the same key pauses and then resumes, where above it was
    // PreSelectCall that ended the pause.
    QTest::keyClick(control.get(), Qt::Key_Space);
    EXPECT_EQ(control->PreSelectValue(), 1);
    QTest::keyClick(control.get(), Qt::Key_Space);
    EXPECT_EQ(control->PreSelectValue(), 0);
    control->Stop();
    EXPECT_THROW(control->PreSelectValue(), DvdError) << "stopped";
}

TEST_F(Operations, DoubleClickAndFToggleFullScreenEscapeLeaves)
{
    QWidget window;
    control->setParent(&window);
    window.resize(640, 480);
    window.show();
    control->show();
    QTest::mouseDClick(control.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Full screen makes the child a window of its own, so isWindow() tells the two states apart
    // whatever the screen's size.
    EXPECT_TRUE(control->isWindow());
    QTest::keyClick(control.get(), Qt::Key_Escape);
    EXPECT_FALSE(control->isWindow());
    QTest::keyClick(control.get(), Qt::Key_F);
    EXPECT_TRUE(control->isWindow());
    QTest::keyClick(control.get(), Qt::Key_F);
    EXPECT_FALSE(control->isWindow());
    EXPECT_EQ(control->parentWidget(), &window);
    // window is a local that deletes its children when it goes out of scope, while the harness
    // still holds the control. Without this line the control would be destroyed along with the
    // window.
    control->setParent(nullptr);
}

TEST_F(Operations, AClickGivesTheVideoAreaTheKeyboardFocus)
{
    QWidget window;
    auto *other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    control->setParent(&window);
    window.show();
    control->show();
    // The focus starts on another widget, so the check at the end passes only if the click moved
    // it.
    other->setFocus();
    // hasFocus() is true only for the focus widget of the active window, so the window is made
    // active before the click.
    QApplication::setActiveWindow(&window);
    QTest::mouseClick(control.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(control->hasFocus());
    control->setParent(nullptr);
}

} // namespace
