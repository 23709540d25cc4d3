/*
 * Works out which disc menus a menu call would reach, using plain copies of the menu tables.
 * readMenuTable reduces an IFO to one bit mask per language unit; menuExists then picks the table,
 * the unit and the bit. menuAvailable and refuseMenuCall start from that answer and add the
 * user-operation check. MenuAvailabilityTracker compares successive results and passes on the
 * differences.
 */
#include "dvd/disc/menuavailability.h"

#include "dvd/disc/useroperations.h"

namespace dvd {

namespace {

std::uint8_t menusOf(const pgcit_t *table)
{
    std::uint8_t menus = 0;
    if (!table || !table->pgci_srp)
        return 0;
    for (int i = 0; i < table->nr_of_pgci_srp; ++i) {
        const std::uint8_t entry = table->pgci_srp[i].entry_id;
        const int id = entry & 0x0F;
        // The range check on the id keeps the shift inside the eight-bit mask. Entry 0x83 gives id
        // 3 and sets bit 3 (0x08); 0x03 and 0x81 add nothing.
        if ((entry & 0xF0) == 0x80 && id >= kFirstMenuId && id <= kLastMenuId)
            menus |= std::uint8_t(1u << id);
    }
    return menus;
}

} // namespace

// The result points into units, so it is valid only while the table lives and units stays
// unchanged.
const MenuTable::Unit *MenuTable::unitFor(std::uint16_t language) const
{
    for (const Unit &unit : units)
        if (unit.language == language)
            return &unit;
    return units.empty() ? nullptr : &units.front();
}

MenuTable readMenuTable(const ifo_handle_t *ifo)
{
    MenuTable table;
    if (!ifo || !ifo->pgci_ut || !ifo->pgci_ut->lu)
        return table;
    for (int i = 0; i < ifo->pgci_ut->nr_of_lus; ++i) {
        const pgci_lu_t &lu = ifo->pgci_ut->lu[i];
        table.units.push_back({lu.lang_code, menusOf(lu.pgcit)});
    }
    return table;
}

const MenuTable *DiscMenus::titleSet(int n) const
{
    return n >= 1 && n <= int(titleSets.size()) ? &titleSets[std::size_t(n - 1)] : nullptr;
}

// The first true flag wins, so the order of the tests decides when several are set.
DiscDomain discDomain(bool firstPlay, bool videoManagerMenu, bool titleSetMenu, bool title)
{
    if (firstPlay)
        return DiscDomain::FirstPlay;
    if (videoManagerMenu)
        return DiscDomain::VideoManagerMenu;
    if (titleSetMenu)
        return DiscDomain::TitleSetMenu;
    if (title)
        return DiscDomain::Title;
    return DiscDomain::Stop;
}

bool menuExists(const MenuContext &context, int menuId)
{
    if (!context.menus || menuId < kFirstMenuId || menuId > kLastMenuId)
        return false;
    // The VM refuses menu calls before it reaches a menu or title.
    if (context.domain == DiscDomain::Stop || context.domain == DiscDomain::FirstPlay)
        return false;
    const MenuTable *table = menuId == 2 ? &context.menus->videoManager : context.menus->titleSet(context.titleSet);
    const MenuTable::Unit *unit = table ? table->unitFor(context.menuLanguage) : nullptr;
    return unit && (unit->menus >> menuId) & 1u;
}

bool menuAvailable(const MenuContext &context, int menuId)
{
    return menuExists(context, menuId) && !prohibited(context.restrictions, menuCallOperation(menuId));
}

std::optional<std::string> refuseMenuCall(const MenuContext &context, int menuId)
{
    static const char *const names[kMenuIdCount] = {"title", "root", "subpicture", "audio", "angle", "chapter"};
    if (menuId < kFirstMenuId || menuId > kLastMenuId)
        return "no menu has id " + std::to_string(menuId);
    // The id was range-checked above because it indexes names here: id 7 reads names[5],
    // "chapter".
    if (!menuExists(context, menuId))
        return std::string("the disc has no ") + names[menuId - kFirstMenuId] + " menu here";
    return refuseOperation(context.restrictions, UserOperation(menuCallOperation(menuId)));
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
    // Before the first report last_ holds just its defaults, so reported_ forces every id out, the
    // unavailable ones included.
    for (int i = 0; i < kMenuIdCount; ++i)
        if (!reported_ || availability[i] != last_[i])
            changes.emplace_back(kFirstMenuId + i, availability[i]);
    last_ = availability;
    reported_ = true;
    return changes;
}

} // namespace dvd
