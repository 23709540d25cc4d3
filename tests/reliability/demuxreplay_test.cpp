// The demultiplexer's rules (tests/fuzz/psdemuxcheck.h) on the hostile inputs kept in
// tests/fuzz/psdemux-regressions (packs and packets whose lengths point past their end, and
// whatever the fuzzer finds, added there), and on every VOB of the fixtures and of the damaged
// corpus, whole, as the navigation would deliver them.

#include "tests/fuzz/psdemuxcheck.h"
#include "tests/fuzz/subpicturecheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using Check = std::string (*)(std::span<const std::uint8_t>);

std::string check(const QString &path, Check rules = psdemuxcheck::demuxAndCheck)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "cannot read";
    const QByteArray data = file.readAll();
    return rules({reinterpret_cast<const std::uint8_t *>(data.constData()), std::size_t(data.size())});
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

// Our subpicture decoder's rules (tests/fuzz/subpicturecheck.h) on the hostile units kept in
// tests/fuzz/subpicture-regressions: sizes and offsets past the unit, a control chain that
// loops back, reversed rectangles, runs longer than their line.
TEST(SubpictureReplay, FoundUnitsKeepTheRules)
{
    const QStringList inputs = filesUnder(QStringLiteral(CORDALUNE_SOURCE_DIR "/tests/fuzz/subpicture-regressions"), {});
    ASSERT_FALSE(inputs.isEmpty());
    for (const QString &path : inputs)
        EXPECT_EQ(check(path, subpicturecheck::decodeAndCheck), "") << qPrintable(path);
}

} // namespace
