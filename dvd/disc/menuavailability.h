#pragma once
// Which disc menus (ids 2 title, 3 root, 4 subpicture, 5 audio, 6 angle, 7 chapter) a menu call
// would reach now. libdvdnav has no helper: a menu exists when the menu table (PGCI_UT) of the
// video manager (title menu) or of the title set (the others) holds a program chain with entry
// id 0x80 | id in the language unit the VM uses; it is available when it exists and the current
// user-operation mask does not forbid its call (operation id + 8).

#include <dvdread/ifo_types.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace dvd {

enum class NavDomain { Stop, FirstPlay, VideoManagerMenu, TitleSetMenu, Title };

// From libdvdnav's dvdnav_is_domain_* answers (stop when none is true).
NavDomain navDomain(bool firstPlay, bool videoManagerMenu, bool titleSetMenu, bool title);

constexpr int kFirstMenuId = 2;
constexpr int kLastMenuId = 7;
constexpr int kMenuIdCount = kLastMenuId - kFirstMenuId + 1;

struct MenuContext {
    const ifo_handle_t *vmg = nullptr; // VIDEO_TS.IFO
    // The title set whose menus ids 3..7 call: the current one, or in the video manager's menu
    // the last one libdvdnav loaded; nullptr when none has been loaded yet.
    const ifo_handle_t *vts = nullptr;
    NavDomain domain = NavDomain::Stop;
    user_ops_t restrictions{};       // dvdnav_get_restrictions
    std::uint16_t menuLanguage = ('e' << 8) | 'n'; // the VM's menu language (its default "en")
};

// The disc has this menu and a menu call can reach it from the current domain. Operation masks
// are not consulted: use this for ShowMenu's "no such menu" error.
bool menuExists(const MenuContext &context, int menuId);

// menuExists and not forbidden by the current restrictions.
bool menuAvailable(const MenuContext &context, int menuId);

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
