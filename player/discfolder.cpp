#include "player/discfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

// The VIDEO_TS folder directly inside `folder`, whatever the letter case of its name.
QString videoTsInside(const QDir &folder)
{
    const QStringList children = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : children) {
        if (name.compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0)
            return folder.filePath(name);
    }
    return {};
}

// Both file systems start their volume descriptors at sector 16 of 2048 bytes: ISO 9660's
// primary descriptor ("CD001"), or UDF's recognition sequence ("BEA01", then "NSR02"/"NSR03").
// A DVD image carries both (UDF bridge); either makes a file worth handing to libdvdread, whose
// own answer then decides. The name is not looked at: images come as .iso, .img, .udf or none.
bool holdsDiscVolume(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(16 * 2048))
        return false;
    const QByteArray descriptor = file.read(6);
    if (descriptor.size() < 6)
        return false;
    const QByteArray id = descriptor.mid(1, 5);
    return id == "CD001" || id == "BEA01" || id == "NSR02" || id == "NSR03";
}

} // namespace

DiscPathKind discPathKind(const QString &path)
{
    if (path.isEmpty())
        return DiscPathKind::Missing;
    struct stat info {};
    if (::stat(QFile::encodeName(QDir::fromNativeSeparators(path)).constData(), &info) != 0)
        return DiscPathKind::Missing;
    if (S_ISDIR(info.st_mode))
        return DiscPathKind::Folder;
    // A drive is not read here: an empty or spinning-up drive is the engine's to report.
    if (S_ISBLK(info.st_mode))
        return DiscPathKind::Drive;
    // Not opened unless regular: opening a FIFO would block.
    if (S_ISREG(info.st_mode) && holdsDiscVolume(path))
        return DiscPathKind::Image;
    return DiscPathKind::OtherFile;
}

DiscFolderChoice chooseDiscFolder(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(QDir::fromNativeSeparators(path)));
    switch (discPathKind(absolute)) {
    case DiscPathKind::Missing:
        return {DiscFolderChoice::Kind::Missing, {}};
    case DiscPathKind::OtherFile:
        return {DiscFolderChoice::Kind::NotPlayable, {}};
    case DiscPathKind::Image:
    case DiscPathKind::Drive:
        return {DiscFolderChoice::Kind::Image, QDir::toNativeSeparators(absolute)};
    case DiscPathKind::Folder:
        break;
    }
    QString folder = absolute;
    if (QFileInfo(absolute).fileName().compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) != 0) {
        if (const QString inside = videoTsInside(QDir(absolute)); !inside.isEmpty())
            folder = inside;
    }
    return {DiscFolderChoice::Kind::Folder, QDir::toNativeSeparators(folder) + QDir::separator()};
}

QString discFolderRefusal(const QString &path, const DiscFolderChoice &choice)
{
    switch (choice.kind) {
    case DiscFolderChoice::Kind::Missing:
        return QStringLiteral("%1: no such file or folder").arg(path);
    case DiscFolderChoice::Kind::NotPlayable:
        return QStringLiteral("%1 is neither a folder nor a disc image: give a disc's VIDEO_TS folder, the disc's "
                              "mount point, a disc image (.iso) or a drive (/dev/sr0)")
            .arg(path);
    case DiscFolderChoice::Kind::Folder:
    case DiscFolderChoice::Kind::Image:
        break;
    }
    return {};
}
