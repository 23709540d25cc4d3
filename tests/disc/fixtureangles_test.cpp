// The multi-angle folder (tests/fixtures/angles): libdvdnav sees two angles and follows an
// angle change, made with our SetSTN command or dvdnav_angle_change, at the next VOBU boundary.

#include "angles.h"
#include "discfiles.h"

#include "dvd/disc/streamcommand.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace angles = fixtures::angles;

// The VOB id (= angle here) of each title VOBU libdvdnav plays until the title ends.
std::vector<int> vobIdsUntilStop(dvdnav_t *nav, std::vector<int> seen = {})
{
    disctest::runUntil(nav, [&](int event, const std::uint8_t *, int) {
        if (event == DVDNAV_NAV_PACKET && dvdnav_is_domain_vts(nav))
            seen.push_back(dvdnav_get_current_nav_dsi(nav)->dsi_gi.vobu_vob_idn);
        return false;
    });
    return seen;
}

// Plays up to and including the title's n-th NAV packet; returns the VOB ids so far.
std::vector<int> playNavPackets(dvdnav_t *nav, int n)
{
    std::vector<int> seen;
    disctest::runUntil(nav, [&](int event, const std::uint8_t *, int) {
        if (event != DVDNAV_NAV_PACKET || !dvdnav_is_domain_vts(nav))
            return false;
        seen.push_back(dvdnav_get_current_nav_dsi(nav)->dsi_gi.vobu_vob_idn);
        return int(seen.size()) == n;
    });
    return seen;
}

std::pair<int, int> angleInfo(dvdnav_t *nav)
{
    int current = 0, count = 0;
    EXPECT_EQ(dvdnav_get_angle_info(nav, &current, &count), DVDNAV_STATUS_OK);
    return {current, count};
}

TEST(FixtureAngles, TitleReportsTwoAnglesAndPlaysTheFirst)
{
    disctest::DvdnavPtr nav = disctest::openNav(angles::dir());
    ASSERT_EQ(playNavPackets(nav.get(), 1), std::vector<int>{1});
    EXPECT_EQ(angleInfo(nav.get()), std::make_pair(1, angles::kAngleCount));
    const user_ops_t ops = dvdnav_get_restrictions(nav.get());
    EXPECT_FALSE(dvd::refuseAngleChange(2, angles::kAngleCount, ops));
    EXPECT_TRUE(dvd::refuseAngleChange(3, angles::kAngleCount, ops));
    EXPECT_EQ(vobIdsUntilStop(nav.get(), {1}), std::vector<int>(angles::kVobusPerAngle, 1));
}

TEST(FixtureAngles, ChangeMidCellFollowsAtTheNextVobuBoundary)
{
    struct Case {
        const char *how;
        bool setStn;
    };
    for (const Case c : {Case{"SetSTN", true}, Case{"dvdnav_angle_change", false}}) {
        SCOPED_TRACE(c.how);
        disctest::DvdnavPtr nav = disctest::openNav(angles::dir());
        std::vector<int> seen = playNavPackets(nav.get(), 2);
        ASSERT_EQ(seen, (std::vector<int>{1, 1}));
        if (c.setStn) {
            vm_cmd_t cmd = dvd::setStreamsCommand(std::nullopt, std::nullopt, 2);
            ASSERT_EQ(dvdnav_button_activate_cmd(nav.get(), 1, &cmd), DVDNAV_STATUS_OK);
        } else {
            ASSERT_EQ(dvdnav_angle_change(nav.get(), 2), DVDNAV_STATUS_OK);
        }
        EXPECT_EQ(angleInfo(nav.get()), std::make_pair(2, angles::kAngleCount));
        seen = vobIdsUntilStop(nav.get(), seen);
        // The VOBU after the current one was chosen when its NAV packet was read; from the one
        // after that on, angle 2's cell plays, and the title keeps its length.
        ASSERT_EQ(int(seen.size()), angles::kVobusPerAngle);
        EXPECT_EQ(seen, (std::vector<int>{1, 1, 1, 2, 2}));
    }
}

TEST(FixtureAngles, AngleChosenBeforeTheCellPlaysItFromTheStart)
{
    disctest::DvdnavPtr nav = disctest::openNav(angles::dir());
    ASSERT_EQ(playNavPackets(nav.get(), 1), std::vector<int>{1});
    vm_cmd_t cmd = dvd::setStreamsCommand(std::nullopt, std::nullopt, 2);
    ASSERT_EQ(dvdnav_button_activate_cmd(nav.get(), 1, &cmd), DVDNAV_STATUS_OK);
    ASSERT_EQ(dvdnav_part_play(nav.get(), angles::kTitle, 1), DVDNAV_STATUS_OK);
    EXPECT_EQ(vobIdsUntilStop(nav.get()), std::vector<int>(angles::kVobusPerAngle, 2));
}

TEST(FixtureAngles, SingleAngleTitleRefusesAngleTwo)
{
    disctest::DvdnavPtr nav = disctest::openNav(fixtures::fixtureDir("plain"));
    ASSERT_FALSE(playNavPackets(nav.get(), 1).empty());
    const auto [current, count] = angleInfo(nav.get());
    EXPECT_EQ(current, 1);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(dvd::refuseAngleChange(2, count, dvdnav_get_restrictions(nav.get())));
    EXPECT_NE(dvdnav_angle_change(nav.get(), 2), DVDNAV_STATUS_OK);
}

} // namespace
