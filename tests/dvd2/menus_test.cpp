// Disc menus through the control, on the basic fixture: the highlight follows the pointer and
// the arrows, a click or Enter plays the title the button jumps to, ShowMenu brings the menu
// back, and outside menus the same input leaves the disc alone.

#include "tests/support/controlfixture.h"

#include <QSignalSpy>

namespace {

using fixtures::basic::titleMenuButtons;

class DiscMenus : public ControlHarness {
protected:
    void openTitleMenu()
    {
        play("basic");
        ASSERT_TRUE(eventually([&] { return shows(kMenuBackground, fixtures::kMenuGrey); })) << "the title menu shows";
        ASSERT_TRUE(eventually([&] { return shows(centre(titleMenuButtons[0].rect), kSelected); }))
            << "button 1 starts selected";
        EXPECT_TRUE(shows(centre(titleMenuButtons[1].rect), kNormal));
    }
};

TEST_F(DiscMenus, PointerSelectsAndAClickPlaysTheButtonsTitle)
{
    openTitleMenu();
    moveTo(centre(titleMenuButtons[1].rect));
    EXPECT_TRUE(eventually([&] {
        return shows(centre(titleMenuButtons[1].rect), kSelected) && shows(centre(titleMenuButtons[0].rect), kNormal);
    })) << "the highlight moves to button 2";

    moveTo(kPictureCentre); // between the buttons: the selection stays
    EXPECT_TRUE(shows(centre(titleMenuButtons[1].rect), kSelected));

    clickAt(centre(titleMenuButtons[1].rect));
    EXPECT_TRUE(eventually([&] { return playing(titleMenuButtons[1].targetTitle) && shows(kPictureCentre, fixtures::kYellow); }))
        << "title 2 plays";
}

TEST_F(DiscMenus, ArrowsMoveTheSelectionAndEnterActivatesIt)
{
    openTitleMenu();
    QTest::keyClick(control.get(), Qt::Key_Right);
    EXPECT_TRUE(eventually([&] { return shows(centre(titleMenuButtons[1].rect), kSelected); }));
    QTest::keyClick(control.get(), Qt::Key_Left);
    EXPECT_TRUE(eventually([&] { return shows(centre(titleMenuButtons[0].rect), kSelected); }));
    QTest::keyClick(control.get(), Qt::Key_Return);
    EXPECT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, fixtures::kRed); })) << "title 1 plays";
}

TEST_F(DiscMenus, ShowMenuFromATitleReturnsToTheMenuPicture)
{
    openTitleMenu();
    clickAt(centre(titleMenuButtons[0].rect));
    ASSERT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, fixtures::kRed); }));

    // Title set 2 has no menus; title set 1's root menu has its Play button in the middle.
    control->ShowMenu(3);
    EXPECT_TRUE(eventually([&] { return shows(kMenuBackground, fixtures::kMenuGrey); })) << "the root menu shows";
    EXPECT_FALSE(playing(1));
    EXPECT_TRUE(eventually([&] { return shows(centre(fixtures::basic::kPlayButtonRect), kSelected); }));
    EXPECT_THROW(control->ShowMenu(5), DvdError) << "no audio menu";
    EXPECT_THROW(control->ShowMenu(8), DvdError);

    // Its button plays title 1 again.
    QTest::keyClick(control.get(), Qt::Key_Enter);
    EXPECT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, fixtures::kRed); }));
}

TEST_F(DiscMenus, InputOutsideMenusLeavesTheDiscAlone)
{
    openTitleMenu();
    clickAt(centre(titleMenuButtons[0].rect));
    ASSERT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, fixtures::kRed); }));
    // A title shows no buttons: where the menu's buttons were, nothing happens to the disc.
    moveTo(centre(titleMenuButtons[1].rect));
    clickAt(centre(titleMenuButtons[1].rect));
    QTest::keyClick(control.get(), Qt::Key_Return);
    // Title 1 plays on into its green second chapter; had any of it reached the disc, title 2
    // (yellow, magenta) would play instead.
    EXPECT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, fixtures::kGreen); }));
    // In a title the arrows seek within it (here 10 s on: to its last second, the blue third
    // chapter) instead of moving to the menu's second button.
    QTest::keyClick(control.get(), Qt::Key_Right);
    EXPECT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, fixtures::kBlue); }));
}

TEST_F(DiscMenus, OnShowMenuFollowsTheDisc)
{
    QSignalSpy spy(control.get(), &DvdControl::OnShowMenu);
    const auto last = [&](int id) -> std::optional<bool> {
        for (qsizetype i = spy.size() - 1; i >= 0; --i)
            if (spy[i][0].toInt() == id)
                return spy[i][1].value<DvdBool>() != 0;
        return std::nullopt;
    };
    openTitleMenu();
    // At load every id once: the title menu is there; the video manager's menu reaches no title
    // set's menus before one has been loaded.
    ASSERT_TRUE(eventually([&] { return spy.size() >= 6; }));
    std::vector<std::pair<int, bool>> first;
    for (qsizetype i = 0; i < 6; ++i)
        first.emplace_back(spy[i][0].toInt(), spy[i][1].value<DvdBool>() != 0);
    EXPECT_EQ(first, (std::vector<std::pair<int, bool>>{{2, true}, {3, false}, {4, false}, {5, false}, {6, false}, {7, false}}));

    // In title 1: its title set's root menu (also its chapter menu); still no audio menu.
    clickAt(centre(titleMenuButtons[0].rect));
    ASSERT_TRUE(eventually([&] { return playing(1); }));
    EXPECT_TRUE(eventually([&] { return last(3) == true && last(7) == true; }));
    EXPECT_EQ(last(2), true);
    EXPECT_EQ(last(4), false);
    EXPECT_EQ(last(5), false);
    EXPECT_EQ(last(6), false);

    // Title 2's set has no menus.
    control->PlayTitle(2);
    EXPECT_TRUE(eventually([&] { return playing(2) && last(3) == false && last(7) == false; }));

    // Stop: every menu goes.
    control->Stop();
    EXPECT_EQ(last(2), false);
}

TEST_F(DiscMenus, PreSelectCallsNeverMoveTheDiscOn)
{
    openTitleMenu();
    // The menu is a still: opening the popup and clicking its items run these every time.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(control->PreSelectValue(), 0);
        control->PreSelectCall();
        control->PreRootMenuCall(1);
    }
    // Still the title menu, button 1 still selected: the still was not skipped.
    QCoreApplication::processEvents();
    EXPECT_TRUE(eventually([&] { return shows(centre(titleMenuButtons[0].rect), kSelected); }));
    EXPECT_EQ(control->CurrentTitle(), 0) << "in a menu, no title";
}

} // namespace
