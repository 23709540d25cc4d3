#pragma once
// The program's command line, once Qt has taken its own options: nothing, or one disc to play
// (a VIDEO_TS folder, a disc's root or mount point holding one, a disc image, a drive's device),
// as a desktop's "open with" hands over an inserted disc or an image. Anything else is refused
// with a message before any window opens. --help and --version are answered before that, before
// the application object exists (so they need no display).

#include <QString>
#include <QStringList>
#include <optional>

struct CommandLine {
    std::optional<QString> dvdDir; // the disc to play, as DirectorySet would set it
    std::optional<QString> refusal; // why the arguments are refused (then no window opens)
    // The path named, as given, when it did not answer in time (a volume that hangs): the
    // window opens anyway and decides about it once it answers (TForm1::playFolderFromOutside).
    std::optional<QString> unanswered;
};

// What --help or --version print on standard output (the program then ends with status 0), or
// nothing when neither is asked for. `arguments` without the program name, as the process got
// them (Qt's own options still among them).
std::optional<QString> informationAsked(const QStringList &arguments);

// `arguments` without the program name. The path is looked at off this thread, for a short
// patience at most.
CommandLine readCommandLine(const QStringList &arguments);
