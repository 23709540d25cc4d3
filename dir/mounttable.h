#pragma once
// The mount table as the kernel lists it, read without touching the mounted file systems: a dead
// network server or a drive retrying a scratched disc blocks whoever asks that mount anything
// (statfs, stat), and the directory dialog must stay usable whatever is mounted elsewhere.

#include <QByteArray>
#include <QList>
#include <QString>

struct MountEntry {
    QString mountPoint;       // where it is mounted, "/" separators
    QString root;             // what of its file system is seen there: "/" unless a bind mount
    QByteArray fileSystemType; // "ext4", "fuse.sshfs"
    QString source;           // "/dev/sr0", "server:/export", "tmpfs"
};

// Reads the text of /proc/<pid>/mountinfo. Mount order is kept (a later entry on one place hides
// an earlier one). Fields are unescaped ("\040" is a space). Malformed lines are skipped.
QList<MountEntry> parseMountInfo(const QByteArray &text);

// The kernel's octal escapes in a mount table field ("\040", "\011", "\012", "\134") undone;
// a backslash not followed by three octal digits stays as it is.
QByteArray unescapeMountField(const QByteArray &field);

// This process's mounts. Empty when the table cannot be read.
QList<MountEntry> currentMounts();

// The file system's label when the system names it (udev's /dev/disk/by-label) and `entry`
// shows the whole file system; otherwise empty. Looks only at device nodes, never at the mount.
QString volumeLabel(const MountEntry &entry);
