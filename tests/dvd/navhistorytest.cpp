// The state that goes with a picture: the version its block was read under, while the reader has
// gone on to other places (the history keeps a bounded number of versions).

#include "dvd/engine/navhistory.h"

#include <gtest/gtest.h>

namespace {

using engine::NavDomain;
using engine::NavHistory;
using engine::NavSnapshot;
using engine::NavStamp;

NavSnapshot titleAt(int chapter)
{
    NavSnapshot state;
    state.domain = NavDomain::Title;
    state.title = 1;
    state.chapter = chapter;
    return state;
}

NavSnapshot menu()
{
    NavSnapshot state;
    state.domain = NavDomain::VmgMenu;
    state.hasPci = true;
    state.button = 2;
    return state;
}

struct HistoryRow {
    const char *name;
    int cellsAfter; // cells of the title the reader published after the picture's, each a version
    int chapter;    // what the picture's answer says
};

const HistoryRow kRows[] = {
    {"ItsOwnVersion", 3, 1},
    // 70 versions later the picture's is gone: the oldest kept is the nearest to it, where the
    // newest (the menu) would be ahead of every picture still to come.
    {"AVersionGoneTakesTheOldestKept", 70, 2},
};

class PictureState : public ::testing::TestWithParam<HistoryRow> {};

TEST_P(PictureState, IsTheTitleWhileTheReaderIsInTheMenu)
{
    const HistoryRow &row = GetParam();
    NavHistory history;
    const int version = history.publish(titleAt(1), true, false);
    const std::int64_t stamp = NavStamp{version, 100}.pack();
    for (int cell = 0; cell < row.cellsAfter; ++cell)
        history.publish(titleAt(2), true, false);
    history.publish(menu(), true, false);

    const NavSnapshot answer = history.at(stamp);
    EXPECT_EQ(answer.domain, NavDomain::Title);
    EXPECT_EQ(answer.chapter, row.chapter);
    EXPECT_FALSE(answer.hasPci) << "the menu's buttons are not the title's";
    EXPECT_EQ(history.published().domain, NavDomain::VmgMenu);
}

INSTANTIATE_TEST_SUITE_P(Rows, PictureState, ::testing::ValuesIn(kRows), [](const auto &info) { return std::string(info.param.name); });

} // namespace
