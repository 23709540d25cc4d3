/*
 * Looks at the disc's files for evidence of why a reader failed and words it for the viewer.
 * readerFailureMessage() first asks whether the disc is gone, then settles on an IFO to name, with
 * damagedIfo() searching when none was being parsed. Nothing is kept between calls: each reads the
 * files again.
 */
#include "dvd/engine/discdamage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <csignal>

namespace engine {

namespace {

// Falls back to the directory itself, so the folder and its parent both work; the name check
// avoids descending into a subfolder of the same name.
QDir videoTs(const QString &directory)
{
    QDir dir(directory);
    for (const QString &name : {QStringLiteral("VIDEO_TS"), QStringLiteral("video_ts")}) {
        if (dir.dirName() != name && QFileInfo(dir.filePath(name)).isDir())
            return QDir(dir.filePath(name));
    }
    return dir;
}

QString existing(const QDir &folder, const QString &name)
{
    for (const QString &candidate : {name, name.toLower()}) {
        if (QFileInfo::exists(folder.filePath(candidate)))
            return folder.filePath(candidate);
    }
    return {};
}

// Set 3 gives VTS_03_0.IFO; zero or less gives the video manager's file.
QString ifoName(int titleSet)
{
    return titleSet <= 0 ? QStringLiteral("VIDEO_TS.IFO") : QStringLiteral("VTS_%1_0.IFO").arg(titleSet, 2, 10, QLatin1Char('0'));
}

// Too few bytes give 0, which as a last sector still makes the caller demand one full sector.
std::uint32_t bigEndian32(const QByteArray &bytes, int at)
{
    if (bytes.size() < at + 4)
        return 0;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData() + at);
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

// Damaged: unreadable, without its identifier, shorter than the last sector its header names,
// or different from a backup that is there.
bool looksDamaged(const QDir &folder, int titleSet)
{
    const QString path = existing(folder, ifoName(titleSet));
    if (path.isEmpty())
        return false; // a missing IFO is DiscInfo's report, not a crash's
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray bytes = file.readAll();
    const QByteArray identifier = titleSet <= 0 ? QByteArrayLiteral("DVDVIDEO-VMG") : QByteArrayLiteral("DVDVIDEO-VTS");
    if (!bytes.startsWith(identifier))
        return true;
    // VMGI_MAT / VTSI_MAT +0x1C: the last sector of the information file itself.
    const std::uint32_t lastSector = bigEndian32(bytes, 0x1C);
    // Sectors count from 0: a last sector of 5 needs 6 x 2048 = 12288 bytes. The 64-bit sum keeps
    // 0xFFFFFFFF from wrapping to 0.
    if (qint64(bytes.size()) < (qint64(lastSector) + 1) * 2048)
        return true;
    QString backup = path;
    backup.replace(backup.size() - 3, 3, path.endsWith(QLatin1String("IFO")) ? QStringLiteral("BUP") : QStringLiteral("bup"));
    QFile copy(backup);
    // A backup that is missing or cannot be opened proves nothing against the IFO.
    return copy.open(QIODevice::ReadOnly) && copy.readAll() != bytes;
}

} // namespace

bool discVanished(const QString &directory)
{
    const QString path = existing(videoTs(directory), QStringLiteral("VIDEO_TS.IFO"));
    if (path.isEmpty())
        return true;
    QFile file(path);
    std::array<char, 2048> sector{};
    // Opening alone is not enough: at least one byte must actually arrive.
    return !file.open(QIODevice::ReadOnly) || file.read(sector.data(), qint64(sector.size())) <= 0;
}

QString damagedIfo(const QString &directory, int titleSet)
{
    const QDir folder = videoTs(directory);
    if (looksDamaged(folder, titleSet))
        return ifoName(titleSet);
    for (int set = 0; set <= 99; ++set) {
        // The first gap in the numbering ends the search, but a missing VIDEO_TS.IFO does not.
        if (set > 0 && existing(folder, ifoName(set)).isEmpty())
            break;
        if (set != titleSet && looksDamaged(folder, set))
            return ifoName(set);
    }
    return {};
}

bool endedFromOutside(int signal)
{
    return signal == SIGKILL || signal == SIGTERM || signal == SIGINT || signal == SIGHUP || signal == SIGQUIT;
}

QString readerFailureMessage(const QString &directory, bool opened, const NavSnapshot &last, int ifoBeingRead)
{
    if (opened && discVanished(directory))
        return vanishedMessage();
    const bool inTitleSet = last.domain == NavDomain::Title || last.domain == NavDomain::VtsMenu;
    // Outside a title or its menus the snapshot's title set is ignored and the video manager is
    // assumed.
    const int titleSet = opened && inTitleSet && last.titleSet > 0 ? last.titleSet : 0;
    // The file being parsed is the evidence itself; its backup, an identical copy, shows none.
    QString file = ifoBeingRead >= 0 && ifoBeingRead <= 99 ? ifoName(ifoBeingRead) : damagedIfo(directory, titleSet);
    // No file shows damage, so the one for the reader's last place is named.
    if (file.isEmpty())
        file = ifoName(titleSet);
    return QStringLiteral("The disc's navigation data is damaged (%1); playback stopped").arg(file);
}

} // namespace engine
