#pragma once
// DirectoryList: the directory dialog's directory list. Shows the path from the current
// directory's volume root down to the current directory, indented by depth, then the current
// directory's subdirectories; opening an entry (double click, Enter) makes it current, and the
// current directory's entry is kept in view. Moving the list also makes the directory the
// process's current directory. UI thread only; what a move asks of the file system is asked
// off it (offthread::DirectoryMover), so that a volume that does not answer leaves the dialog
// working: a move waits Play's short patience for the answer (so that on a disk that answers it
// is done, or reported, before setDirectory returns); past it the list stays where it was, says
// after a moment which directory it is reading, and a newer move, or the dialog's closing,
// simply drops the move under way.

#include "platform/offthread/directorymover.h"

#include <QListWidget>
#include <QString>
#include <QStringList>

class QTimer;

class DirectoryList : public QListWidget {
    Q_OBJECT
public:
    // Starts on the process's current directory (its subdirectories come once it is read).
    explicit DirectoryList(QWidget *parent = nullptr);

    // The current directory in native separators, with no trailing separator except on a volume
    // root ("/", "C:\").
    QString directory() const;

    // Moves the list to `path` (absolute, or relative to the list's directory; a trailing
    // separator is ignored), or starts to and returns once the patience is over; any move under
    // way is dropped. The list moves when the directory has been read (directoryChanged), and
    // the process's current directory follows. When it does not exist, is not a directory or cannot be entered, the
    // error goes to the standard error report (and moveFailed); the list and the process's
    // current directory then stay as they were.
    void setDirectory(const QString &path);
    // As setDirectory, but a path that names a file (a disc image, a drive's device) moves the
    // list to the folder that holds it.
    void setDirectoryOrFolderOf(const QString &path);

    // Drops the move under way, if any: the list stays where it is and the answer is ignored.
    void cancelMove();

    // A move (or the change of the process's current directory after one) is under way.
    bool moving() const;

    // What the list says while a move has taken a moment (the directory being read).
    static QString readingText(const QString &directory);

    // How long a move may take before the list says so.
    static constexpr int ReadingHintDelayMs = 300;

    // The directory the entry in `row` stands for ("/" separators); empty for no such row.
    QString entryPath(int row) const;

    // Opens the entry in `row`, as a double click or Enter does, but at once. As setDirectory.
    void openEntry(int row);

    // Height of every entry, in pixels.
    static constexpr int ItemHeight = 19;

signals:
    // The list moved; `directory` as directory() gives it.
    void directoryChanged(const QString &directory);
    // A move was refused; `message` is the error's text ("Cannot open directory ...: reason").
    void moveFailed(const QString &message);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void startReading(const QString &directory, bool quiet, bool fileToFolder = false);
    void directoryRead(const offthread::DirectoryMover::Listing &listing);
    void showEntries(const QString &directory, const QStringList &subdirectories);
    void showReadingHint();
    void hideReadingHint();
    void revealCurrent();
    void openLater(int row);

    QString current_;  // "/" separators, cleaned, absolute
    offthread::DirectoryMover *reader_;
    QTimer *readingHint_;
    quint64 request_ = 0;    // the read under way, 0 for none
    QString reading_;        // the directory it reads
    bool quietRead_ = false; // the first listing of the start directory: a failure says nothing
    bool fileToFolder_ = false; // the read under way goes to the folder holding it when it is a file
    bool iconsShown_ = false;   // shown once: the entries carry their icons from then on
};
