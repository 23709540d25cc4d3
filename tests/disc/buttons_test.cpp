/*
 * Checks how a menu's highlight data becomes a table of buttons, and how mouse, click, arrow and
 * enter events become actions on that table. menuPci builds the packets in memory, so no disc is
 * needed. The tests first cover the table's lookups by point, link and colour, then the event
 * functions that rest on them. Button numbers start at 1, and 0 stands for no button.
 */
#include "dvd/disc/buttons.h"

#include "dvd/disc/useroperations.h"

#include <gtest/gtest.h>

namespace {

// Describes one button in the order btni_t is filled. The end coordinates belong to the button, a
// link of 0 leads nowhere, and colour set 0 gives no highlight.
struct ButtonLayout {
    int x0, y0, x1, y1;
    int up, down, left, right;
    int colourSet;
};

// A synthetic highlight: two buttons side by side and one below the first.
pci_t menuPci(std::initializer_list<ButtonLayout> layouts, int hliStatus = 1)
{
    // Zeroes the whole packet, so fields the tests do not set, such as auto_action_mode, are off.
    pci_t pci{};
    pci.hli.hl_gi.hli_ss = hliStatus;
    pci.hli.hl_gi.btn_ns = layouts.size();
    int i = 0;
    for (const ButtonLayout &s : layouts) {
        // Array entry 0 is button 1, so a button's number is its index plus one.
        btni_t &b = pci.hli.btnit[i++];
        b.x_start = s.x0;
        b.y_start = s.y0;
        b.x_end = s.x1;
        b.y_end = s.y1;
        b.up = s.up;
        b.down = s.down;
        b.left = s.left;
        b.right = s.right;
        b.btn_coln = s.colourSet;
    }
    // The first index is the colour set minus one, the second is 0 for selected and 1 for
    // activated. Button 2 uses set 2, so its activated word is entry [1][1], 0x77778888.
    pci.hli.btn_colit.btn_coli[0][0] = 0x11112222;
    pci.hli.btn_colit.btn_coli[0][1] = 0x33334444;
    pci.hli.btn_colit.btn_coli[1][0] = 0x55556666;
    pci.hli.btn_colit.btn_coli[1][1] = 0x77778888;
    return pci;
}

// Shared by several tests and constant; a test that needs other values changes its own copy.
const pci_t kMenu = menuPci({
    {100, 100, 199, 149, 0, 3, 0, 2, 1},  // 1: down -> 3, right -> 2
    {300, 100, 399, 149, 0, 0, 1, 0, 2},  // 2: left -> 1
    {100, 300, 199, 349, 1, 0, 0, 9, 0},  // 3: up -> 1, right -> 9 (no such button)
});

// Button 1 spans x 100 to 199 and y 100 to 149, so (199, 149) still hits it while (200, 125) and
// (150, 150) miss. A miss gives 0.
TEST(Buttons, HitTestUsesInclusiveEdges)
{
    const dvd::ButtonTable table(kMenu);
    ASSERT_EQ(table.count(), 3);
    const std::pair<QPoint, int> cases[] = {
        {{100, 100}, 1}, {{199, 149}, 1}, {{150, 125}, 1}, {{99, 100}, 0}, {{200, 125}, 0},
        {{150, 150}, 0}, {{300, 149}, 2}, {{150, 349}, 3}, {{0, 0}, 0}, {{719, 575}, 0},
    };
    for (auto [point, expected] : cases)
        EXPECT_EQ(table.buttonAt(point), expected) << point.x() << "," << point.y();
}

// The buttons share the square from 50 to 99, with centres near (50, 50) and (100, 100). The point
// (60, 60) is about 10 from the first centre on each axis and 40 from the second, so button 1
// wins; at (90, 90) it is the reverse.
TEST(Buttons, OverlapGoesToTheNearestCentre)
{
    const dvd::ButtonTable table(menuPci({{0, 0, 99, 99, 0, 0, 0, 0, 1}, {50, 50, 149, 149, 0, 0, 0, 0, 1}}));
    EXPECT_EQ(table.buttonAt({60, 60}), 1);
    EXPECT_EQ(table.buttonAt({90, 90}), 2);
}

// A missing link, or one past the last button like 3's link to 9, leaves the selection where it
// is. Starting from no button (0) or an unknown one (7) leads to button 1, whichever key is
// pressed.
TEST(Buttons, ArrowKeysFollowValidLinksOnly)
{
    const dvd::ButtonTable table(kMenu);
    using K = dvd::ArrowKey;
    struct Case {
        int from;
        K key;
        int to;
    };
    const Case cases[] = {
        {1, K::Right, 2}, {1, K::Down, 3}, {1, K::Up, 1},   {1, K::Left, 1}, {2, K::Left, 1},
        {3, K::Up, 1},    {3, K::Right, 3}, {0, K::Down, 1}, {7, K::Up, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(table.neighbour(c.from, c.key), c.to) << c.from << " key " << int(c.key);
}

TEST(Buttons, HighlightWordsByColourSetAndMode)
{
    const dvd::ButtonTable table(kMenu);
    EXPECT_EQ(table.highlightWord(1, false), 0x11112222u);
    EXPECT_EQ(table.highlightWord(1, true), 0x33334444u);
    EXPECT_EQ(table.highlightWord(2, false), 0x55556666u);
    EXPECT_EQ(table.highlightWord(2, true), 0x77778888u);
    EXPECT_EQ(table.highlightWord(3, false), 0u); // colour set 0: no highlight
    EXPECT_EQ(table.highlightWord(4, false), 0u);

    const auto selected = table.highlight(2, false);
    // Ends the test if there is no highlight, since the lines below dereference it.
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->rect, QRect(QPoint(300, 100), QPoint(399, 149)));
    EXPECT_EQ(selected->word, 0x55556666u);
    EXPECT_EQ(table.highlight(2, true)->word, 0x77778888u);
    EXPECT_FALSE(table.highlight(0, false));
    EXPECT_FALSE(table.highlight(4, false));
}

// The packet still lists one button, but with hli_ss at 0 the table stays empty. An arrow key then
// gives 0 and not 1, as there is no first button to fall back on.
TEST(Buttons, NoHighlightMeansNoButtons)
{
    const dvd::ButtonTable noHighlight(menuPci({{0, 0, 719, 575, 0, 0, 0, 0, 1}}, 0));
    EXPECT_FALSE(noHighlight.hasButtons());
    EXPECT_EQ(noHighlight.buttonAt({10, 10}), 0);
    EXPECT_EQ(noHighlight.neighbour(0, dvd::ArrowKey::Down), 0);
    EXPECT_FALSE(dvd::ButtonTable().hasButtons());
}

TEST(Buttons, HostileButtonCountIsCapped)
{
    pci_t pci = menuPci({{0, 0, 9, 9, 0, 0, 0, 0, 1}});
    pci.hli.hl_gi.btn_ns = 63; // 6 bits; only 36 entries exist
    // This link is within the claimed count of 63 but past the 36 real entries, so it shows that
    // links are checked against the capped count.
    pci.hli.btnit[0].right = 63;
    const dvd::ButtonTable table(pci);
    EXPECT_EQ(table.count(), 36);
    EXPECT_EQ(table.neighbour(1, dvd::ArrowKey::Right), 1);
    EXPECT_EQ(table.button(37), nullptr);
}

TEST(Buttons, EventsBecomeSelectOrActivate)
{
    pci_t pci = kMenu;
    pci.hli.btnit[2].auto_action_mode = 1; // button 3 acts as soon as it is selected
    const dvd::ButtonTable table(pci);
    const user_ops_t free{};
    using A = dvd::ButtonAction;
    using K = A::Kind;
    struct Case {
        const char *what;
        A got, expected;
    };
    // The default action means nothing to do. Moving within the current button or pressing an
    // arrow without a link gives that, because the target equals the current button. With no
    // current button, an arrow selects button 1 and enter activates it.
    const Case cases[] = {
        {"move onto 2", dvd::mouseMoveAction(table, 1, QPoint(350, 120), free), A{K::Select, 2}},
        {"move within current", dvd::mouseMoveAction(table, 1, QPoint(150, 120), free), A{}},
        {"move off buttons keeps selection", dvd::mouseMoveAction(table, 1, QPoint(250, 250), free), A{}},
        {"move outside the picture", dvd::mouseMoveAction(table, 1, std::nullopt, free), A{}},
        {"move onto auto-action 3", dvd::mouseMoveAction(table, 1, QPoint(150, 320), free), A{K::Activate, 3}},
        {"click on 2", dvd::clickAction(table, QPoint(399, 149), free), A{K::Activate, 2}},
        {"click between", dvd::clickAction(table, QPoint(250, 125), free), A{}},
        {"right from 1", dvd::arrowAction(table, 1, dvd::ArrowKey::Right, free), A{K::Select, 2}},
        {"up from 1: no link", dvd::arrowAction(table, 1, dvd::ArrowKey::Up, free), A{}},
        {"down to auto-action 3", dvd::arrowAction(table, 1, dvd::ArrowKey::Down, free), A{K::Activate, 3}},
        {"arrow from none", dvd::arrowAction(table, 0, dvd::ArrowKey::Left, free), A{K::Select, 1}},
        {"enter on 2", dvd::enterAction(table, 2, free), A{K::Activate, 2}},
        {"enter with none", dvd::enterAction(table, 0, free), A{K::Activate, 1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what << ": got kind " << int(c.got.kind) << " button " << c.got.button;
}

TEST(Buttons, EventsDoNothingWithoutButtonsOrWhenProhibited)
{
    const dvd::ButtonTable table(kMenu);
    const dvd::ButtonTable none;
    // Bit 17 is the one prohibition that blocks button events. The last check uses 0x01FDFFFF,
    // which has bits 0 to 24 set except 17, and a click still acts.
    const user_ops_t noButtons = dvd::fromDiscWord(1u << 17);
    const user_ops_t free{};
    const dvd::ButtonAction nothing{};
    EXPECT_EQ(dvd::mouseMoveAction(none, 0, QPoint(150, 120), free), nothing);
    EXPECT_EQ(dvd::clickAction(none, QPoint(150, 120), free), nothing);
    EXPECT_EQ(dvd::arrowAction(none, 0, dvd::ArrowKey::Down, free), nothing);
    EXPECT_EQ(dvd::enterAction(none, 0, free), nothing);
    EXPECT_EQ(dvd::mouseMoveAction(table, 1, QPoint(350, 120), noButtons), nothing);
    EXPECT_EQ(dvd::clickAction(table, QPoint(150, 120), noButtons), nothing);
    EXPECT_EQ(dvd::arrowAction(table, 1, dvd::ArrowKey::Right, noButtons), nothing);
    EXPECT_EQ(dvd::enterAction(table, 1, noButtons), nothing);
    // Other prohibitions do not matter here.
    EXPECT_NE(dvd::clickAction(table, QPoint(150, 120), dvd::fromDiscWord(0x01FDFFFF)), nothing);
}

} // namespace
