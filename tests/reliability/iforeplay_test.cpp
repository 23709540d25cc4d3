// What the disc reader reads as it opens a disc (tests/fuzz/ifocheck.h: libdvdread's IFO reading,
// our title-time walk, the stream, menu and VOBU tables) on the inputs the IFO fuzzer found, and
// on every fixture and damaged-corpus folder as it is. The sanitizer build catches what the
// normal build would only survive by luck.

#include "tests/fuzz/ifocheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList filesIn(const QString &folder, const QString &pattern)
{
    QStringList found = QDir(folder).entryList({pattern}, QDir::Files | QDir::Readable, QDir::Name);
    for (QString &name : found)
        name = QDir(folder).filePath(name);
    return found;
}

// Every VIDEO_TS folder under `root`.
QStringList videoTsFoldersUnder(const QString &root)
{
    QStringList found;
    QDirIterator it(root, {QStringLiteral("VIDEO_TS")}, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    found.sort();
    return found;
}

std::string replay(const QString &path, const QString &scratch)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "cannot read";
    const QByteArray data = file.readAll();
    return ifocheck::loadAndCheck({reinterpret_cast<const std::uint8_t *>(data.constData()), std::size_t(data.size())}, scratch);
}

const QString Regressions = QStringLiteral(CORDALUNE_SOURCE_DIR "/tests/fuzz/ifo-regressions");

// Inputs that took our own reading down (or broke a rule), mended in our code.
TEST(IfoReplay, FoundInputsKeepTheRules)
{
    QTemporaryDir scratch;
    const QStringList inputs = filesIn(Regressions, QStringLiteral("ours-*"));
    for (const QString &path : inputs)
        EXPECT_EQ(replay(path, scratch.filePath(QFileInfo(path).fileName())), "") << qPrintable(path);
    RecordProperty("inputs", int(inputs.size()));
}

// Inputs that took libdvdread down (a double free, a read outside its buffers), mended by the
// patches the player's own build of it carries (scripts/dvdread). The system's library still has
// these faults: against it, they would crash this test, so it does not run them.
TEST(IfoReplay, LibdvdreadFaultsFoundAreMended)
{
#ifndef CORDALUNE_DVDREAD_OWN
    GTEST_SKIP() << "built against the system's libdvdread, which has these faults (run scripts/build-dvdread)";
#endif
    QTemporaryDir scratch;
    const QStringList inputs = filesIn(Regressions, QStringLiteral("dvdread-*"));
    ASSERT_FALSE(inputs.isEmpty());
    for (const QString &path : inputs)
        EXPECT_EQ(replay(path, scratch.filePath(QFileInfo(path).fileName())), "") << qPrintable(path);
}

TEST(IfoReplay, FixtureAndDamagedFoldersKeepTheRules)
{
    QStringList folders = videoTsFoldersUnder(QStringLiteral(CORDALUNE_FIXTURES_DIR));
    const int fixtures = int(folders.size());
    folders << videoTsFoldersUnder(QStringLiteral(CORDALUNE_DAMAGED_DIR));
    ASSERT_GT(fixtures, 10) << "the fixtures are missing";
    ASSERT_GT(folders.size() - fixtures, 10) << "the damaged corpus is missing";
    for (const QString &folder : folders)
        EXPECT_EQ(ifocheck::checkFolder(folder), "") << qPrintable(folder);
}

// The input made from a fixture folder gives back the folder's own reading: the fuzzer's seeds
// start where real discs are.
TEST(IfoReplay, AFixtureAsAnInputReadsAsTheFolderDoes)
{
    QTemporaryDir scratch;
    const QString basic = QStringLiteral(CORDALUNE_FIXTURES_DIR "/basic/VIDEO_TS");
    const std::string input = ifocheck::inputOf(basic);
    const QString folder = scratch.filePath(QStringLiteral("VIDEO_TS"));
    ASSERT_EQ(ifocheck::loadAndCheck({reinterpret_cast<const std::uint8_t *>(input.data()), input.size()}, folder), "");
    for (const QString name : {QStringLiteral("VIDEO_TS.IFO"), QStringLiteral("VTS_01_0.IFO")}) {
        QFile original(QDir(basic).filePath(name)), written(QDir(folder).filePath(name));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly) && written.open(QIODevice::ReadOnly)) << qPrintable(name);
        EXPECT_EQ(original.readAll(), written.readAll()) << qPrintable(name);
    }
}

} // namespace
