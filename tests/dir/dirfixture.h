#pragma once
// Fixtures for the directory dialog's tests: a scratch tree that is also the process's current
// directory for the test (restored after), recorded message boxes, and a way to make a directory
// this process may not read.

#include "dir/directorylist.h"
#include "tests/support/recordingdialogs.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// A move of the list is answered off the UI thread: these wait for the answer, and for the
// process's current directory to follow, with the event loop turning meanwhile.
inline bool settled(const DirectoryList &list)
{
    return QTest::qWaitFor([&] { return !list.moving(); }, 10000);
}
inline bool moveAndWait(DirectoryList &list, const QString &path)
{
    list.setDirectory(path);
    return settled(list);
}
inline bool openAndWait(DirectoryList &list, int row)
{
    list.openEntry(row);
    return settled(list);
}

class DirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        // Others may traverse it: tests that act as another user still reach what is inside.
        QFile::setPermissions(scratch.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                  | QFile::ExeOther);
        previousCurrent = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(scratch.path()));
    }

    void TearDown() override { QDir::setCurrent(previousCurrent); }

    // The scratch directory, or `relative` below it, made when missing; "/" separators.
    QString dir(const QString &relative = {}) const
    {
        if (relative.isEmpty())
            return scratch.path();
        const QString path = scratch.path() + QLatin1Char('/') + relative;
        EXPECT_TRUE(QDir().mkpath(path)) << path.toStdString();
        return path;
    }

    // What the dialog hands out for `path`: native separators, one separator appended.
    static QString chosen(const QString &path) { return QDir::toNativeSeparators(path) + QDir::separator(); }

    // The process's current directory, resolved, for comparing with a directory the test made.
    static QString processCurrent() { return QDir::current().canonicalPath(); }
    static QString resolved(const QString &path) { return QDir(path).canonicalPath(); }

    RecordingDialogs dialogs;
    QTemporaryDir scratch;
    QString previousCurrent;
};

// Makes `path` a directory without permissions for the scope's lifetime. Root is not stopped by
// permissions, so a process running as root acts as the unprivileged user "nobody" meanwhile and
// returns to root at the end (the saved user id keeps the way back open).
class UnreadableScope {
public:
    explicit UnreadableScope(const QString &path);
    ~UnreadableScope();
    UnreadableScope(const UnreadableScope &) = delete;
    UnreadableScope &operator=(const UnreadableScope &) = delete;

    // Empty when the directory is unreadable to this process now; otherwise why not.
    QString failure;

private:
    QString path_;
    bool droppedIds_ = false;
};
