#include "dvd/disc/menuavailability.h"

#include "dvd/disc/useroperations.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <memory>

namespace dvd {

namespace {

struct ReaderClose {
    void operator()(dvd_reader_t *reader) const { DVDClose(reader); }
};
struct IfoClose {
    void operator()(ifo_handle_t *ifo) const { ifoClose(ifo); }
};

std::uint8_t menusOf(const pgcit_t *table)
{
    std::uint8_t menus = 0;
    if (!table || !table->pgci_srp)
        return 0;
    for (int i = 0; i < table->nr_of_pgci_srp; ++i) {
        const std::uint8_t entry = table->pgci_srp[i].entry_id;
        const int id = entry & 0x0F;
        if ((entry & 0xF0) == 0x80 && id >= kFirstMenuId && id <= kLastMenuId)
            menus |= std::uint8_t(1u << id);
    }
    return menus;
}

} // namespace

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

std::optional<DiscMenus> DiscMenus::read(const QString &videoTsDirectory)
{
    std::unique_ptr<dvd_reader_t, ReaderClose> reader(DVDOpen(videoTsDirectory.toLocal8Bit().constData()));
    if (!reader)
        return std::nullopt;
    std::unique_ptr<ifo_handle_t, IfoClose> vmg(ifoOpen(reader.get(), 0));
    if (!vmg || !vmg->vmgi_mat)
        return std::nullopt;
    DiscMenus menus;
    menus.videoManager = readMenuTable(vmg.get());
    for (int n = 1; n <= vmg->vmgi_mat->vmg_nr_of_title_sets; ++n) {
        // A title set that cannot be read has no menus we could reach either.
        std::unique_ptr<ifo_handle_t, IfoClose> vts(ifoOpen(reader.get(), n));
        menus.titleSets.push_back(readMenuTable(vts.get()));
    }
    return menus;
}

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
    for (int i = 0; i < kMenuIdCount; ++i)
        if (!reported_ || availability[i] != last_[i])
            changes.emplace_back(kFirstMenuId + i, availability[i]);
    last_ = availability;
    reported_ = true;
    return changes;
}

} // namespace dvd
