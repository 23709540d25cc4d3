#include "dir/volumes.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity PathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity PathCase = Qt::CaseSensitive;
#endif

// Kernel and container file systems that are never where a disc lives, even when mounted under a
// removable-media place (a tmpfs over /mnt, an overlay of a container).
bool isPseudoFileSystem(const QByteArray &type)
{
    static const QSet<QByteArray> pseudo = {
        "autofs", "binfmt_misc", "bpf", "cgroup", "cgroup2", "configfs", "debugfs", "devpts",
        "devtmpfs", "efivarfs", "fusectl", "hugetlbfs", "mqueue", "nsfs", "overlay", "proc",
        "pstore", "ramfs", "rootfs", "rpc_pipefs", "securityfs", "sysfs", "tmpfs", "tracefs",
    };
    return pseudo.contains(type);
}

bool isDriveLetterRoot(const QString &rootPath)
{
    return rootPath.size() == 3 && rootPath[0].isLetter() && rootPath[1] == QLatin1Char(':')
        && rootPath[2] == QLatin1Char('/');
}

Volume describe(const MountEntry &mount)
{
    const QString label = volumeLabel(mount);
    return {mount.mountPoint, label.isEmpty() ? mount.mountPoint : label};
}

} // namespace

bool isWithin(const QString &path, const QString &root)
{
    if (root.isEmpty())
        return false;
    if (root.endsWith(QLatin1Char('/')))
        return path.startsWith(root, PathCase) || path.compare(root.chopped(1), PathCase) == 0;
    return path.compare(root, PathCase) == 0 || path.startsWith(root + QLatin1Char('/'), PathCase);
}

bool isPickableVolume(const QString &rootPath, const QByteArray &fileSystemType, const QString &homeRoot)
{
    // The root and the home volume are offered whatever they are: inside a container both are
    // often an overlay, and they are still where the user's files are.
    if (rootPath == QLatin1String("/") || rootPath.compare(homeRoot, PathCase) == 0 || isDriveLetterRoot(rootPath))
        return true;
    static const QStringList removablePlaces = {
        QStringLiteral("/media"), QStringLiteral("/mnt"), QStringLiteral("/run/media")};
    const bool removable = std::any_of(removablePlaces.begin(), removablePlaces.end(),
                                       [&](const QString &place) { return isWithin(rootPath, place); });
    return removable && !isPseudoFileSystem(fileSystemType);
}

QList<Volume> pickableVolumes(const QList<MountEntry> &mounts, const QString &homePath)
{
    const QString homeRoot = volumeOf(homePath, mounts).rootPath;
    // The last mount on a place is the one seen there.
    QHash<QString, const MountEntry *> seenAt;
    for (const MountEntry &mount : mounts)
        seenAt.insert(mount.mountPoint, &mount);
    QList<Volume> volumes;
    for (const MountEntry *mount : std::as_const(seenAt)) {
        if (isPickableVolume(mount->mountPoint, mount->fileSystemType, homeRoot))
            volumes << describe(*mount);
    }
    auto rank = [&](const Volume &v) { return v.rootPath == QLatin1String("/") ? 0 : v.rootPath == homeRoot ? 1 : 2; };
    std::sort(volumes.begin(), volumes.end(), [&](const Volume &a, const Volume &b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        return a.rootPath.compare(b.rootPath, PathCase) < 0;
    });
    return volumes;
}

QList<Volume> pickableVolumes()
{
    return pickableVolumes(currentMounts(), QDir::homePath());
}

Volume volumeOf(const QString &directory, const QList<MountEntry> &mounts)
{
    // Of two mounts on one place the later hides the earlier, hence ">=".
    const MountEntry *best = nullptr;
    for (const MountEntry &mount : mounts) {
        if (isWithin(directory, mount.mountPoint) && (!best || mount.mountPoint.size() >= best->mountPoint.size()))
            best = &mount;
    }
    if (best)
        return describe(*best);
    // Nothing mounted contains it (no mount table to read): the top of its path stands in.
    const QString top = isDriveLetterRoot(directory.left(3)) ? directory.left(3) : QStringLiteral("/");
    return {top, top};
}

Volume volumeOf(const QString &directory)
{
    return volumeOf(directory, currentMounts());
}
