// The line for a disc reader that ended without saying why (dvd/engine/discdamage.h): which IFO it
// names, from the IFO the reader was opening, the files' own evidence, and where playback was.
// The rows build the folder states a crash leaves behind, without a crash.

#include "dvd/engine/discdamage.h"

#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using engine::NavDomain;

// Changes `name` and its backup alike: no evidence left in the files.
void changeBoth(const QString &folder, const QString &name, const std::function<void(QByteArray &)> &change)
{
    for (QString file : {name, QString(name).replace(QLatin1String(".IFO"), QLatin1String(".BUP"))}) {
        QFile f(QDir(folder).filePath(file));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        change(bytes);
        f.resize(0);
        f.seek(0);
        f.write(bytes);
    }
}

std::string damaged(const char *file)
{
    return std::string("The disc's navigation data is damaged (") + file + "); playback stopped";
}

TEST(ReaderFailureLine, NamesTheIfoTheEvidencePointsAt)
{
    const auto flipVts = [](const QString &folder) {
        changeBoth(folder, QStringLiteral("VTS_01_0.IFO"), [](QByteArray &b) { b[0x200] = char(~b[0x200]); });
    };
    const auto cutVts = [](const QString &folder) {
        QFile(QDir(folder).filePath(QStringLiteral("VTS_01_0.IFO"))).resize(3 * 2048);
    };
    const auto nothing = [](const QString &) {};
    const std::string vmg = damaged("VIDEO_TS.IFO"), vts = damaged("VTS_01_0.IFO");
    const struct {
        const char *name;
        std::function<void(const QString &)> damage;
        bool opened;
        NavDomain domain;
        int titleSet;
        int ifoBeingRead;
        std::string says;
    } rows[] = {
        // The reader died opening the title set's IFO, whose backup is the same copy: only the
        // reader's word names it.
        {"reading-the-title-set", flipVts, false, NavDomain::Starting, 0, 1, vts},
        {"reading-the-video-manager", flipVts, false, NavDomain::Starting, 0, 0, vmg},
        // Without that word, and no file showing damage: the video manager, as before.
        {"no-word-no-evidence", flipVts, false, NavDomain::Starting, 0, -1, vmg},
        // The files' own evidence: the title set's IFO shorter than its header says.
        {"cut-title-set-ifo", cutVts, false, NavDomain::Starting, 0, -1, vts},
        {"cut-title-set-ifo-in-its-title", cutVts, true, NavDomain::Title, 1, -1, vts},
        // Died in title set 1 after the disc opened: that set's IFO.
        {"in-the-title", nothing, true, NavDomain::Title, 1, -1, vts},
        {"in-the-title-set-menu", nothing, true, NavDomain::VtsMenu, 1, -1, vts},
        // A title set libdvdnav never loaded (it reports -1) names none of its own.
        {"title-set-unknown", nothing, true, NavDomain::Title, -1, -1, vmg},
        {"in-the-first-menus", nothing, true, NavDomain::VmgMenu, 0, -1, vmg},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir temporary;
        const QString folder = fixtures::copyFixture("basic", temporary.path());
        ASSERT_FALSE(folder.isEmpty());
        row.damage(folder);
        engine::NavSnapshot last;
        last.domain = row.domain;
        last.titleSet = row.titleSet;
        EXPECT_EQ(engine::readerFailureMessage(folder, row.opened, last, row.ifoBeingRead).toStdString(), row.says);
    }
}

TEST(ReaderFailureLine, ADiscGoneIsSaidSoOnceOpened)
{
    QTemporaryDir temporary;
    const QString folder = fixtures::copyFixture("basic", temporary.path());
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath(QStringLiteral("VIDEO_TS.IFO"))));
    engine::NavSnapshot last;
    last.domain = NavDomain::Title;
    last.titleSet = 1;
    EXPECT_EQ(engine::readerFailureMessage(folder, true, last, -1), engine::vanishedMessage());
    // Before it opened, a missing VIDEO_TS.IFO is the folder's report, not a vanished disc's.
    EXPECT_NE(engine::readerFailureMessage(folder, false, last, -1), engine::vanishedMessage());
}

} // namespace
