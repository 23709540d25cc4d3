/*
 * Checks how a window title is derived from a file name, how error texts are ended, how exceptions
 * are swallowed or reported, and which window systems allow placing. Three tests walk a table and
 * print the input of a failing row; the guard test reads a recorded dialog log instead.
 */
#include "platform/apptitle.h"
#include "platform/errorreport.h"
#include "platform/guard.h"
#include "platform/windowplacing.h"
#include "tests/support/recordingdialogs.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST(ApplicationTitle, CutAtFirstFullStopAndLowerCasedAfterFirstCharacter)
{
    // "CORDALUNE.BIN.old" is cut at its first stop to "CORDALUNE", then all but the first letter
    // is lowered. A leading stop leaves nothing.
    const std::pair<const char *, const char *> cases[] = {
        {"MyPlayer.exe", "Myplayer"}, {"cordalune", "cordalune"}, {"CORDALUNE.BIN.old", "Cordalune"},
        {"a", "a"}, {".hidden", ""}, {"ÄBC", "Äbc"},
    };
    for (const auto &[file, title] : cases)
        EXPECT_EQ(platform::applicationTitleFor(QString::fromUtf8(file)), QString::fromUtf8(title)) << file;
}

TEST(ErrorReport, FullStopAddedOnlyWhenLastCharacterSortsAfterFullStop)
{
    // The stop is 0x2E: "/" (0x2F) and "2" sort after it and gain one, while "-" (0x2D), "!" and
    // ")" do not.
    const std::pair<const char *, const char *> cases[] = {
        {"No disc loaded", "No disc loaded."}, {"Done.", "Done."}, {"Really!", "Really!"},
        {"code 42", "code 42."}, {"path /", "path /."}, {"", ""}, {"a-", "a-"}, {"(x)", "(x)"},
    };
    for (const auto &[text, shown] : cases)
        EXPECT_EQ(platform::errorReportText(QString::fromUtf8(text)), QString::fromUtf8(shown)) << text;
}

TEST(Guards, SilentGuardSwallowsAndReportingGuardReports)
{
    RecordingDialogs dialogs;
    int after = 0;
    EXPECT_FALSE(platform::guard([&] { throw std::runtime_error("hidden"); ++after; }));
    EXPECT_TRUE(platform::guard([&] { ++after; }));
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(dialogs.log.isEmpty());

    EXPECT_FALSE(platform::reportingGuard([] { throw std::runtime_error("Cannot write x"); }));
    // An int carries no message, so a fixed text is shown.
    EXPECT_FALSE(platform::reportingGuard([] { throw 42; }));
    EXPECT_EQ(dialogs.errors(), (QStringList{QStringLiteral("Cannot write x."), QStringLiteral("Unknown error.")}));
}

TEST(WindowPlacing, OnlyWaylandKeepsWindowsFromBeingPlaced)
{
    const struct {
        const char *name;
        bool places;
    } cases[] = {
        {"xcb", true}, {"offscreen", true}, {"minimal", true}, {"eglfs", true},
        {"wayland", false}, {"wayland-egl", false}, {"wayland-brcm", false}, {"Wayland", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platform::placesWindows(QString::fromLatin1(c.name)), c.places) << c.name;
}
