// libdvdnav's words for a failed read, as the viewer is told them: the file and title set named.

#include "dvd/engine/readfailure.h"

#include <gtest/gtest.h>

using engine::ReadPlace;
using engine::VobKind;

namespace {

struct FailureRow {
    const char *libdvdnav;
    ReadPlace place;
    const char *where;
    const char *says;
};

TEST(ReadFailure, NamesTheFileAndTheTitleSet)
{
    const FailureRow rows[] = {
        // An open failure says where itself: title VOBs (3) or menu VOBs (2) of a title set.
        {"Error opening vtsN=1, domain=3.", {VobKind::VideoManager, 0, 1}, "",
         "Cannot read the disc: VTS_01_1.VOB, the video of title set 1, is missing or cannot be opened"},
        {"Error opening vtsN=12, domain=2.", {VobKind::TitleSetTitles, 3, 2}, "",
         "Cannot read the disc: VTS_12_0.VOB, the menus of title set 12, is missing or cannot be opened"},
        {"Error opening vtsN=0, domain=2.", {VobKind::TitleSetTitles, 1, 1}, "",
         "Cannot read the disc: VIDEO_TS.VOB, the disc's first menus, is missing or cannot be opened"},
        {"Error opening vtsN=2, domain=3.", {VobKind::TitleSetTitles, 2, 3}, "",
         "Cannot read the disc: VTS_02_1.VOB to VTS_02_3.VOB, the video of title set 2, is missing or cannot be opened"},
        // No title set loaded yet (its information file damaged): libdvdnav says -1, and the
        // place the reader has is no title set's either.
        {"Error opening vtsN=-1, domain=3.", {VobKind::TitleSetTitles, -1, 1}, "",
         "Cannot read the disc: the information file of the title set being opened is damaged or missing, so its video "
         "cannot be opened"},
        {"Error opening vtsN=-1, domain=2.", {VobKind::VideoManager, 0, 1}, "title 1, chapter 1",
         "Cannot read the disc: the information file of the title set being opened is damaged or missing, so its video "
         "cannot be opened"},
        // A read failing in a title set's domain before libdvdnav has announced the set.
        {"Encrypted or faulty DVD", {VobKind::TitleSetTitles, 0, 1}, "",
         "Cannot read the disc: the video of a title set cannot be read (Encrypted or faulty DVD)"},
        {"Error reading NAV packet.", {VobKind::TitleSetMenu, 0, 1}, "",
         "Cannot read the disc: the menu VOB of a title set is cut short, empty or unreadable there"},
        {"Expected NAV packet but none found.", {VobKind::TitleSetTitles, 1, 1}, "",
         "Cannot read the disc: VTS_01_1.VOB, the video of title set 1, is damaged (a navigation pack is missing where the "
         "disc's tables place one)"},
        {"Error reading NAV packet.", {VobKind::TitleSetMenu, 4, 1}, "",
         "Cannot read the disc: VTS_04_0.VOB, the menus of title set 4, is cut short, empty or unreadable there"},
        {"Error reading from DVD.", {VobKind::VideoManager, 0, 1}, "",
         "Cannot read the disc: VIDEO_TS.VOB, the disc's first menus, is cut short, empty or unreadable there"},
        // In a title, where playback stopped comes first.
        {"Error reading NAV packet.", {VobKind::TitleSetTitles, 1, 1}, "title 1, chapter 2",
         "The disc cannot be read beyond this point (title 1, chapter 2): VTS_01_1.VOB, the video of title set 1, is cut "
         "short, empty or unreadable there, or the disc is scratched or dirty"},
        // The player's libdvdnav says when the disc's first commands end it (Exit) or break a rule:
        // no read failed, wherever the reader stood, so no file is named and no damage claimed.
        {"The disc's first commands end its playback.", {VobKind::VideoManager, 0, 1}, "",
         "The disc ended its own playback before anything played: its first commands stop it"},
        {"The disc's first commands end its playback.", {VobKind::TitleSetTitles, 2, 1}, "title 1, chapter 1",
         "The disc ended its own playback before anything played: its first commands stop it"},
        {"The disc's navigation broke a rule before anything played.", {VobKind::TitleSetMenu, 1, 1}, "",
         "The disc's navigation is faulty: its commands break the DVD rules before anything plays, so playback stopped"},
        // Anything else keeps libdvdnav's words, after the file's name.
        {"Something new.", {VobKind::TitleSetTitles, 1, 1}, "",
         "Cannot read the disc: VTS_01_1.VOB, the video of title set 1, cannot be read (Something new)"},
        {"", {VobKind::TitleSetTitles, 1, 1}, "", "Cannot read the disc: VTS_01_1.VOB, the video of title set 1, cannot be read"},
    };
    for (const FailureRow &row : rows)
        EXPECT_EQ(engine::describeReadFailure(QString::fromUtf8(row.libdvdnav), row.place, QString::fromUtf8(row.where)).toStdString(), row.says) << row.libdvdnav;
}

TEST(ReadFailure, OnlyTheNavigationsOwnEndAtStartIsNoReadFailure)
{
    const struct {
        const char *libdvdnav;
        bool ended;
    } rows[] = {
        {"The disc's first commands end its playback.", true},
        {"The disc's navigation broke a rule before anything played.", true},
        {"Encrypted or faulty DVD", false},
        {"Error reading NAV packet.", false},
        {"Error opening vtsN=1, domain=3.", false},
        {"", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(engine::navigationEndedAtStart(QString::fromUtf8(row.libdvdnav)), row.ended) << row.libdvdnav;
}

} // namespace
