// Which volumes the selector offers, and which volume a directory is on.

#include "dir/volumes.h"
#include "tests/dir/dirfixture.h"

#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

namespace {

TEST(Volumes, IsWithinComparesWholeComponents)
{
    struct Case {
        const char *path;
        const char *root;
        bool within;
    };
    // The disc2 row rules out a bare string prefix. "C:" counts as inside "C:/" although it is
    // shorter than the root, and an empty root contains nothing.
    const Case cases[] = {
        {"/media/disc/VIDEO_TS", "/media/disc", true},
        {"/media/disc", "/media/disc", true},
        {"/media/disc2", "/media/disc", false},
        {"/media", "/media/disc", false},
        {"/anything/at/all", "/", true},
        {"/", "/", true},
        {"C:/VIDEO_TS", "C:/", true},
        {"C:", "C:/", true},
        {"D:/VIDEO_TS", "C:/", false},
        {"/x", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.root);
        EXPECT_EQ(isWithin(QString::fromUtf8(c.path), QString::fromUtf8(c.root)), c.within);
    }
}

// Both the place and the file system type decide. ext4 is offered at "/mnt" but not at "/boot",
// and tmpfs is refused even below "/mnt". An overlay passes at the root and the home volume, but
// not below "/media".
TEST(Volumes, OffersWhatAUserPicksADiscFrom)
{
    struct Case {
        const char *root;
        const char *type;
        bool pickable;
    };
    // The home volume is passed in, so the expected results do not depend on the machine running
    // the test.
    const QString home = QStringLiteral("/home");
    const Case cases[] = {
        {"/", "ext4", true},
        {"/", "overlay", true},  // a container's root is still the user's file system
        {"/home", "btrfs", true},
        {"/home", "overlay", true},
        {"/media/me/DVD_VIDEO", "udf", true},
        {"/media/me/My Disc", "iso9660", true},
        {"/media/cdrom0", "iso9660", true},
        {"/run/media/me/STICK", "vfat", true},
        {"/mnt", "ext4", true},
        {"/mnt/nas", "nfs4", true},
        {"D:/", "UDF", true},
        {"/mnt/scratch", "tmpfs", false},
        {"/media/me/layer", "overlay", false},
        {"/mnt/proc", "proc", false},
        {"/mediax", "ext4", false},
        {"/mntx/disc", "ext4", false},
        {"/run/mediax/disc", "ext4", false},
        {"/boot", "ext4", false},
        {"/boot/efi", "vfat", false},
        {"/proc", "proc", false},
        {"/sys", "sysfs", false},
        {"/dev/shm", "tmpfs", false},
        {"/run/user/1000", "tmpfs", false},
        {"/srv/data", "xfs", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.root) + " " + c.type);
        EXPECT_EQ(isPickableVolume(QString::fromUtf8(c.root), QByteArray(c.type), home), c.pickable);
    }
}

// Reads the real mounts of the machine, so it checks only what must hold anywhere: the order, no
// repeated root and no empty label.
TEST(Volumes, TheRootComesFirstThenTheHomeVolumeEachOnce)
{
    const QList<Volume> volumes = pickableVolumes();
    // Must stop the test here, because first() may not be called on an empty list.
    ASSERT_FALSE(volumes.isEmpty());
    EXPECT_EQ(volumes.first().rootPath, QStringLiteral("/"));
    QSet<QString> roots;
    for (const Volume &volume : volumes) {
        EXPECT_FALSE(roots.contains(volume.rootPath)) << volume.rootPath.toStdString();
        roots.insert(volume.rootPath);
        EXPECT_FALSE(volume.label.isEmpty()) << volume.rootPath.toStdString();
    }
    const QString homeRoot = QStorageInfo(QDir::homePath()).rootPath();
    // When the home directory lies on the root volume there is no separate home entry, and the
    // second place is left unchecked.
    if (homeRoot != QStringLiteral("/")) {
        ASSERT_GE(volumes.size(), 2);
        EXPECT_EQ(volumes[1].rootPath, homeRoot);
    }
}

using VolumeOf = DirTest;

// QStorageInfo serves as the reference, both for a fresh directory and for the mounts present on
// the machine.
TEST_F(VolumeOf, IsTheMountTheDirectoryLiesOn)
{
    const QString disc = dir(QStringLiteral("Disc/VIDEO_TS"));
    EXPECT_EQ(volumeOf(disc).rootPath, QStorageInfo(disc).rootPath());
    EXPECT_EQ(volumeOf(QStringLiteral("/")).rootPath, QStringLiteral("/"));
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes()) {
        // A mount point can be a plain file, as with a bind mount, and is then no directory to ask
        // about; such entries are skipped.
        if (storage.isValid() && QFileInfo(storage.rootPath()).isDir()) {
            EXPECT_EQ(volumeOf(storage.rootPath()).rootPath, storage.rootPath());
        }
    }
}

} // namespace
