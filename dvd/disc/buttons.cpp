/*
 * Reads the menu buttons out of a DVD navigation packet and decides what mouse and keyboard input
 * does to them. ButtonTable copies the rectangles, links and colours once, on construction; the
 * action functions then query it and return a ButtonAction for the caller to carry out. They
 * change nothing themselves: the current button is passed in each time. Button numbers start at 1,
 * and 0 stands for no button.
 */
#include "dvd/disc/buttons.h"

#include "dvd/disc/useroperations.h"

#include <algorithm>
#include <climits>

namespace dvd {

namespace {
constexpr int kMaxButtons = 36;
}

ButtonTable::ButtonTable(const pci_t &pci)
{
    const hl_gi_t &gi = pci.hli.hl_gi;
    for (int set = 0; set < 3; ++set)
        for (int mode = 0; mode < 2; ++mode)
            colours_[set][mode] = pci.hli.btn_colit.btn_coli[set][mode];
    // hli_ss 0 = this packet has no highlight; a hostile packet may claim more than 36 buttons.
    if ((gi.hli_ss & 0x3) == 0)
        return;
    // The masked count can reach 63, while the loop below indexes the packet's button array; the
    // cap keeps it within 36 entries.
    const int n = std::min<int>(gi.btn_ns & 0x3F, kMaxButtons);
    buttons_.reserve(n);
    for (int i = 0; i < n; ++i) {
        const btni_t &b = pci.hli.btnit[i];
        MenuButton m;
        m.number = i + 1;
        // QRect built from two points includes both corners, so the end coordinates belong to the
        // button.
        m.rect = QRect(QPoint(int(b.x_start), int(b.y_start)), QPoint(int(b.x_end), int(b.y_end)));
        m.colourSet = int(b.btn_coln);
        m.up = int(b.up);
        m.down = int(b.down);
        m.left = int(b.left);
        m.right = int(b.right);
        m.autoAction = b.auto_action_mode == 1;
        buttons_.push_back(m);
    }
}

const MenuButton *ButtonTable::button(int number) const
{
    if (number < 1 || number > count())
        return nullptr;
    return &buttons_[number - 1];
}

// Where buttons overlap, the one whose centre is nearest wins. With buttons spanning x 0 to 100
// and 60 to 200 at the same height, x = 80 is 30 from the first centre and 50 from the second, so
// the first is taken. On a tie the lower number stays, as only a smaller distance replaces it.
int ButtonTable::buttonAt(const QPoint &video) const
{
    int best = 0;
    long bestDistance = LONG_MAX;
    for (const MenuButton &b : buttons_) {
        if (!b.rect.isValid() || !b.rect.contains(video))
            continue;
        const long dx = long(b.rect.left() + b.rect.right()) / 2 - video.x();
        const long dy = long(b.rect.top() + b.rect.bottom()) / 2 - video.y();
        const long d = dx * dx + dy * dy;
        if (d < bestDistance) {
            bestDistance = d;
            best = b.number;
        }
    }
    return best;
}

int ButtonTable::neighbour(int current, ArrowKey key) const
{
    const MenuButton *b = button(current);
    // With no valid current button, any arrow key leads to button 1.
    if (!b)
        return hasButtons() ? 1 : 0;
    int target = 0;
    switch (key) {
    case ArrowKey::Up: target = b->up; break;
    case ArrowKey::Down: target = b->down; break;
    case ArrowKey::Left: target = b->left; break;
    case ArrowKey::Right: target = b->right; break;
    }
    // A link to 0 or to a number beyond the table keeps the current button.
    return button(target) ? target : current;
}

std::uint32_t ButtonTable::highlightWord(int number, bool action) const
{
    const MenuButton *b = button(number);
    // Colour sets 1 to 3 index the array as 0 to 2; a button with any other set gets the word 0.
    if (!b || b->colourSet < 1 || b->colourSet > 3)
        return 0;
    return colours_[b->colourSet - 1][action ? 1 : 0];
}

std::optional<Highlight> ButtonTable::highlight(int number, bool action) const
{
    const MenuButton *b = button(number);
    if (!b)
        return std::nullopt;
    // A button without a colour set still yields its rectangle, with a colour word of 0; only a
    // missing button yields nothing.
    return Highlight{b->rect, highlightWord(number, action)};
}

namespace {

bool usable(const ButtonTable &table, const user_ops_t &restrictions)
{
    return table.hasButtons() && !prohibited(restrictions, UserOperation::ButtonSelectOrActivate);
}

ButtonAction act(ButtonAction::Kind kind, int button) { return ButtonAction{kind, button}; }

} // namespace

ButtonAction mouseMoveAction(const ButtonTable &table, int currentButton,
                             const std::optional<QPoint> &video, const user_ops_t &restrictions)
{
    if (!usable(table, restrictions) || !video)
        return {};
    const int under = table.buttonAt(*video);
    // Staying on the current button does nothing, so an auto-action button is not activated again
    // with every move inside it.
    if (under == 0 || under == currentButton)
        return {};
    const MenuButton *b = table.button(under);
    return act(b->autoAction ? ButtonAction::Kind::Activate : ButtonAction::Kind::Select, under);
}

// Unlike a mouse move, a click activates the button under it whether or not it is the current one
// or has auto-action.
ButtonAction clickAction(const ButtonTable &table, const std::optional<QPoint> &video,
                         const user_ops_t &restrictions)
{
    if (!usable(table, restrictions) || !video)
        return {};
    const int under = table.buttonAt(*video);
    return under == 0 ? ButtonAction{} : act(ButtonAction::Kind::Activate, under);
}

ButtonAction arrowAction(const ButtonTable &table, int currentButton, ArrowKey key,
                         const user_ops_t &restrictions)
{
    if (!usable(table, restrictions))
        return {};
    const int target = table.neighbour(currentButton, key);
    if (target == 0 || target == currentButton)
        return {};
    // Not null here: the table has buttons, so neighbour returns either an existing target, button
    // 1 or the valid current button.
    const MenuButton *b = table.button(target);
    return act(b->autoAction ? ButtonAction::Kind::Activate : ButtonAction::Kind::Select, target);
}

ButtonAction enterAction(const ButtonTable &table, int currentButton, const user_ops_t &restrictions)
{
    if (!usable(table, restrictions))
        return {};
    // A current button the table does not have falls back to the first: 5 in a table of 3
    // activates button 1.
    return act(ButtonAction::Kind::Activate, table.button(currentButton) ? currentButton : 1);
}

} // namespace dvd
