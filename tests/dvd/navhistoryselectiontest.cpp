// The published navigation state with what the UI asked for and the reader has not run yet shown
// over it: a button selection counts as soon as it is asked, until the reader's publication
// says it has run (and shows what came of it), in the order asked.

#include "dvd/engine/navhistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::NavHistory;
using engine::NavPublication;
using engine::NavSnapshot;

NavSnapshot menuWithButton(int button)
{
    NavSnapshot state;
    state.domain = engine::NavDomain::VmgMenu;
    state.hasPci = true;
    state.button = button;
    return state;
}

TEST(NavHistorySelections, ShowOverThePublishedStateUntilTheyHaveRun)
{
    // Each step: selections asked, then the reader's publication (its button and how many
    // selections it has run in all), then the button the UI sees.
    struct Step {
        std::vector<int> asked;
        int readerButton; // 0: no publication in this step
        int selectionsRun;
        int seen;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"nothing asked", {{{}, 1, 0, 1}}},
        {"asked, not run", {{{2}, 1, 0, 2}}},
        {"asked and run", {{{2}, 0, 0, 2}, {{}, 2, 1, 2}}},
        {"asked, refused by the reader", {{{5}, 0, 0, 5}, {{}, 1, 1, 1}}},
        {"two arrows, one run", {{{2, 3}, 0, 0, 3}, {{}, 2, 1, 3}, {{}, 3, 2, 3}}},
        {"a publication from before the selection", {{{2}, 1, 0, 2}, {{}, 1, 0, 2}}},
        {"the disc moves the highlight after the selection ran", {{{2}, 2, 1, 2}, {{}, 3, 1, 3}}},
    };
    for (const Case &c : cases) {
        NavHistory history;
        int version = 1;
        history.record({menuWithButton(1), version, false, 0, 0});
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step &step = c.steps[i];
            for (int button : step.asked)
                history.selectionAsked(button);
            if (step.readerButton > 0) {
                const NavPublication publication{menuWithButton(step.readerButton), version, false, 0,
                                                 std::uint64_t(step.selectionsRun)};
                history.record(publication);
                while (history.selectionsRun() < publication.selectionsRun)
                    history.selectionRan();
            }
            EXPECT_EQ(history.published().button, step.seen) << c.name << ", step " << i + 1;
            // A picture of the same place takes the same button.
            EXPECT_EQ(history.at(engine::NavStamp{version, 0}.pack()).button, step.seen) << c.name << ", step " << i + 1;
        }
    }
}

TEST(NavHistorySelections, OneThatCouldNotBeSentIsWithdrawn)
{
    NavHistory history;
    history.record({menuWithButton(1), 1, false, 0, 0});
    history.selectionAsked(2);
    history.withdrawLastSelection();
    EXPECT_EQ(history.published().button, 1);
    EXPECT_EQ(history.selectionsRun(), 0u);
}

} // namespace
