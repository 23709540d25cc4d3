// A NAV pack as the player meets it (tests/fuzz/navpackcheck.h: libdvdread's PCI/DSI reading, the
// reader process's VOBU length, the menu's button table) on the hostile packs kept in
// tests/fuzz/navpack-regressions and on every NAV pack of the fixtures and the damaged corpus.

#include "tests/fuzz/navpackcheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <vector>

namespace {

std::string checkFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "cannot read";
    const QByteArray bytes = file.readAll();
    return navpackcheck::check({reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())});
}

TEST(NavPackReplay, HostilePacksKeepTheRules)
{
    const QDir regressions(QStringLiteral(CORDALUNE_SOURCE_DIR "/tests/fuzz/navpack-regressions"));
    const QStringList inputs = regressions.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(inputs.size(), 8);
    for (const QString &name : inputs)
        EXPECT_EQ(checkFile(regressions.filePath(name)), "") << qPrintable(name);
}

// Every sector of every VOB: the NAV packs among them are checked whole, the rest must not be
// taken for one.
TEST(NavPackReplay, EveryFixtureAndDamagedVobKeepsTheRules)
{
    int vobs = 0, sectors = 0;
    for (const char *root : {CORDALUNE_FIXTURES_DIR, CORDALUNE_DAMAGED_DIR}) {
        QDirIterator it(QString::fromUtf8(root), {QStringLiteral("*.VOB")}, QDir::Files | QDir::Readable,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            ++vobs;
            std::vector<std::uint8_t> sector(2048);
            for (;;) {
                const qint64 got = file.read(reinterpret_cast<char *>(sector.data()), 2048);
                if (got <= 0)
                    break;
                ++sectors;
                const std::string broken = navpackcheck::check({sector.data(), std::size_t(got)});
                ASSERT_EQ(broken, "") << qPrintable(file.fileName()) << " sector " << sectors;
            }
        }
    }
    EXPECT_GT(vobs, 20);
    RecordProperty("sectors", sectors);
}

} // namespace
