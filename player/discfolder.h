#pragma once
// What a path handed to the program stands for: a disc folder, a disc image or a drive to play,
// or nothing playable. Used for the command line, a path dropped on the window and Play's own
// check of DVDDir. A stat, a listing and, for a file, one read of its volume descriptor: a volume
// that hangs can hold any of them for good, so the window asks through offthread::PathCall. Any thread.

#include <QString>

// The kind of thing at a path, as far as playing it goes.
enum class DiscPathKind {
    Folder,   // a directory
    Image,    // a regular file holding an ISO 9660 or UDF volume (a disc image)
    Drive,    // a block device (an optical drive, a loop device); libdvdread reads it raw
    OtherFile,
    Missing,
};

DiscPathKind discPathKind(const QString &path);

struct DiscFolderChoice {
    enum class Kind { Folder, Image, Missing, NotPlayable };
    Kind kind = Kind::Missing;
    // Kind::Folder: the DVD directory as DirectorySet would set it (absolute, with a trailing
    // separator). A disc's root or mount point that holds a VIDEO_TS folder, in any letter case,
    // stands for that folder.
    // Kind::Image: the image file or the drive's device, absolute, as libdvdread is to open it.
    QString dvdDir;
};

DiscFolderChoice chooseDiscFolder(const QString &path);

// The text shown for `path` when it cannot be played.
QString discFolderRefusal(const QString &path, const DiscFolderChoice &choice);
