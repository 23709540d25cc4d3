#pragma once
// Mounted volumes as the directory dialog sees them: which ones the volume selector offers, and
// which volume a directory lies on. Paths here use "/" separators. Everything here comes from the
// mount table (mounttable.h): nothing asks a mounted file system, so a hung one elsewhere cannot
// hold up the dialog.

#include "dir/mounttable.h"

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

// The pickable volumes of `mounts`: the root first, then the volume of `homePath`, then the rest
// by mount point; each mount point once, described by the mount that is seen there (the last).
QList<Volume> pickableVolumes(const QList<MountEntry> &mounts, const QString &homePath);

// The pickable volumes mounted now, for the user's home directory.
QList<Volume> pickableVolumes();

// The volume `directory` (absolute, "/" separators) lies on: the mounted volume with the longest
// mount point that contains it as a path. Lexical on purpose, so that a directory reached through a
// symbolic link stays on the volume its path names (and so that nothing is asked of the mount).
Volume volumeOf(const QString &directory, const QList<MountEntry> &mounts);

// The same, among the volumes mounted now.
Volume volumeOf(const QString &directory);
