// The settings file at the window's creation and destruction when another program holds it locked
// or it cannot be read: the user's values are read or, when they cannot be, reported and never
// written over.

#include "player/player.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/scriptedcontrol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QByteArray kUsers = "[Form]\nFormTop=107\nFormLeft=201\nFormWidth=640\nFormHeight=480\n"
                          "[Option]\nDVDDirectory=/media/disc/VIDEO_TS/\n";

struct Settings {
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    std::unique_ptr<TForm1> form;

    QString path() const { return dir.filePath(QStringLiteral("Cordalune.ini")); }
    QByteArray bytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    void put(const QByteArray &text) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    void create()
    {
        form = std::make_unique<TForm1>([](QWidget *parent) { return new ScriptedControl(parent); }, path(),
                                        dir.path() + QLatin1Char('/'));
    }
};

// Holds an flock on a file for its lifetime, as `flock Cordalune.ini sleep 4` does.
struct Lock {
    int fd;
    explicit Lock(const QString &path) : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    ~Lock() { release(); }
    void release()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

} // namespace

TEST(SettingsFileLocked, TheUsersValuesAreReadAndKept)
{
    Settings s;
    s.put(kUsers);
    Lock lock(s.path());
    s.create();
    EXPECT_EQ(s.form->frameGeometry(), QRect(201, 107, 640, 480));
    EXPECT_EQ(s.form->DVDDir, QStringLiteral("/media/disc/VIDEO_TS/"));
    EXPECT_TRUE(s.dialogs.log.isEmpty()) << s.dialogs.log.join(' ').toStdString();
    lock.release();
    s.form.reset();
    EXPECT_TRUE(s.dialogs.errors().isEmpty()) << s.dialogs.errors().join(' ').toStdString();
    EXPECT_EQ(s.bytes(), kUsers); // written back with the values it read
}

TEST(SettingsFileLocked, StillLockedAtCloseTheWriteIsRefusedAndReported)
{
    Settings s;
    s.put(kUsers);
    Lock lock(s.path());
    s.create();
    s.form->DVDDir = QStringLiteral("/elsewhere/VIDEO_TS/");
    s.form.reset();
    ASSERT_EQ(s.dialogs.errors().size(), 1);
    EXPECT_TRUE(s.dialogs.errors().front().contains(QStringLiteral("locked by another program")));
    EXPECT_EQ(s.bytes(), kUsers);
}

TEST(SettingsFileUnreadable, IsReportedAndNotWrittenOver)
{
    Settings s;
    // A link to itself cannot be opened, by root either.
    ASSERT_EQ(::symlink("Cordalune.ini", QFile::encodeName(s.path()).constData()), 0);
    s.create();
    ASSERT_EQ(s.dialogs.errors().size(), 1);
    const QString report = s.dialogs.errors().front();
    EXPECT_TRUE(report.startsWith(QStringLiteral("Cannot read settings file ") + s.path() + QStringLiteral(": ")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("left as it is"))) << report.toStdString();
    // The rest of the creation ran: defaults in place.
    EXPECT_EQ(s.form->DVDDir, s.dir.path() + QLatin1Char('/'));
    EXPECT_EQ(s.form->frameGeometry().size(), QSize(900, 675));

    // Readable again by the time the window closes (a network home back, the link mended): what
    // the file holds was never read, so the defaults must not replace it.
    ASSERT_TRUE(QFile::remove(s.path()));
    s.put(kUsers);
    s.form.reset();
    EXPECT_EQ(s.dialogs.errors().size(), 1);
    EXPECT_EQ(s.bytes(), kUsers);
}

TEST(SettingsFileUnreadable, AMissingFileIsNoProblem)
{
    Settings s;
    s.create();
    s.form.reset();
    EXPECT_TRUE(s.dialogs.log.isEmpty()) << s.dialogs.log.join(' ').toStdString();
    EXPECT_TRUE(s.bytes().contains("FormWidth=900"));
}

// The user guide's promise for a broken link: reported at start, and the link still there, still
// pointing where it did, after the window has closed.
TEST(SettingsFileUnreadable, ADanglingLinkIsReportedAndLeftAlone)
{
    Settings s;
    const QString target = s.dir.filePath(QStringLiteral("elsewhere/Cordalune.ini"));
    ASSERT_TRUE(QFile::link(target, s.path()));
    s.create();
    ASSERT_EQ(s.dialogs.errors().size(), 1);
    EXPECT_EQ(s.dialogs.errors().front(), QStringLiteral("Cannot read settings file %1: it is a symbolic link to %2, "
                                                         "which does not exist. The window starts with the defaults "
                                                         "and the file is left as it is.")
                                              .arg(s.path(), target));
    s.form.reset();
    EXPECT_EQ(s.dialogs.errors().size(), 1) << s.dialogs.errors().join(' ').toStdString();
    EXPECT_EQ(QFileInfo(s.path()).symLinkTarget(), target);
    EXPECT_FALSE(QFileInfo::exists(target));
}
