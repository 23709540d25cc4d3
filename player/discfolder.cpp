#include "player/discfolder.h"

#include <QDir>
#include <QFileInfo>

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

} // namespace

DiscFolderChoice chooseDiscFolder(const QString &path)
{
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(QDir::fromNativeSeparators(path)));
    const QFileInfo info(absolute);
    if (!info.isDir()) {
        if (info.isFile() && info.suffix().compare(QLatin1String("iso"), Qt::CaseInsensitive) == 0)
            return {DiscFolderChoice::Kind::DiscImage, {}};
        return {info.exists() ? DiscFolderChoice::Kind::NotAFolder : DiscFolderChoice::Kind::Missing, {}};
    }
    QString folder = absolute;
    if (info.fileName().compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) != 0) {
        if (const QString inside = videoTsInside(QDir(absolute)); !inside.isEmpty())
            folder = inside;
    }
    return {DiscFolderChoice::Kind::Folder, QDir::toNativeSeparators(folder) + QDir::separator()};
}

QString discFolderRefusal(const QString &path, const DiscFolderChoice &choice)
{
    switch (choice.kind) {
    case DiscFolderChoice::Kind::DiscImage:
        return QStringLiteral("%1 is a disc image. Cordalune plays a folder: mount the image first (open it with "
                              "the desktop's disk image mounter, or run: udisksctl loop-setup -f %1), then play "
                              "the mounted disc.")
            .arg(path);
    case DiscFolderChoice::Kind::Missing:
        return QStringLiteral("%1: no such file or folder").arg(path);
    case DiscFolderChoice::Kind::NotAFolder:
        return QStringLiteral("%1 is not a folder: give a disc's VIDEO_TS folder or the disc's mount point").arg(path);
    case DiscFolderChoice::Kind::Folder:
        break;
    }
    return {};
}
