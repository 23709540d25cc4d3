/*
 * Tests which DVD menus can be called from a given place on a disc, and the reason given when one
 * cannot. FakeIfo builds menu tables in memory, and discMenus passes them through readMenuTable to
 * get a DiscMenus. A MenuContext points to that and adds the title set, domain, prohibited
 * operations and menu language; the availability, existence and refusal functions are then asked
 * about it. The context holds only a pointer, so the disc must outlive it. The tracker is tested
 * separately, on successive availability arrays.
 */
#include "dvd/disc/menuavailability.h"

#include "dvd/disc/useroperations.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dvd::DiscDomain;

// Packs two letters with the first in the high byte: 'e', 'n' gives 0x656E.
constexpr std::uint16_t lang(char a, char b) { return std::uint16_t((a << 8) | b); }

// An IFO handle whose menu table holds, per language unit, the given entry ids.
class FakeIfo {
public:
    // Builds structures that point into this object's own vectors. The outer vectors get their
    // final size first and do not grow later, so the addresses stored in the loop stay valid.
    FakeIfo(std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> units)
    {
        srps_.resize(units.size());
        tables_.resize(units.size());
        lus_.resize(units.size());
        for (std::size_t i = 0; i < units.size(); ++i) {
            for (std::uint8_t id : units[i].second) {
                pgci_srp_t srp{};
                srp.entry_id = id;
                srps_[i].push_back(srp);
            }
            // The entry pointer is taken only after the last push_back for this unit, since an
            // earlier one could be left dangling when the vector reallocates.
            tables_[i].nr_of_pgci_srp = std::uint16_t(srps_[i].size());
            tables_[i].pgci_srp = srps_[i].data();
            lus_[i].lang_code = units[i].first;
            lus_[i].pgcit = &tables_[i];
        }
        ut_.nr_of_lus = std::uint16_t(lus_.size());
        ut_.lu = lus_.data();
        // Without language units the handle has no menu table at all, which gives the tests a null
        // pgci_ut to read.
        handle_.pgci_ut = lus_.empty() ? nullptr : &ut_;
    }
    // A copy's handle would still point into the members of the source object.
    FakeIfo(const FakeIfo &) = delete;
    const ifo_handle_t *get() const { return &handle_; }

private:
    std::vector<std::vector<pgci_srp_t>> srps_;
    std::vector<pgcit_t> tables_;
    std::vector<pgci_lu_t> lus_;
    pgci_ut_t ut_{};
    ifo_handle_t handle_{};
};

using Availability = std::array<bool, dvd::kMenuIdCount>;

// Turns menu ids into flags at index id - 2, so avail({2, 3, 7}) sets elements 0, 1 and 5. Ids
// must be 2 to 7, as anything else would write outside the array.
Availability avail(std::initializer_list<int> ids)
{
    Availability a{};
    for (int id : ids)
        a[id - 2] = true;
    return a;
}

// A disc's menus through the same reading step as real IFOs.
dvd::DiscMenus discMenus(const FakeIfo &vmg, std::initializer_list<const FakeIfo *> titleSets)
{
    dvd::DiscMenus menus;
    menus.videoManager = dvd::readMenuTable(vmg.get());
    // Order matters: the first table pushed is title set 1 to the contexts below.
    for (const FakeIfo *vts : titleSets)
        menus.titleSets.push_back(dvd::readMenuTable(vts->get()));
    return menus;
}

TEST(MenuAvailability, ReadMenuTableKeepsEntryMenusPerLanguageUnit)
{
    // 0x83 root and 0x87 chapter count; 0x05 lacks the entry flag, 0x81 is not a menu id 2..7,
    // 0xA3 has reserved bits set (the VM compares the whole byte with 0x80 | id).
    const FakeIfo ifo({{lang('e', 'n'), {0x83, 0x87, 0x05, 0x81, 0xA3}}, {lang('d', 'e'), {0x84}}});
    const dvd::MenuTable table = dvd::readMenuTable(ifo.get());
    ASSERT_EQ(table.units.size(), 2u);
    EXPECT_EQ(table.units[0].language, lang('e', 'n'));
    // Each kept menu sets the bit numbered by its id: 0x83 and 0x87 give bits 3 and 7, that is
    // 0x88.
    EXPECT_EQ(table.units[0].menus, (1u << 3) | (1u << 7));
    EXPECT_EQ(table.units[1].menus, 1u << 4);
    EXPECT_TRUE(dvd::readMenuTable(nullptr).units.empty());
    EXPECT_TRUE(dvd::readMenuTable(FakeIfo({}).get()).units.empty());
}

TEST(MenuAvailability, FromDomainTablesAndMasks)
{
    // Video manager: a title menu (0x82) and an unrelated non-entry PGC. Title set 1: root (0x83)
    // and chapter (0x87) menus, no audio menu; title set 2 has no menus.
    const FakeIfo vmg({{lang('e', 'n'), {0x82, 0x01}}});
    const FakeIfo vts1({{lang('e', 'n'), {0x83, 0x87, 0x05}}});
    // Serves twice: as title set 2 of disc and as the video manager of bare.
    const FakeIfo noMenus({});
    const dvd::DiscMenus disc = discMenus(vmg, {&vts1, &noMenus});
    const dvd::DiscMenus bare = discMenus(noMenus, {&vts1});
    const user_ops_t none{};
    // The cases below show the bits at work: 11 prohibits the root menu call, 10 the title menu
    // call and 15 the chapter menu call.
    const user_ops_t noRoot = dvd::fromDiscWord(1u << 11);
    const user_ops_t noTitleNoChapter = dvd::fromDiscWord((1u << 10) | (1u << 15));

    struct Case {
        const char *what;
        dvd::MenuContext context;
        Availability expected;
    };
    // The title menu (2) comes from the video manager, so it remains when the title set is 0, has
    // no menus or lies beyond the disc. The other menus come from the current title set and
    // disappear in those cases. Stop and first play offer none, whatever the tables hold.
    const Case cases[] = {
        {"stopped", {&disc, 1, DiscDomain::Stop, none}, avail({})},
        {"first play", {&disc, 1, DiscDomain::FirstPlay, none}, avail({})},
        {"title", {&disc, 1, DiscDomain::Title, none}, avail({2, 3, 7})},
        {"title set menu", {&disc, 1, DiscDomain::TitleSetMenu, none}, avail({2, 3, 7})},
        {"vmgm, title set loaded", {&disc, 1, DiscDomain::VideoManagerMenu, none}, avail({2, 3, 7})},
        {"vmgm, no title set yet", {&disc, 0, DiscDomain::VideoManagerMenu, none}, avail({2})},
        {"root call prohibited", {&disc, 1, DiscDomain::Title, noRoot}, avail({2, 7})},
        {"two prohibited", {&disc, 1, DiscDomain::Title, noTitleNoChapter}, avail({3})},
        {"title set without menus", {&disc, 2, DiscDomain::Title, none}, avail({2})},
        {"title set beyond the disc", {&disc, 3, DiscDomain::Title, none}, avail({2})},
        {"no vmg menus", {&bare, 1, DiscDomain::Title, none}, avail({3, 7})},
        {"no disc", {nullptr, 1, DiscDomain::Title, none}, avail({})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dvd::menuAvailability(c.context), c.expected) << c.what;
}

TEST(MenuAvailability, ExistsIgnoresMasksAndRange)
{
    const FakeIfo vmg({{lang('e', 'n'), {0x82}}});
    const FakeIfo vts({{lang('e', 'n'), {0x83}}});
    const dvd::DiscMenus disc = discMenus(vmg, {&vts});
    // Sets all of the low 25 bits, so the root menu call is prohibited as well: menu 3 still
    // exists but is not available.
    const dvd::MenuContext context{&disc, 1, DiscDomain::Title, dvd::fromDiscWord(0x01FFFFFF)};
    EXPECT_TRUE(dvd::menuExists(context, 2));
    EXPECT_TRUE(dvd::menuExists(context, 3));
    EXPECT_FALSE(dvd::menuAvailable(context, 3));
    EXPECT_FALSE(dvd::menuExists(context, 5));
    // Ids outside 2 to 7, negative ones included, must simply give false.
    for (int id : {0, 1, 8, 0x80, -3})
        EXPECT_FALSE(dvd::menuExists(context, id)) << id;
}

// An empty result means the call is allowed; otherwise it holds the message. A menu that cannot be
// reached from the current domain is reported as absent, as with the title menu during first play,
// and an id outside the range gets its own text.
TEST(MenuAvailability, MenuCallRefusals)
{
    const FakeIfo vmg({{lang('e', 'n'), {0x82}}});
    const FakeIfo vts({{lang('e', 'n'), {0x83}}});
    const dvd::DiscMenus disc = discMenus(vmg, {&vts});
    const dvd::MenuContext free{&disc, 1, DiscDomain::Title, {}};
    const dvd::MenuContext noRoot{&disc, 1, DiscDomain::Title, dvd::fromDiscWord(1u << 11)};
    const dvd::MenuContext firstPlay{&disc, 1, DiscDomain::FirstPlay, {}};
    EXPECT_FALSE(dvd::refuseMenuCall(free, 2));
    EXPECT_FALSE(dvd::refuseMenuCall(free, 3));
    EXPECT_EQ(dvd::refuseMenuCall(free, 5), "the disc has no audio menu here");
    EXPECT_EQ(dvd::refuseMenuCall(noRoot, 3), "the disc prohibits root menu call here");
    EXPECT_EQ(dvd::refuseMenuCall(noRoot, 5), "the disc has no audio menu here"); // absent wins
    EXPECT_EQ(dvd::refuseMenuCall(firstPlay, 2), "the disc has no title menu here");
    EXPECT_EQ(dvd::refuseMenuCall(free, 9), "no menu has id 9");
}

TEST(MenuAvailability, LanguageUnitChosenLikeTheVm)
{
    // The menu language's unit when present, else the first unit.
    const FakeIfo vmg({});
    const FakeIfo vts({{lang('d', 'e'), {0x83}}, {lang('e', 'n'), {0x85}}});
    const dvd::DiscMenus disc = discMenus(vmg, {&vts});
    dvd::MenuContext context{&disc, 1, DiscDomain::Title, {}};
    // No menu language has been set yet, and the 'en' unit is expected although it comes second,
    // so the context's default must be English.
    EXPECT_EQ(dvd::menuAvailability(context), avail({5}));
    context.menuLanguage = lang('d', 'e');
    EXPECT_EQ(dvd::menuAvailability(context), avail({3}));
    // No unit has this language, so the first one, 'de', is used and its root menu is found.
    context.menuLanguage = lang('f', 'r');
    EXPECT_EQ(dvd::menuAvailability(context), avail({3}));
}

// The tracker remembers the last array it was given. The first update after construction or
// reset() lists all six ids, even those that are false; later ones list only differences, in id
// order. Going from {2, 3} to {3, 7} reports 2 as gone and 7 as new, and leaves 3 out.
TEST(MenuAvailabilityTracker, FirstReportsAllThenOnlyChanges)
{
    dvd::MenuAvailabilityTracker tracker;
    using Changes = std::vector<std::pair<int, bool>>;
    EXPECT_EQ(tracker.update(avail({})), (Changes{{2, false}, {3, false}, {4, false}, {5, false}, {6, false}, {7, false}}));
    EXPECT_EQ(tracker.update(avail({})), Changes{});
    EXPECT_EQ(tracker.update(avail({2, 3})), (Changes{{2, true}, {3, true}}));
    EXPECT_EQ(tracker.update(avail({3, 7})), (Changes{{2, false}, {7, true}}));
    tracker.reset();
    EXPECT_EQ(tracker.update(avail({3, 7})), (Changes{{2, false}, {3, true}, {4, false}, {5, false}, {6, false}, {7, true}}));
}

// Each flag alone selects one domain, and with none set the answer is Stop.
TEST(MenuAvailability, DomainFromLibdvdnavAnswers)
{
    EXPECT_EQ(dvd::discDomain(true, false, false, false), DiscDomain::FirstPlay);
    EXPECT_EQ(dvd::discDomain(false, true, false, false), DiscDomain::VideoManagerMenu);
    EXPECT_EQ(dvd::discDomain(false, false, true, false), DiscDomain::TitleSetMenu);
    EXPECT_EQ(dvd::discDomain(false, false, false, true), DiscDomain::Title);
    EXPECT_EQ(dvd::discDomain(false, false, false, false), DiscDomain::Stop);
}

} // namespace
