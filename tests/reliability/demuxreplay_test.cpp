// The demultiplexer's rules (tests/fuzz/psdemuxcheck.h) on the hostile inputs kept in
// tests/fuzz/psdemux-regressions (packs and packets whose lengths point past their end, and
// whatever the fuzzer finds, added there), and on every VOB of the fixtures and of the damaged
// corpus, whole, as the navigation would deliver them.

#include "tests/fuzz/psdemuxcheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace {

std::string check(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "cannot read";
    const QByteArray data = file.readAll();
    return psdemuxcheck::demuxAndCheck({reinterpret_cast<const std::uint8_t *>(data.constData()), std::size_t(data.size())});
}

// Regular, readable files under `root` whose names match `filters` (all when empty).
QStringList filesUnder(const QString &root, const QStringList &filters)
{
    QStringList found;
    QDirIterator it(root, filters, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    found.sort();
    return found;
}

TEST(DemuxReplay, FoundInputsKeepTheRules)
{
    const QStringList inputs = filesUnder(QStringLiteral(CORDALUNE_SOURCE_DIR "/tests/fuzz/psdemux-regressions"), {});
    for (const QString &path : inputs)
        EXPECT_EQ(check(path), "") << qPrintable(path);
    RecordProperty("inputs", int(inputs.size()));
}

TEST(DemuxReplay, FixtureAndDamagedVobsKeepTheRules)
{
    QStringList vobs = filesUnder(QStringLiteral(CORDALUNE_FIXTURES_DIR), {QStringLiteral("*.VOB")});
    vobs << filesUnder(QStringLiteral(CORDALUNE_DAMAGED_DIR), {QStringLiteral("*.VOB")});
    ASSERT_GT(vobs.size(), 20) << "the fixtures or the damaged corpus are missing";
    for (const QString &path : vobs)
        EXPECT_EQ(check(path), "") << qPrintable(path);
}

} // namespace
