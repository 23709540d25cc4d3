// Menu availability as the navigation moves through the basic fixture's domains: all six ids
// at a load, then only changes; the title set the video manager's menu calls; restrictions.

#include "dvd/disc/useroperations.h"
#include "dvd/engine/discinfo.h"
#include "dvd/interactive/menuwatcher.h"
#include "fixtures.h"

#include <gtest/gtest.h>

namespace {

using Reports = std::vector<std::pair<int, bool>>;

engine::NavSnapshot at(engine::NavDomain domain, int titleSet)
{
    engine::NavSnapshot state;
    state.domain = domain;
    state.titleSet = titleSet;
    return state;
}

TEST(MenuWatcher, ReportsEveryIdAtLoadAndThenOnlyChanges)
{
    interactive::MenuWatcher watcher;
    watcher.load(engine::DiscInfo::load(fixtures::fixtureDir("basic")).menus);

    engine::NavSnapshot rootForbidden = at(engine::NavDomain::Title, 1);
    dvd::setProhibited(rootForbidden.restrictions, dvd::menuCallOperation(3));

    struct Step {
        const char *what;
        engine::NavSnapshot state;
        Reports want;
    };
    const Step steps[] = {
        // Before any title set was loaded the video manager's menu reaches only the title menu.
        {"title menu at load", at(engine::NavDomain::VmgMenu, 0),
         {{2, true}, {3, false}, {4, false}, {5, false}, {6, false}, {7, false}}},
        {"same place again", at(engine::NavDomain::VmgMenu, 0), {}},
        // Title set 1 has the root menu, entered for the chapter menu too; no audio menu.
        {"title 1", at(engine::NavDomain::Title, 1), {{3, true}, {7, true}}},
        {"root menu forbidden", rootForbidden, {{3, false}}},
        {"allowed again", at(engine::NavDomain::Title, 1), {{3, true}}},
        // Back in the video manager's menu, ids 3-7 call title set 1's menus.
        {"title menu after title 1", at(engine::NavDomain::VmgMenu, 0), {}},
        {"title 2 (no menus)", at(engine::NavDomain::Title, 2), {{3, false}, {7, false}}},
        {"title menu after title 2", at(engine::NavDomain::VmgMenu, 0), {}},
        {"stopped", at(engine::NavDomain::Stopped, 0), {{2, false}}},
    };
    for (const Step &step : steps)
        EXPECT_EQ(watcher.update(step.state), step.want) << step.what;

    watcher.load(engine::DiscInfo::load(fixtures::fixtureDir("basic")).menus);
    EXPECT_EQ(watcher.update(at(engine::NavDomain::Title, 1)).size(), 6u) << "a new load reports all six";
    EXPECT_EQ(watcher.stopped(), (Reports{{2, false}, {3, false}, {7, false}}));
}

TEST(MenuWatcher, RefusesMenusTheDiscLacksOrForbids)
{
    interactive::MenuWatcher watcher;
    watcher.load(engine::DiscInfo::load(fixtures::fixtureDir("basic")).menus);
    engine::NavSnapshot forbidden = at(engine::NavDomain::Title, 1);
    dvd::setProhibited(forbidden.restrictions, dvd::menuCallOperation(2));
    struct Case {
        engine::NavSnapshot state;
        int menu;
        bool refused;
    };
    const Case cases[] = {
        {at(engine::NavDomain::Title, 1), 3, false}, {at(engine::NavDomain::Title, 1), 5, true},
        {at(engine::NavDomain::Title, 2), 3, true},  {forbidden, 2, true},
        {forbidden, 3, false},                       {at(engine::NavDomain::FirstPlay, 0), 2, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(watcher.refuse(c.state, c.menu).has_value(), c.refused) << "menu " << c.menu << " domain " << int(c.state.domain);

    interactive::MenuWatcher unread;
    unread.load(std::nullopt);
    EXPECT_TRUE(unread.refuse(at(engine::NavDomain::Title, 1), 3));
}

} // namespace
