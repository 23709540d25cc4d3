// Menu button decisions from the navigation state, with the PCI of the basic fixture's title
// menu as the disc delivers it: the pointer, a click, the arrows and Enter select and activate
// the buttons the menu defines, and nothing happens where the disc shows none.

#include "basicmenustate.h"
#include "dvd/interactive/buttoninput.h"
#include "dvd/disc/useroperations.h"
#include "fixtures.h"

#include <dvdread/nav_read.h>

#include <QFile>
#include <gtest/gtest.h>

namespace {

using Kind = dvd::ButtonAction::Kind;

// The check is an EXPECT because a function that returns a value cannot use ASSERT; when the menu
// VOB yields no PCI the test is marked failed, but the state still comes back with hasPci false
// and the caller runs on.
engine::NavSnapshot titleMenu(int button)
{
    engine::NavSnapshot state = basicTitleMenu(button);
    EXPECT_TRUE(state.hasPci);
    return state;
}

QPoint centre(const fixtures::Rect &r) { return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}; }

TEST(ButtonInput, TheMenuButtonsAnswerPointerArrowsAndEnter)
{
    const auto &b1 = fixtures::basic::titleMenuButtons[0];
    const auto &b2 = fixtures::basic::titleMenuButtons[1];
    // The selected button is part of the state, so the rows for the left arrow and Enter need a
    // second input with button 2 selected.
    const interactive::ButtonInput on1(titleMenu(1));
    const interactive::ButtonInput on2(titleMenu(2));
    ASSERT_TRUE(on1.showsButtons());
    struct Case {
        const char *what;
        dvd::ButtonAction got;
        dvd::ButtonAction want;
    };
    // The answers are worked out while the table is built, each from a const input, so a select in
    // one row does not move the selection for the next. An empty `want` means that nothing
    // happens.
    const Case cases[] = {
        {"pointer onto the other button", on1.mouseMove(centre(b2.rect)), {Kind::Select, 2}},
        {"pointer over the selected button", on1.mouseMove(centre(b1.rect)), {}},
        {"pointer between the buttons", on1.mouseMove(QPoint(360, 300)), {}},
        {"pointer outside the picture", on1.mouseMove(std::nullopt), {}},
        {"click on a button", on1.click(centre(b2.rect)), {Kind::Activate, 2}},
        {"click beside the buttons", on1.click(QPoint(20, 20)), {}},
        {"right arrow", on1.arrow(dvd::ArrowKey::Right), {Kind::Select, b1.right}},
        {"left arrow", on2.arrow(dvd::ArrowKey::Left), {Kind::Select, b2.left}},
        {"Enter", on2.enter(), {Kind::Activate, 2}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(ButtonInput, NothingHappensWithoutButtonsOrWhenTheDiscForbidsThem)
{
    // Each of the three states differs from the working menu in one thing; this one keeps its PCI
    // filled in, so the flag alone has to silence the buttons.
    engine::NavSnapshot none = titleMenu(1);
    none.hasPci = false;
    engine::NavSnapshot forbidden = titleMenu(1);
    dvd::setProhibited(forbidden.restrictions, int(dvd::UserOperation::ButtonSelectOrActivate));
    engine::NavSnapshot title = titleMenu(1);
    title.pci.hli.hl_gi.hli_ss = 0; // a title's NAV packs define no highlight

    // Button 2 while button 1 is selected: in the unchanged menu the pointer here selects 2 and a
    // click activates it, so an empty action can only come from the change made to the state.
    const QPoint onButton = centre(fixtures::basic::titleMenuButtons[1].rect);
    for (const engine::NavSnapshot &state : {none, forbidden, title}) {
        const interactive::ButtonInput input(state);
        EXPECT_EQ(input.mouseMove(onButton), dvd::ButtonAction{});
        EXPECT_EQ(input.click(onButton), dvd::ButtonAction{});
        EXPECT_EQ(input.arrow(dvd::ArrowKey::Right), dvd::ButtonAction{});
        EXPECT_EQ(input.enter(), dvd::ButtonAction{});
    }
}

TEST(ButtonInput, VideoCoordinatesFollowThePictureStandard)
{
    // Picture height, then the height of the video's coordinates: half-height pictures still use
    // the full frame, so 288 lines give 720x576 and 240 give 720x480.
    const std::pair<int, int> cases[] = {{576, 576}, {288, 576}, {480, 480}, {240, 480}};
    for (auto [height, video] : cases)
        EXPECT_EQ(interactive::videoSizeFor(height), QSize(720, video)) << height;
}

} // namespace
