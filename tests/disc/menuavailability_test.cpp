#include "dvd/disc/menuavailability.h"

#include "dvd/disc/useroperations.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using dvd::NavDomain;

constexpr std::uint16_t lang(char a, char b) { return std::uint16_t((a << 8) | b); }

// An IFO handle whose menu table holds, per language unit, the given entry ids.
class FakeIfo {
public:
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
            tables_[i].nr_of_pgci_srp = std::uint16_t(srps_[i].size());
            tables_[i].pgci_srp = srps_[i].data();
            lus_[i].lang_code = units[i].first;
            lus_[i].pgcit = &tables_[i];
        }
        ut_.nr_of_lus = std::uint16_t(lus_.size());
        ut_.lu = lus_.data();
        handle_.pgci_ut = lus_.empty() ? nullptr : &ut_;
    }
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

Availability avail(std::initializer_list<int> ids)
{
    Availability a{};
    for (int id : ids)
        a[id - 2] = true;
    return a;
}

TEST(MenuAvailability, FromDomainTablesAndMasks)
{
    // Video manager: a title menu (0x82) and an unrelated non-entry PGC. Title set: root (0x83)
    // and chapter (0x87) menus, no audio menu; a PGC with id 3 but no entry flag does not count.
    const FakeIfo vmg({{lang('e', 'n'), {0x82, 0x01}}});
    const FakeIfo vts({{lang('e', 'n'), {0x83, 0x87, 0x05}}});
    const FakeIfo noMenus({});
    const user_ops_t none{};
    const user_ops_t noRoot = dvd::fromDiscWord(1u << 11);
    const user_ops_t noTitleNoChapter = dvd::fromDiscWord((1u << 10) | (1u << 15));

    struct Case {
        const char *what;
        dvd::MenuContext context;
        Availability expected;
    };
    const Case cases[] = {
        {"stopped", {vmg.get(), vts.get(), NavDomain::Stop, none}, avail({})},
        {"first play", {vmg.get(), vts.get(), NavDomain::FirstPlay, none}, avail({})},
        {"title", {vmg.get(), vts.get(), NavDomain::Title, none}, avail({2, 3, 7})},
        {"title set menu", {vmg.get(), vts.get(), NavDomain::TitleSetMenu, none}, avail({2, 3, 7})},
        {"vmgm, title set loaded", {vmg.get(), vts.get(), NavDomain::VideoManagerMenu, none}, avail({2, 3, 7})},
        {"vmgm, no title set yet", {vmg.get(), nullptr, NavDomain::VideoManagerMenu, none}, avail({2})},
        {"root call prohibited", {vmg.get(), vts.get(), NavDomain::Title, noRoot}, avail({2, 7})},
        {"two prohibited", {vmg.get(), vts.get(), NavDomain::Title, noTitleNoChapter}, avail({3})},
        {"title set without menus", {vmg.get(), noMenus.get(), NavDomain::Title, none}, avail({2})},
        {"no vmg menus", {noMenus.get(), vts.get(), NavDomain::Title, none}, avail({3, 7})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dvd::menuAvailability(c.context), c.expected) << c.what;
}

TEST(MenuAvailability, ExistsIgnoresMasksAndRange)
{
    const FakeIfo vmg({{lang('e', 'n'), {0x82}}});
    const FakeIfo vts({{lang('e', 'n'), {0x83}}});
    const dvd::MenuContext context{vmg.get(), vts.get(), NavDomain::Title, dvd::fromDiscWord(0x01FFFFFF)};
    EXPECT_TRUE(dvd::menuExists(context, 2));
    EXPECT_TRUE(dvd::menuExists(context, 3));
    EXPECT_FALSE(dvd::menuAvailable(context, 3));
    EXPECT_FALSE(dvd::menuExists(context, 5));
    for (int id : {0, 1, 8, 0x80, -3})
        EXPECT_FALSE(dvd::menuExists(context, id)) << id;
}

TEST(MenuAvailability, LanguageUnitChosenLikeTheVm)
{
    // The menu language's unit when present, else the first unit.
    const FakeIfo vmg({});
    const FakeIfo vts({{lang('d', 'e'), {0x83}}, {lang('e', 'n'), {0x85}}});
    dvd::MenuContext context{vmg.get(), vts.get(), NavDomain::Title, {}};
    EXPECT_EQ(dvd::menuAvailability(context), avail({5}));
    context.menuLanguage = lang('d', 'e');
    EXPECT_EQ(dvd::menuAvailability(context), avail({3}));
    context.menuLanguage = lang('f', 'r');
    EXPECT_EQ(dvd::menuAvailability(context), avail({3}));
}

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

TEST(MenuAvailability, DomainFromLibdvdnavAnswers)
{
    EXPECT_EQ(dvd::navDomain(true, false, false, false), NavDomain::FirstPlay);
    EXPECT_EQ(dvd::navDomain(false, true, false, false), NavDomain::VideoManagerMenu);
    EXPECT_EQ(dvd::navDomain(false, false, true, false), NavDomain::TitleSetMenu);
    EXPECT_EQ(dvd::navDomain(false, false, false, true), NavDomain::Title);
    EXPECT_EQ(dvd::navDomain(false, false, false, false), NavDomain::Stop);
}

} // namespace
