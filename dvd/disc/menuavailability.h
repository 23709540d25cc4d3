#pragma once
// Which disc menus (ids 2 title, 3 root, 4 subpicture, 5 audio, 6 angle, 7 chapter) a menu call
// would reach now. libdvdnav has no helper: a menu exists when the menu table (PGCI_UT) of the
// video manager (title menu) or of the title set (the others) holds a program chain with entry
// id 0x80 | id in the language unit the VM uses; it is available when it exists and the current
// user-operation mask does not forbid its call (operation id + 8).
//
// The tables are copied once from the IFOs the engine's DiscInfo reads (readMenuTable) into
// plain values (DiscMenus), so the answers need no open libdvdread handle and any thread may ask.
// Nothing here opens a disc.

#include <dvdread/ifo_types.h>

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dvd {

constexpr int kFirstMenuId = 2;
constexpr int kLastMenuId = 7;
constexpr int kMenuIdCount = kLastMenuId - kFirstMenuId + 1;

// The menus of one menu table, per language unit: bit id set when the unit has an entry PGC
// for menu id (2..7).
struct MenuTable {
    struct Unit {
        std::uint16_t language = 0; // ISO 639 code, two ASCII letters ('e' << 8 | 'n')
        std::uint8_t menus = 0;
    };
    std::vector<Unit> units;

    // The unit the VM picks for a menu language: that language's unit, else the first (as its
    // get_MENU_PGCIT does); nothing when there are no units.
    const Unit *unitFor(std::uint16_t language) const;
};

MenuTable readMenuTable(const ifo_handle_t *ifo); // empty for nullptr or an IFO without menus

struct DiscMenus {
    MenuTable videoManager;           // VIDEO_TS.IFO: the title menu lives here
    std::vector<MenuTable> titleSets; // title set n at [n - 1]

    const MenuTable *titleSet(int n) const;
};

enum class DiscDomain { Stop, FirstPlay, VideoManagerMenu, TitleSetMenu, Title };

// From libdvdnav's dvdnav_is_domain_* answers (stop when none is true).
DiscDomain discDomain(bool firstPlay, bool videoManagerMenu, bool titleSetMenu, bool title);

struct MenuContext {
    const DiscMenus *menus = nullptr;
    // The title set whose menus ids 3..7 call: the current one, or in the video manager's menu
    // the last one libdvdnav loaded (the last non-zero new_vtsN of a DVDNAV_VTS_CHANGE event);
    // 0 when none has been loaded yet.
    int titleSet = 0;
    DiscDomain domain = DiscDomain::Stop;
    user_ops_t restrictions{};                     // dvdnav_get_restrictions
    std::uint16_t menuLanguage = ('e' << 8) | 'n'; // the VM's menu language (its default "en")
};

// The disc has this menu and a menu call can reach it from the current domain. Operation masks
// are not consulted: use this for ShowMenu's "no such menu" error.
bool menuExists(const MenuContext &context, int menuId);

// menuExists and not forbidden by the current restrictions.
bool menuAvailable(const MenuContext &context, int menuId);

// ShowMenu's check: the DvdError text ("the disc has no root menu here", "the disc prohibits
// root menu call here"), or nothing when the call may go ahead.
std::optional<std::string> refuseMenuCall(const MenuContext &context, int menuId);

// Availability of ids 2..7, index id - 2.
std::array<bool, kMenuIdCount> menuAvailability(const MenuContext &context);

// Remembers what was last reported, so the engine raises OnShowMenu only for changes. The first
// update after construction or reset() reports all six ids.
class MenuAvailabilityTracker {
public:
    // (menu id, available) for each id whose availability differs from the last report.
    std::vector<std::pair<int, bool>> update(const std::array<bool, kMenuIdCount> &availability);
    void reset() { reported_ = false; }

private:
    bool reported_ = false;
    std::array<bool, kMenuIdCount> last_{};
};

} // namespace dvd
