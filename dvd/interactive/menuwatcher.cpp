/*
 * Keeps the disc's menu tables and the last title set seen, and turns each navigation snapshot
 * into a MenuContext. Both update and refuse go through context(), so they judge a menu by the
 * same data. load() has to come first for a disc, since without tables the menus count as
 * unavailable.
 */
#include "dvd/interactive/menuwatcher.h"

namespace interactive {

dvd::DiscDomain discDomainOf(engine::NavDomain domain)
{
    switch (domain) {
    case engine::NavDomain::Starting:
    case engine::NavDomain::FirstPlay: return dvd::DiscDomain::FirstPlay;
    case engine::NavDomain::VmgMenu: return dvd::DiscDomain::VideoManagerMenu;
    case engine::NavDomain::VtsMenu: return dvd::DiscDomain::TitleSetMenu;
    case engine::NavDomain::Title: return dvd::DiscDomain::Title;
    case engine::NavDomain::Stopped: return dvd::DiscDomain::Stop;
    }
    return dvd::DiscDomain::Stop;
}

void MenuWatcher::load(std::optional<dvd::DiscMenus> menus)
{
    m_menus = std::move(menus);
    m_tracker.reset();
    m_lastTitleSet = 0;
}

void MenuWatcher::follow(const engine::NavSnapshot &state)
{
    // The video manager's menu must not overwrite the remembered set. After title set 3, context()
    // still gives 3 there.
    if (state.titleSet > 0 && state.domain != engine::NavDomain::VmgMenu)
        m_lastTitleSet = state.titleSet;
}

dvd::MenuContext MenuWatcher::context(const engine::NavSnapshot &state)
{
    follow(state);
    dvd::MenuContext context;
    // Points into m_menus, so the returned context must not be used after the next load().
    context.menus = m_menus ? &*m_menus : nullptr;
    context.domain = discDomainOf(state.domain);
    context.titleSet = context.domain == dvd::DiscDomain::VideoManagerMenu ? m_lastTitleSet : state.titleSet;
    context.restrictions = state.restrictions;
    return context;
}

std::vector<std::pair<int, bool>> MenuWatcher::update(const engine::NavSnapshot &state)
{
    const dvd::MenuContext ctx = context(state);
    // Unreadable tables still go through the tracker, so it can report the change to unavailable.
    if (!ctx.menus) {
        std::array<bool, dvd::kMenuIdCount> none{};
        return m_tracker.update(none);
    }
    return m_tracker.update(dvd::menuAvailability(ctx));
}

std::vector<std::pair<int, bool>> MenuWatcher::stopped()
{
    std::array<bool, dvd::kMenuIdCount> none{};
    return m_tracker.update(none);
}

std::optional<std::string> MenuWatcher::refuse(const engine::NavSnapshot &state, int menuId)
{
    const dvd::MenuContext ctx = context(state);
    if (!ctx.menus)
        return std::string("the disc's menus cannot be read");
    return dvd::refuseMenuCall(ctx, menuId);
}

} // namespace interactive
