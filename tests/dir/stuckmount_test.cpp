// The dialog with every other mount unresponsive: opening it, dropping down the volume list,
// picking the volume it is on and moving the list must ask nothing of a mount the user is not on.

#include "dir/dirdialog.h"
#include "dir/directorylist.h"
#include "dir/mounttable.h"
#include "dir/volumes.h"
#include "dir/volumeselector.h"
#include "tests/support/dialogrunner.h"
#include "tests/dir/dirfixture.h"
#include "tests/dir/untouchablemounts.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <functional>
#include <QToolButton>
#include <string>
#include <vector>

namespace {

// Arms the mount points for the scope's lifetime.
class UntouchableMounts {
public:
    explicit UntouchableMounts(const QStringList &mountPoints)
    {
        for (const QString &mountPoint : mountPoints)
            encoded_.push_back(QFile::encodeName(mountPoint).toStdString());
        std::vector<const char *> pointers;
        for (const std::string &path : encoded_)
            pointers.push_back(path.c_str());
        untouchable_arm(pointers.data(), int(pointers.size()));
    }
    ~UntouchableMounts() { untouchable_disarm(); }
    UntouchableMounts(const UntouchableMounts &) = delete;
    UntouchableMounts &operator=(const UntouchableMounts &) = delete;

    // Empty when nothing touched them; otherwise how many calls did and the first of them.
    static std::string touched()
    {
        char first[600];
        const int touches = untouchable_touches(first, sizeof first);
        return touches == 0 ? std::string() : std::to_string(touches) + " calls, first " + first;
    }

private:
    std::vector<std::string> encoded_;
};

class StuckMount : public DirTest {
protected:
    void SetUp() override
    {
        DirTest::SetUp();
        // Every mount but those the test works on and the kernel tables the dialog reads on
        // purpose (the mount table in /proc, the label links in /dev) counts as hung.
        const QStringList kept = {scratch.path(), QDir::homePath(), QStringLiteral("/proc/self/mountinfo"),
                                  QStringLiteral("/dev/disk/by-label")};
        for (const MountEntry &mount : currentMounts()) {
            const bool holdsKept = std::any_of(kept.begin(), kept.end(),
                                               [&](const QString &path) { return isWithin(path, mount.mountPoint); });
            if (!holdsKept && !stuck.contains(mount.mountPoint))
                stuck << mount.mountPoint;
        }
        if (stuck.isEmpty())
            GTEST_SKIP() << "no mount here besides those the test needs";
    }

    QStringList stuck;
};

TEST_F(StuckMount, TheSeamSeesEachWayOfAskingAMount)
{
    // What the dialog did on every refresh and does on the directory it moves to: without this
    // the test below could pass because the calls went unseen.
    const QString mount = stuck.first();
    struct Case {
        const char *name;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {"its size and state", [&] { (void)QStorageInfo(mount).isReady(); }},
        {"whether it is a directory", [&] { (void)QFileInfo(mount).isDir(); }},
        {"its entries", [&] { (void)QDir(mount).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }},
        {"its real path", [&] { (void)QFileInfo(mount).canonicalFilePath(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UntouchableMounts armed(stuck);
        c.ask();
        EXPECT_FALSE(UntouchableMounts::touched().empty());
    }
}

TEST_F(StuckMount, TheDialogOpensRefreshesAndMovesWithoutAskingThem)
{
    const QString disc = dir(QStringLiteral("Disc/VIDEO_TS"));
    dir(QStringLiteral("Disc/AUDIO_TS"));
    QString dvdDir = dir(QStringLiteral("Disc"));
    UntouchableMounts armed(stuck);
    {
        TForm2 dialog(dvdDir);
        runModal([&] { dialog.exec(); },
                 [&] {
                     VolumeSelector &volumes = *dialog.DriveComboBox1;
                     EXPECT_TRUE(settled(*dialog.DirectoryListBox1));
                     volumes.showPopup();
                     volumes.hidePopup();
                     // The volume it is on, picked again: the list stays.
                     emit volumes.activated(volumes.currentIndex());
                     DirectoryList &list = *dialog.DirectoryListBox1;
                     EXPECT_TRUE(settled(list));
                     for (int row = 0; row < list.count(); ++row)
                         if (list.entryPath(row) == disc)
                             EXPECT_TRUE(openAndWait(list, row));
                     dialog.SBtnSetDirectory->click();
                 });
    }
    EXPECT_EQ(dvdDir, chosen(disc));
    EXPECT_EQ(UntouchableMounts::touched(), std::string()) << "hung: " << stuck.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(dialogs.log.isEmpty()) << dialogs.log.join(QLatin1Char('\n')).toStdString();
}

} // namespace
