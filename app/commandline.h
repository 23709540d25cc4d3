#pragma once
// The program's command line, once Qt has taken its own options: nothing, or one disc folder
// (a VIDEO_TS folder, or a disc's root or mount point holding one), as a desktop's "open with"
// hands over an inserted disc. Anything else is refused with a message before any window opens.

#include <QString>
#include <QStringList>
#include <optional>

struct CommandLine {
    std::optional<QString> dvdDir; // the folder to play, as DirectorySet would set it
    std::optional<QString> refusal; // why the arguments are refused (then no window opens)
    // The folder named, as given, when it did not answer in time (a volume that hangs): the
    // window opens anyway and decides about it once it answers (TForm1::playFolderFromOutside).
    std::optional<QString> unanswered;
};

// `arguments` without the program name. The folder is looked at off this thread, for a short
// patience at most.
CommandLine readCommandLine(const QStringList &arguments);
