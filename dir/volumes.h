#pragma once
// Mounted volumes as the directory dialog sees them: which ones the volume selector offers, and
// which volume a directory lies on. Paths here use "/" separators, as Qt reports mount points.

#include <QByteArray>
#include <QList>
#include <QString>

struct Volume {
    QString rootPath;  // the mount point ("/", "/media/me/DISC", "C:/")
    QString label;     // the volume's name when it has one, else its mount point
};

// Whether `path` is `root` itself or lies below it, comparing whole path components.
bool isWithin(const QString &path, const QString &root);

// Whether a user would pick a disc or a copied disc folder from this volume: the root, the home
// directory's volume (`homeRoot`), a drive letter, and real file systems mounted under the
// removable-media places (/media, /mnt, /run/media).
bool isPickableVolume(const QString &rootPath, const QByteArray &fileSystemType, const QString &homeRoot);

// The pickable volumes now mounted and ready: the root first, then the home directory's volume,
// then the rest by mount point; each mount point once.
QList<Volume> pickableVolumes();

// The volume `directory` (absolute, "/" separators) lies on: the mounted volume with the longest
// mount point that contains it as a path. Lexical on purpose, so that a directory reached through a
// symbolic link stays on the volume its path names.
Volume volumeOf(const QString &directory);
