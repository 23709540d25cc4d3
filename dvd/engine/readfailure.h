#pragma once
// What a failed disc read means to the viewer: libdvdnav's own words ("Error opening vtsN=1,
// domain=3.", "Expected NAV packet but none found.", "Error reading NAV packet.") turned into a
// sentence that names the file and the title set, as the messages for missing files do.

#include <QString>

namespace engine {

// Where the reader was: the video manager's VOB (first play and its menus), a title set's menu
// VOB, or a title set's title VOBs.
enum class VobKind { VideoManager, TitleSetMenu, TitleSetTitles };

struct ReadPlace {
    VobKind kind = VobKind::VideoManager;
    int titleSet = 0;
    int titleParts = 1; // how many VTS_nn_1..9.VOB files the title set has (for its titles)
};

// `libdvdnavText` is dvdnav_err_to_string after the failed read; an open failure names its own
// title set and kind, which then take the place of `place`. `where` is the title and chapter
// being played ("title 1, chapter 2"), empty outside titles.
QString describeReadFailure(const QString &libdvdnavText, ReadPlace place, const QString &where = {});

// Whether libdvdnav's words say that the disc's own navigation ended before anything played (its
// first commands stop the disc, or break a rule the player's libdvdnav stops them at): no read
// failed, so there is nothing to read again or skip.
bool navigationEndedAtStart(const QString &libdvdnavText);

} // namespace engine
