#pragma once
// What a path handed to the program from outside (the command line, a folder dropped on the
// window) stands for: the DVD directory to play, a disc image to mount first, or nothing playable.
// Looks at the file system only (no file is read): a stat and a listing, which a volume that
// hangs can hold for good, so the window asks it through engine::PathCall. Any thread.

#include <QString>

struct DiscFolderChoice {
    enum class Kind { Folder, DiscImage, Missing, NotAFolder };
    Kind kind = Kind::Missing;
    // Kind::Folder: the DVD directory as DirectorySet would set it (absolute, with a trailing
    // separator). A disc's root or mount point that holds a VIDEO_TS folder, in any letter case,
    // stands for that folder.
    QString dvdDir;
};

DiscFolderChoice chooseDiscFolder(const QString &path);

// The text shown for `path` when it is not a playable folder (for a disc image: how to mount it).
QString discFolderRefusal(const QString &path, const DiscFolderChoice &choice);
