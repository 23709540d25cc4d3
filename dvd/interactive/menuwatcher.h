#pragma once
// MenuWatcher: which disc menus (ids 2-7) a menu call would reach from the current navigation
// state, and which of them changed since the last report, so the control raises OnShowMenu
// only for changes (all six at a disc load). It also remembers the last title set the disc
// loaded: in the video manager's menu, ids 3-7 call that set's menus.
//
// Threads: UI thread only (it is fed the snapshots the control reads there).

#include "dvd/disc/menuavailability.h"
#include "dvd/engine/navreader.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace interactive {

dvd::DiscDomain discDomainOf(engine::NavDomain domain);

class MenuWatcher {
public:
    // A new disc (its menu tables, nothing when they could not be read): the next update
    // reports all six ids.
    void load(std::optional<dvd::DiscMenus> menus);

    // The availability changes the state brings; at the first update after load(), all six.
    std::vector<std::pair<int, bool>> update(const engine::NavSnapshot &state);
    // Playback stopped: every menu becomes unavailable.
    std::vector<std::pair<int, bool>> stopped();

    // ShowMenu's check against the state: the DvdError text, or nothing when the call may go.
    std::optional<std::string> refuse(const engine::NavSnapshot &state, int menuId);

    dvd::MenuContext context(const engine::NavSnapshot &state);

private:
    void follow(const engine::NavSnapshot &state);

    std::optional<dvd::DiscMenus> m_menus;
    dvd::MenuAvailabilityTracker m_tracker;
    int m_lastTitleSet = 0;
};

} // namespace interactive
