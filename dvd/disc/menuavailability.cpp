#include "dvd/disc/menuavailability.h"

#include "dvd/disc/useroperations.h"

namespace dvd {

namespace {

// The language unit the VM picks: the one with the menu language, else the first (as its
// get_MENU_PGCIT does).
const pgcit_t *menuTable(const ifo_handle_t *ifo, std::uint16_t language)
{
    if (!ifo || !ifo->pgci_ut || !ifo->pgci_ut->lu || ifo->pgci_ut->nr_of_lus == 0)
        return nullptr;
    const pgci_ut_t &ut = *ifo->pgci_ut;
    for (int i = 0; i < ut.nr_of_lus; ++i)
        if (ut.lu[i].lang_code == language)
            return ut.lu[i].pgcit;
    return ut.lu[0].pgcit;
}

bool hasEntry(const pgcit_t *table, int menuId)
{
    if (!table || !table->pgci_srp)
        return false;
    for (int i = 0; i < table->nr_of_pgci_srp; ++i)
        if (table->pgci_srp[i].entry_id == (0x80 | menuId))
            return true;
    return false;
}

} // namespace

NavDomain navDomain(bool firstPlay, bool videoManagerMenu, bool titleSetMenu, bool title)
{
    if (firstPlay)
        return NavDomain::FirstPlay;
    if (videoManagerMenu)
        return NavDomain::VideoManagerMenu;
    if (titleSetMenu)
        return NavDomain::TitleSetMenu;
    if (title)
        return NavDomain::Title;
    return NavDomain::Stop;
}

bool menuExists(const MenuContext &context, int menuId)
{
    if (menuId < kFirstMenuId || menuId > kLastMenuId)
        return false;
    // The VM refuses menu calls before it reaches a menu or title.
    if (context.domain == NavDomain::Stop || context.domain == NavDomain::FirstPlay)
        return false;
    const ifo_handle_t *owner = menuId == 2 ? context.vmg : context.vts;
    return hasEntry(menuTable(owner, context.menuLanguage), menuId);
}

bool menuAvailable(const MenuContext &context, int menuId)
{
    return menuExists(context, menuId) && !prohibited(context.restrictions, menuCallOperation(menuId));
}

std::array<bool, kMenuIdCount> menuAvailability(const MenuContext &context)
{
    std::array<bool, kMenuIdCount> result{};
    for (int id = kFirstMenuId; id <= kLastMenuId; ++id)
        result[id - kFirstMenuId] = menuAvailable(context, id);
    return result;
}

std::vector<std::pair<int, bool>>
MenuAvailabilityTracker::update(const std::array<bool, kMenuIdCount> &availability)
{
    std::vector<std::pair<int, bool>> changes;
    for (int i = 0; i < kMenuIdCount; ++i)
        if (!reported_ || availability[i] != last_[i])
            changes.emplace_back(kFirstMenuId + i, availability[i]);
    last_ = availability;
    reported_ = true;
    return changes;
}

} // namespace dvd
