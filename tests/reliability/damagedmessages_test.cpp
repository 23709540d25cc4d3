// What the video area says when a damaged disc cannot be read: human words that name the file
// and the title set, not libdvdnav's own ("Error reading NAV packet."). One row per damage that
// stops playback with a read failure (make_damaged.py's manifest says what each got).

#include "playerprobe.h"
#include "watchdog.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct MessageRow {
    const char *damage;
    QStringList says; // every one of these, in the message
};

TEST(DamagedDiscMessages, NameTheFileAndTheTitleSet)
{
    const MessageRow rows[] = {
        {"vob-empty", {"VTS_01_1.VOB", "title set 1", "cut short, empty or unreadable"}},
        {"vob-cut-in-first-sector", {"VTS_01_1.VOB", "title set 1"}},
        {"vob-is-directory", {"VTS_01_1.VOB", "title set 1"}},
        {"menu-vob-empty", {"VIDEO_TS.VOB", "the disc's first menus"}},
    };
    for (const MessageRow &row : rows) {
        SCOPED_TRACE(row.damage);
        reliability::Watchdog watchdog(row.damage, reliability::hangLimit(60s));
        reliability::Player player;
        QString error;
        const reliability::Outcome outcome =
            player.play(QStringLiteral(CORDALUNE_DAMAGED_DIR "/%1/VIDEO_TS").arg(QLatin1String(row.damage)), 20s, &error);
        ASSERT_EQ(outcome, reliability::Outcome::Failed) << reliability::toString(outcome);
        for (const QString &words : row.says)
            EXPECT_TRUE(error.contains(words)) << "\"" << error.toStdString() << "\" lacks \"" << words.toStdString() << "\"";
        for (const char *libdvdnav : {"NAV packet", "vtsN=", "domain="})
            EXPECT_FALSE(error.contains(QLatin1String(libdvdnav))) << error.toStdString();
    }
}

} // namespace
