#pragma once
// Menu buttons of one navigation packet, for the engine's mouse and arrow-key handling. The
// engine copies the PCI under its navigation lock and builds a ButtonTable from the copy; the
// table then answers without touching libdvdnav. Button numbers are 1-based, 0 is "none", as in
// dvdnav_button_select.

#include "dvd/disc/highlight.h"

#include <dvdread/nav_types.h>

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <optional>
#include <vector>

namespace dvd {

enum class ArrowKey { Up, Down, Left, Right };

struct MenuButton {
    int number = 0;        // 1-based
    QRect rect;            // video coordinates, both edges inclusive on the disc
    int colourSet = 0;     // 1..3 selects btn_colit.btn_coli[colourSet - 1]; 0 = no colours
    int up = 0, down = 0, left = 0, right = 0; // neighbour numbers from the disc (may be invalid)
    bool autoAction = false; // activated as soon as it is selected
};

class ButtonTable {
public:
    ButtonTable() = default;
    explicit ButtonTable(const pci_t &pci);

    // True while the packet defines a highlight with at least one button.
    bool hasButtons() const { return !buttons_.empty(); }
    int count() const { return int(buttons_.size()); }
    const MenuButton *button(int number) const;

    // The button under a video point: of the buttons containing it, the one whose centre is
    // nearest (as dvdnav_mouse_select decides overlaps); 0 when none.
    int buttonAt(const QPoint &video) const;

    // Where an arrow key leads from the current button: the disc's link when it names an existing
    // button, otherwise current (the key does nothing). From no valid button (0), the first.
    int neighbour(int current, ArrowKey key) const;

    // The highlight colour words of a button for the select (false) or action (true) state;
    // 0 when the button has no colour set.
    std::uint32_t highlightWord(int number, bool action) const;

    // The highlight to draw for a button in the select or action state; nothing for no button.
    std::optional<Highlight> highlight(int number, bool action) const;

private:
    std::vector<MenuButton> buttons_;
    std::uint32_t colours_[3][2] = {};
};

// What a pointer or key event does to the disc's menu, decided from the copied PCI so the UI
// thread can answer at once. The engine then calls, under its navigation lock:
//   Select   -> dvdnav_button_select(nav, pci, button)
//   Activate -> dvdnav_button_select_and_activate(nav, pci, button)
// None means the event leaves the disc alone: no buttons shown, nothing under the pointer,
// nowhere to move, or button use prohibited by the disc (operation 17).
struct ButtonAction {
    enum class Kind { None, Select, Activate };
    Kind kind = Kind::None;
    int button = 0;

    friend bool operator==(const ButtonAction &, const ButtonAction &) = default;
};

// The pointer moved to a video point (nothing when it is outside the picture).
ButtonAction mouseMoveAction(const ButtonTable &table, int currentButton,
                             const std::optional<QPoint> &video, const user_ops_t &restrictions);
// A left click at a video point: activates the button under it.
ButtonAction clickAction(const ButtonTable &table, const std::optional<QPoint> &video,
                         const user_ops_t &restrictions);
// An arrow key: selects the linked button, or activates it when it is an auto-action button.
ButtonAction arrowAction(const ButtonTable &table, int currentButton, ArrowKey key,
                         const user_ops_t &restrictions);
// Enter or Return: activates the current button (the first when none is valid).
ButtonAction enterAction(const ButtonTable &table, int currentButton, const user_ops_t &restrictions);

} // namespace dvd
