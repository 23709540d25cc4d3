/*
 * Turns an input into two IFO files, lets the disc reader load their folder and checks the
 * resulting tables for consistency. Results travel as text: an empty string means the rules held,
 * and the first non-empty one is passed straight up to the caller. loadAndCheck writes the files
 * and hands over to checkFolder, which runs checkTables on whatever loads. inputOf goes the other
 * way and packs a folder into the layout that loadAndCheck splits.
 */
#include "tests/fuzz/ifocheck.h"

#include "dvd/engine/discinfo.h"
#include "dvd/error/dvderror.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace ifocheck {

namespace {

bool writeFile(const QString &path, const std::uint8_t *data, std::size_t size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::string checkVobus(const engine::VobuStarts &starts, const char *what)
{
    // greater_equal finds a neighbour pair whose left value is not smaller, so duplicates fail
    // too: 0, 5, 5 is broken. Empty and one-element lists pass.
    if (std::adjacent_find(starts.begin(), starts.end(), std::greater_equal<>()) != starts.end())
        return std::string(what) + ": VOBU starts not strictly ascending";
    return {};
}

std::string checkTables(const engine::DiscInfo &info)
{
    const std::size_t sets = info.titleSets.size();
    // This has to come first, because the loop below indexes the VOBU tables with the same set
    // number and no bounds check.
    if (info.titleSetMenus.size() != sets || info.menus.titleSets.size() != sets ||
        info.vobus.titleSets.size() != sets || info.vobus.titleSetMenus.size() != sets)
        return "the title sets' stream, menu and VOBU tables differ in length";
    for (std::size_t set = 0; set < sets; ++set) {
        if (info.titleSets[set].audio.size() > 8 || info.titleSets[set].subpictures.size() > 32)
            return "title set " + std::to_string(set + 1) + ": more streams than a title set can hold";
        if (std::string broken = checkVobus(info.vobus.titleSets[set], "a title set's titles"); !broken.empty())
            return broken;
        if (std::string broken = checkVobus(info.vobus.titleSetMenus[set], "a title set's menus"); !broken.empty())
            return broken;
    }
    if (std::string broken = checkVobus(info.vobus.videoManagerMenus, "the video manager's menus"); !broken.empty())
        return broken;
    for (std::size_t n = 0; n < info.titles.size(); ++n) {
        const engine::TitleFacts &title = info.titles[n];
        const std::string which = "title " + std::to_string(n + 1);
        if (title.angles < 1)
            return which + ": no angle";
        const std::vector<engine::Ticks90k> &starts = title.times.chapterStarts;
        if (title.times.length.count() < 0)
            return which + ": negative length";
        if (!starts.empty() && starts.front().count() != 0)
            return which + ": the first chapter does not start at the title's start";
        // Equal neighbours pass here, unlike VOBU starts, so 0, 900, 900 is accepted.
        if (!std::is_sorted(starts.begin(), starts.end()))
            return which + ": chapter starts not ascending";
        // The starts are known to be sorted by now, so comparing the last one covers them all. A
        // start equal to the length passes.
        if (!starts.empty() && starts.back() > title.times.length)
            return which + ": a chapter starts after the title's end";
    }
    return {};
}

} // namespace

std::string loadAndCheck(std::span<const std::uint8_t> input, const QString &folder)
{
    if (input.size() < 4)
        return {};
    const std::size_t vmgSize = std::size_t(input[0]) << 24 | std::size_t(input[1]) << 16 | std::size_t(input[2]) << 8 | input[3];
    const std::span<const std::uint8_t> files = input.subspan(4);
    // The stated length may exceed what follows. If it says 2048 and only 100 bytes are left, the
    // first file gets those 100 and the second is empty.
    const std::span<const std::uint8_t> vmg = files.first(std::min(vmgSize, files.size()));
    const std::span<const std::uint8_t> vts = files.subspan(vmg.size());
    QDir().mkpath(folder);
    if (!writeFile(QDir(folder).filePath(QStringLiteral("VIDEO_TS.IFO")), vmg.data(), vmg.size()) ||
        !writeFile(QDir(folder).filePath(QStringLiteral("VTS_01_0.IFO")), vts.data(), vts.size()))
        return "cannot write the IFOs into " + folder.toStdString();
    return checkFolder(folder);
}

std::string checkFolder(const QString &folder)
{
    try {
        // Only DvdError counts as a refusal; another exception type would leave this function.
        return checkTables(engine::DiscInfo::load(folder));
    } catch (const DvdError &) {
        return {}; // refused as a disc: a fine answer to damaged bytes
    }
}

std::string inputOf(const QString &videoTsFolder)
{
    const QByteArray vmg = readFile(QDir(videoTsFolder).filePath(QStringLiteral("VIDEO_TS.IFO")));
    const QByteArray vts = readFile(QDir(videoTsFolder).filePath(QStringLiteral("VTS_01_0.IFO")));
    const auto size = std::uint32_t(vmg.size());
    // Each cast keeps the low eight bits, so a size of 2048 becomes 0, 0, 8, 0. A missing file
    // gives a size of zero.
    std::string input{char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    input.append(vmg.constData(), std::size_t(vmg.size()));
    input.append(vts.constData(), std::size_t(vts.size()));
    return input;
}

} // namespace ifocheck
