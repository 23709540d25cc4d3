// The video area's own keys and full screen, apart from any disc.

#include "dvd/interactive/fullscreen.h"
#include "dvd/interactive/videoareainput.h"

#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using interactive::VideoAreaCommand;

// The table runs through keyMeaning, which takes the full-screen state as an argument, so no
// widget is needed. Shift leaves F its meaning, while Ctrl on F or Alt on Space gives None; Escape
// means something only when full screen is on.
TEST(VideoAreaKeys, MeanWhatAViewerExpects)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool fullScreen;
        VideoAreaCommand want;
    };
    const Case cases[] = {
        {Qt::Key_Space, Qt::NoModifier, false, VideoAreaCommand::TogglePause},
        {Qt::Key_F, Qt::NoModifier, false, VideoAreaCommand::ToggleFullScreen},
        {Qt::Key_F, Qt::ShiftModifier, true, VideoAreaCommand::ToggleFullScreen},
        {Qt::Key_F, Qt::ControlModifier, false, VideoAreaCommand::None},
        {Qt::Key_Space, Qt::AltModifier, false, VideoAreaCommand::None},
        {Qt::Key_Escape, Qt::NoModifier, true, VideoAreaCommand::LeaveFullScreen},
        {Qt::Key_Escape, Qt::NoModifier, false, VideoAreaCommand::None},
        {Qt::Key_Return, Qt::NoModifier, false, VideoAreaCommand::Activate},
        {Qt::Key_Enter, Qt::KeypadModifier, false, VideoAreaCommand::Activate},
        {Qt::Key_Left, Qt::NoModifier, false, VideoAreaCommand::Arrow},
        {Qt::Key_A, Qt::NoModifier, false, VideoAreaCommand::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(interactive::keyMeaning(c.key, c.modifiers, c.fullScreen).command, c.want) << std::hex << c.key;
    // The command for an arrow key is just Arrow, so the direction has to be read from the
    // result's other member. The keypad modifier must not change it.
    EXPECT_EQ(interactive::keyMeaning(Qt::Key_Down, Qt::NoModifier, false).arrow, dvd::ArrowKey::Down);
    EXPECT_EQ(interactive::keyMeaning(Qt::Key_Right, Qt::KeypadModifier, false).arrow, dvd::ArrowKey::Right);
}

TEST(VideoAreaFullScreen, LeavesItsPlaceAndComesBackToIt)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *above = new QWidget(&window);
    auto *area = new QWidget(&window);
    layout->addWidget(above);
    layout->addWidget(area);
    window.resize(400, 300);
    window.show();
    // Makes the layout place the area now, so that the geometry kept for the comparison after full
    // screen is a settled one.
    layout->activate();
    const QRect before = area->geometry();

    interactive::FullScreen fullScreen(*area);
    fullScreen.toggle();
    EXPECT_TRUE(fullScreen.active());
    EXPECT_TRUE(area->isWindow());
    EXPECT_TRUE(area->windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(area->parentWidget(), &window) << "keeps its parent, and so its signals and menus";

    fullScreen.toggle();
    EXPECT_FALSE(fullScreen.active());
    EXPECT_FALSE(area->isWindow());
    EXPECT_FALSE(area->windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(area->isVisible());
    // Index 1 is the slot after the other widget, where the area was first added; indexOf would
    // give -1 had it not gone back into the layout.
    EXPECT_EQ(layout->indexOf(area), 1);
    EXPECT_EQ(area->geometry(), before);

    fullScreen.leave(); // not full screen: nothing to do
    EXPECT_FALSE(area->isWindow());

    // A widget without a parent is already a window, so enter() must change nothing here.
    QWidget alone;
    interactive::FullScreen top(alone);
    top.enter();
    EXPECT_FALSE(top.active()) << "a window of its own has no place to leave";
}

} // namespace
