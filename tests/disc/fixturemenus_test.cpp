// Menu availability, user operations and buttons against the authored fixtures, checked
// against what libdvdnav itself does on the same folders.

#include "discfiles.h"
#include "fixtures.h"

#include "dvd/disc/buttons.h"
#include "dvd/disc/menuavailability.h"
#include "dvd/disc/useroperations.h"
#include "dvd/disc/videogeometry.h"
#include "dvd/engine/discinfo.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using dvd::DiscDomain;

std::set<int> prohibitedSet(const user_ops_t &ops)
{
    std::set<int> s;
    for (int op = 0; op < dvd::kUserOperationCount; ++op)
        if (dvd::prohibited(ops, op))
            s.insert(op);
    return s;
}

std::set<int> bitsOf(std::uint32_t word)
{
    std::set<int> s;
    for (int op = 0; op < 32; ++op)
        if (word & (1u << op))
            s.insert(op);
    return s;
}

bool isNavIn(dvdnav_t *nav, int event, bool (*inDomain)(dvdnav_t *))
{
    return event == DVDNAV_NAV_PACKET && inDomain(nav);
}

bool inVmgm(dvdnav_t *nav) { return dvdnav_is_domain_vmgm(nav); }
bool inVtsm(dvdnav_t *nav) { return dvdnav_is_domain_vtsm(nav); }
bool inTitle(dvdnav_t *nav) { return dvdnav_is_domain_vts(nav); }

// How a state of the basic disc is reached, and what the engine would put in its MenuContext.
struct Route {
    const char *name;
    int playTitle;      // 0: stay in first play's VMGM menu
    int thenMenu;       // 0: none; else dvdnav_menu_call with this id after the title started
    DiscDomain domain;
    int titleSetOfMenus; // the title set whose menus 3..7 apply (0: none loaded)
};

const Route kRoutes[] = {
    {"first VMGM menu", 0, 0, DiscDomain::VideoManagerMenu, 0},
    {"title 1", 1, 0, DiscDomain::Title, 1},
    {"title 2", 2, 0, DiscDomain::Title, 2},
    {"VTS 1 root menu", 1, DVD_MENU_Root, DiscDomain::TitleSetMenu, 1},
    {"VMGM after VTS 1", 1, DVD_MENU_Title, DiscDomain::VideoManagerMenu, 1},
    {"VMGM after VTS 2", 2, DVD_MENU_Title, DiscDomain::VideoManagerMenu, 2},
};

bool (*domainCheck(DiscDomain d))(dvdnav_t *)
{
    return d == DiscDomain::Title ? inTitle : d == DiscDomain::TitleSetMenu ? inVtsm : inVmgm;
}

// Drives a fresh VM along the route; returns the last title set libdvdnav reported loading
// through its VTS change events (what the engine tracks), or -1 when the route failed.
int follow(dvdnav_t *nav, const Route &r)
{
    int lastTitleSet = 0;
    auto watch = [&](int event, const std::uint8_t *block) {
        if (event == DVDNAV_VTS_CHANGE) {
            const auto *change = reinterpret_cast<const dvdnav_vts_change_event_t *>(block);
            if (change->new_vtsN > 0)
                lastTitleSet = change->new_vtsN;
        }
    };
    if (!disctest::runUntil(nav, [&](int e, const std::uint8_t *b, int) { watch(e, b); return isNavIn(nav, e, inVmgm); }))
        return -1;
    if (r.playTitle == 0)
        return lastTitleSet;
    if (dvdnav_title_play(nav, r.playTitle) != DVDNAV_STATUS_OK)
        return -1;
    if (!disctest::runUntil(nav, [&](int e, const std::uint8_t *b, int) { watch(e, b); return isNavIn(nav, e, inTitle); }))
        return -1;
    if (r.thenMenu == 0)
        return lastTitleSet;
    if (dvdnav_menu_call(nav, DVDMenuID_t(r.thenMenu)) != DVDNAV_STATUS_OK)
        return -1;
    auto check = domainCheck(r.domain);
    if (!disctest::runUntil(nav, [&](int e, const std::uint8_t *b, int) { watch(e, b); return isNavIn(nav, e, check); }))
        return -1;
    return lastTitleSet;
}

TEST(FixtureMenus, MenuExistsAgreesWithLibdvdnavMenuCalls)
{
    const QString dir = fixtures::fixtureDir("basic");
    const dvd::DiscMenus menus = engine::DiscInfo::load(dir).menus;
    int reached = 0, refused = 0;
    for (const Route &r : kRoutes) {
        for (int id = dvd::kFirstMenuId; id <= dvd::kLastMenuId; ++id) {
            disctest::DvdnavPtr nav = disctest::openNav(dir);
            const int titleSet = follow(nav.get(), r);
            ASSERT_EQ(titleSet, r.titleSetOfMenus) << r.name;
            const user_ops_t ops = dvdnav_get_restrictions(nav.get());
            const dvd::MenuContext context{&menus, titleSet, r.domain, ops};
            const bool libdvdnavReaches = dvdnav_menu_call(nav.get(), DVDMenuID_t(id)) == DVDNAV_STATUS_OK;
            EXPECT_EQ(dvd::menuExists(context, id), libdvdnavReaches) << r.name << ", menu " << id;
            ++(libdvdnavReaches ? reached : refused);
        }
    }
    EXPECT_GT(reached, 0);
    EXPECT_GT(refused, 0);
}

// dvdauthor gives a title set's root menu a second entry as chapter menu (entry id 0x87, the
// language unit's "exists" byte 0x88), so VTS 1 of basic has menus 3 and 7; libdvdnav reaches
// both (see the agreement test above).
TEST(FixtureMenus, BasicReportsTitleRootAndChapterMenus)
{
    const dvd::DiscMenus menus = engine::DiscInfo::load(fixtures::fixtureDir("basic")).menus;
    ASSERT_EQ(menus.titleSets.size(), 2u);
    const dvd::DiscMenus *disc = &menus;
    using A = std::array<bool, dvd::kMenuIdCount>;
    // ids 2..7: title, root, subpicture, audio, angle, chapter.
    const A titleAndRoot{true, true, false, false, false, true};
    const A titleOnly{true, false, false, false, false, false};
    const A none{};
    EXPECT_EQ(dvd::menuAvailability({disc, 1, DiscDomain::Title, {}}), titleAndRoot);
    EXPECT_EQ(dvd::menuAvailability({disc, 2, DiscDomain::Title, {}}), titleOnly);
    EXPECT_EQ(dvd::menuAvailability({disc, 0, DiscDomain::VideoManagerMenu, {}}), titleOnly);
    EXPECT_EQ(dvd::menuAvailability({disc, 1, DiscDomain::FirstPlay, {}}), none);

    // The engine's sequence at load: first play, then the VMGM menu, then title 1.
    dvd::MenuAvailabilityTracker tracker;
    using Changes = std::vector<std::pair<int, bool>>;
    EXPECT_EQ(tracker.update(dvd::menuAvailability({disc, 0, DiscDomain::FirstPlay, {}})),
              (Changes{{2, false}, {3, false}, {4, false}, {5, false}, {6, false}, {7, false}}));
    EXPECT_EQ(tracker.update(dvd::menuAvailability({disc, 0, DiscDomain::VideoManagerMenu, {}})),
              (Changes{{2, true}}));
    EXPECT_EQ(tracker.update(dvd::menuAvailability({disc, 1, DiscDomain::Title, {}})),
              (Changes{{3, true}, {7, true}}));
    EXPECT_EQ(tracker.update(dvd::menuAvailability({disc, 2, DiscDomain::Title, {}})),
              (Changes{{3, false}, {7, false}}));
}

TEST(FixtureUserOperations, ProhibitedFixtureInPgcNavAndLibdvdnav)
{
    const QString dir = fixtures::fixtureDir("prohibited");
    const std::set<int> expected = bitsOf(fixtures::prohibited::kOps);
    ASSERT_EQ(expected, (std::set<int>{5, 20}));

    const disctest::DiscIfos ifos = disctest::openIfos(dir);
    const ifo_handle_t *vts = ifos.titleSet(1);
    ASSERT_TRUE(vts && vts->vts_pgcit && vts->vts_pgcit->nr_of_pgci_srp >= 1);
    EXPECT_EQ(prohibitedSet(vts->vts_pgcit->pgci_srp[0].pgc->prohibited_ops), expected);

    const disctest::VobContents vob = disctest::scanVob(dir + "/VTS_01_1.VOB");
    ASSERT_FALSE(vob.pcis.empty());
    for (const pci_t &pci : vob.pcis)
        EXPECT_EQ(prohibitedSet(pci.pci_gi.vobu_uop_ctl), expected);

    disctest::DvdnavPtr nav = disctest::openNav(dir);
    ASSERT_TRUE(disctest::runUntil(nav.get(), [&](int e, const std::uint8_t *, int) { return isNavIn(nav.get(), e, inTitle); }));
    const user_ops_t ops = dvdnav_get_restrictions(nav.get());
    EXPECT_EQ(prohibitedSet(ops), expected);
    EXPECT_TRUE(dvd::prohibited(ops, dvd::UserOperation::TimeOrChapterSearch));
    EXPECT_FALSE(dvd::prohibited(ops, dvd::UserOperation::TitlePlay));
}

TEST(FixtureUserOperations, UnpatchedTitleProhibitsNeitherFiveNorTwenty)
{
    disctest::DvdnavPtr nav = disctest::openNav(fixtures::fixtureDir("plain"));
    ASSERT_TRUE(disctest::runUntil(nav.get(), [&](int e, const std::uint8_t *, int) { return isNavIn(nav.get(), e, inTitle); }));
    const user_ops_t ops = dvdnav_get_restrictions(nav.get());
    EXPECT_FALSE(dvd::prohibited(ops, 5));
    EXPECT_FALSE(dvd::prohibited(ops, 20));
}

QRect inclusive(const fixtures::Rect &r) { return QRect(QPoint(r.x0, r.y0), QPoint(r.x1, r.y1)); }

TEST(FixtureButtons, VmgmMenuButtonsFromItsNavPacks)
{
    const disctest::VobContents vob = disctest::scanVob(fixtures::fixtureDir("basic") + "/VIDEO_TS.VOB");
    const pci_t *menu = vob.firstMenuPci();
    ASSERT_TRUE(menu);
    const dvd::ButtonTable table(*menu);
    const auto &expected = fixtures::basic::titleMenuButtons;
    ASSERT_EQ(table.count(), int(expected.size()));
    for (const fixtures::Button &b : expected) {
        const dvd::MenuButton *got = table.button(b.number);
        ASSERT_TRUE(got);
        // spumux may round a rectangle's corners to even lines; within two pixels.
        const QRect want = inclusive(b.rect);
        EXPECT_LE(std::abs(got->rect.left() - want.left()), 2) << b.number;
        EXPECT_LE(std::abs(got->rect.top() - want.top()), 2) << b.number;
        EXPECT_LE(std::abs(got->rect.right() - want.right()), 2) << b.number;
        EXPECT_LE(std::abs(got->rect.bottom() - want.bottom()), 2) << b.number;
        EXPECT_EQ(table.buttonAt(want.center()), b.number);
        EXPECT_EQ(table.neighbour(b.number, dvd::ArrowKey::Left), b.left);
        EXPECT_EQ(table.neighbour(b.number, dvd::ArrowKey::Right), b.right);
        EXPECT_EQ(table.neighbour(b.number, dvd::ArrowKey::Up), b.up);
        EXPECT_EQ(table.neighbour(b.number, dvd::ArrowKey::Down), b.down);
        EXPECT_NE(table.highlightWord(b.number, false), 0u);
    }
    EXPECT_EQ(table.buttonAt(QPoint(360, 100)), 0);
}

// The event decisions carried out with libdvdnav on the VMGM title menu, as the engine will.
TEST(FixtureButtons, ArrowAndClickDriveTheRealMenu)
{
    const QString dir = fixtures::fixtureDir("basic");
    disctest::DvdnavPtr nav = disctest::openNav(dir);
    ASSERT_TRUE(disctest::runUntil(nav.get(), [&](int e, const std::uint8_t *, int) {
        return e == DVDNAV_NAV_PACKET && inVmgm(nav.get()) && (dvdnav_get_current_nav_pci(nav.get())->hli.hl_gi.hli_ss & 3);
    }));
    pci_t pci = *dvdnav_get_current_nav_pci(nav.get()); // the copy the engine keeps
    const dvd::ButtonTable table(pci);
    const user_ops_t ops = dvdnav_get_restrictions(nav.get());
    int32_t current = 0;
    ASSERT_EQ(dvdnav_get_current_highlight(nav.get(), &current), DVDNAV_STATUS_OK);
    ASSERT_EQ(current, 1);

    const dvd::ButtonAction right = dvd::arrowAction(table, current, dvd::ArrowKey::Right, ops);
    ASSERT_EQ(right, (dvd::ButtonAction{dvd::ButtonAction::Kind::Select, 2}));
    ASSERT_EQ(dvdnav_button_select(nav.get(), &pci, right.button), DVDNAV_STATUS_OK);
    ASSERT_EQ(dvdnav_get_current_highlight(nav.get(), &current), DVDNAV_STATUS_OK);
    EXPECT_EQ(current, 2);

    // A click in the middle of button 2 as seen in a 640 x 480 widget showing the full picture.
    const auto &b2 = fixtures::basic::titleMenuButtons[1];
    const QRectF display(0, 0, 640, 480);
    const QPointF widgetPoint((b2.rect.x0 + b2.rect.x1) / 2.0 * 640 / 720, (b2.rect.y0 + b2.rect.y1) / 2.0 * 480 / 576);
    const auto video = dvd::widgetToVideo(widgetPoint, display, QSize(720, 576));
    const dvd::ButtonAction click = dvd::clickAction(table, video, ops);
    ASSERT_EQ(click, (dvd::ButtonAction{dvd::ButtonAction::Kind::Activate, 2}));
    ASSERT_EQ(dvdnav_button_select_and_activate(nav.get(), &pci, click.button), DVDNAV_STATUS_OK);
    ASSERT_TRUE(disctest::runUntil(nav.get(), [&](int e, const std::uint8_t *, int) { return isNavIn(nav.get(), e, inTitle); }));
    int32_t title = 0, part = 0;
    ASSERT_EQ(dvdnav_current_title_info(nav.get(), &title, &part), DVDNAV_STATUS_OK);
    EXPECT_EQ(title, b2.targetTitle);
}

// The engine's loop in miniature: after every NAV packet, the context from libdvdnav's answers
// and the VTS change events, and the OnShowMenu reports the tracker asks for.
TEST(FixtureMenus, OnShowMenuSequenceThroughTheBasicDisc)
{
    const QString dir = fixtures::fixtureDir("basic");
    const dvd::DiscMenus menus = engine::DiscInfo::load(dir).menus;
    disctest::DvdnavPtr owned = disctest::openNav(dir);
    dvdnav_t *nav = owned.get();
    dvd::MenuAvailabilityTracker tracker;
    int currentTitleSet = 0, lastTitleSet = 0;
    using Changes = std::vector<std::pair<int, bool>>;
    Changes reported;

    // Runs to the next NAV packet in the wanted domain, reporting along the way.
    auto runTo = [&](bool (*inDomain)(dvdnav_t *)) {
        return disctest::runUntil(nav, [&](int event, const std::uint8_t *block, int) {
            if (event == DVDNAV_VTS_CHANGE) {
                currentTitleSet = reinterpret_cast<const dvdnav_vts_change_event_t *>(block)->new_vtsN;
                if (currentTitleSet > 0)
                    lastTitleSet = currentTitleSet;
            }
            if (event != DVDNAV_NAV_PACKET)
                return false;
            const DiscDomain domain = dvd::discDomain(dvdnav_is_domain_fp(nav), dvdnav_is_domain_vmgm(nav),
                                                      dvdnav_is_domain_vtsm(nav), dvdnav_is_domain_vts(nav));
            const dvd::MenuContext context{&menus, domain == DiscDomain::VideoManagerMenu ? lastTitleSet : currentTitleSet,
                                           domain, dvdnav_get_restrictions(nav)};
            for (const auto &change : tracker.update(dvd::menuAvailability(context)))
                reported.push_back(change);
            return inDomain(nav);
        });
    };
    auto activate = [&](int button) {
        pci_t pci = *dvdnav_get_current_nav_pci(nav);
        return dvdnav_button_select_and_activate(nav, &pci, button) == DVDNAV_STATUS_OK;
    };

    ASSERT_TRUE(runTo(inVmgm));
    EXPECT_EQ(reported, (Changes{{2, true}, {3, false}, {4, false}, {5, false}, {6, false}, {7, false}}));
    reported.clear();

    ASSERT_TRUE(activate(1)); // -> title 1 in VTS 1: its root (and chapter) menu appear
    ASSERT_TRUE(runTo(inTitle));
    EXPECT_EQ(reported, (Changes{{3, true}, {7, true}}));
    reported.clear();

    ASSERT_EQ(dvdnav_menu_call(nav, DVD_MENU_Title), DVDNAV_STATUS_OK); // back in the VMGM: VTS 1 stays loaded
    ASSERT_TRUE(runTo(inVmgm));
    EXPECT_EQ(reported, Changes{});

    ASSERT_TRUE(activate(2)); // -> title 2 in VTS 2, which has no menus
    ASSERT_TRUE(runTo(inTitle));
    EXPECT_EQ(reported, (Changes{{3, false}, {7, false}}));
}

} // namespace
