#pragma once
// DirectoryList: the directory dialog's directory list. Shows the path from the current
// directory's volume root down to the current directory, indented by depth, then the current
// directory's subdirectories; opening an entry (double click, Enter) makes it current, and the
// current directory's entry is kept in view. Moving the list also makes the directory the
// process's current directory. UI thread only.

#include <QListWidget>
#include <QString>
#include <stdexcept>

// A directory the list cannot move to; the text names the directory and the reason.
class DirectoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DirectoryList : public QListWidget {
    Q_OBJECT
public:
    // Starts on the process's current directory.
    explicit DirectoryList(QWidget *parent = nullptr);

    // The current directory in native separators, with no trailing separator except on a volume
    // root ("/", "C:\").
    QString directory() const;

    // Moves the list to `path` (absolute, or relative to the process's current directory; a
    // trailing separator is ignored). Throws DirectoryError when it does not exist, is not a
    // directory or cannot be entered; the list and the process's current directory then stay
    // as they were.
    void setDirectory(const QString &path);

    // The directory the entry in `row` stands for ("/" separators); empty for no such row.
    QString entryPath(int row) const;

    // Opens the entry in `row`, as a double click or Enter does, but at once. Errors as setDirectory.
    void openEntry(int row);

    // Height of every entry, in pixels.
    static constexpr int ItemHeight = 19;

signals:
    // The list moved; `directory` as directory() gives it.
    void directoryChanged(const QString &directory);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showEntries(const QString &directory);
    void revealCurrent();
    void openLater(int row);

    QString current_;  // "/" separators, cleaned, absolute
};
