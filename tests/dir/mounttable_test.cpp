// The mount table as read from the kernel's text, and the volumes chosen from it.

#include "dir/mounttable.h"
#include "dir/volumes.h"

#include <QStorageInfo>
#include <gtest/gtest.h>

namespace {

TEST(MountTable, UnescapesTheKernelsOctalEscapes)
{
    struct Case {
        const char *field;
        const char *expected;
    };
    const Case cases[] = {
        {"/media/me/My\\040Disc", "/media/me/My Disc"},
        {"/mnt/a\\011b", "/mnt/a\tb"},
        {"/mnt/a\\012b", "/mnt/a\nb"},
        {"/mnt/back\\134slash", "/mnt/back\\slash"},
        {"/mnt/\\303\\251t\\303\\251", "/mnt/\xc3\xa9t\xc3\xa9"},  // UTF-8 bytes, escaped one by one
        {"\\040lead", " lead"},
        {"trail\\040", "trail "},
        {"/mnt/not\\08octal", "/mnt/not\\08octal"},
        {"/mnt/short\\04", "/mnt/short\\04"},
        {"/mnt/end\\", "/mnt/end\\"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(unescapeMountField(QByteArray(c.field)), QByteArray(c.expected));
    }
}

TEST(MountTable, ReadsEachMountsPlaceRootTypeAndSource)
{
    const QByteArray table =
        "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
        "22 28 0:21 / /proc rw,nosuid - proc proc rw\n"
        // no optional fields at all
        "60 28 11:0 / /media/me/My\\040Disc ro - udf /dev/sr0 ro\n"
        // several optional fields, a subtype
        "61 28 0:50 / /mnt/remote rw shared:5 master:2 propagate_from:1 - fuse.sshfs me@host:/srv rw\n"
        // a bind mount: a folder of the root file system seen at /mnt/films
        "62 28 254:0 /home/me/films /mnt/films rw - ext4 /dev/vda1 rw\n"
        "63 28 0:51 / /mnt/nas rw - nfs4 server:/export\\040one rw\n"
        // malformed: no separator, too few fields, a relative mount point, nothing after "-"
        "64 28 0:52 / /mnt/broken rw ext4 /dev/x rw\n"
        "65 28 0:53 /\n"
        "66 28 0:54 / relative rw - ext4 /dev/y rw\n"
        "67 28 0:55 / /mnt/cut rw -\n"
        "\n";
    struct Expected {
        const char *mountPoint, *root, *type, *source;
    };
    const Expected expected[] = {
        {"/", "/", "ext4", "/dev/vda1"},
        {"/proc", "/", "proc", "proc"},
        {"/media/me/My Disc", "/", "udf", "/dev/sr0"},
        {"/mnt/remote", "/", "fuse.sshfs", "me@host:/srv"},
        {"/mnt/films", "/home/me/films", "ext4", "/dev/vda1"},
        {"/mnt/nas", "/", "nfs4", "server:/export one"},
    };
    const QList<MountEntry> mounts = parseMountInfo(table);
    ASSERT_EQ(mounts.size(), std::size(expected));
    for (qsizetype i = 0; i < mounts.size(); ++i) {
        SCOPED_TRACE(expected[i].mountPoint);
        EXPECT_EQ(mounts[i].mountPoint, QString::fromUtf8(expected[i].mountPoint));
        EXPECT_EQ(mounts[i].root, QString::fromUtf8(expected[i].root));
        EXPECT_EQ(mounts[i].fileSystemType, QByteArray(expected[i].type));
        EXPECT_EQ(mounts[i].source, QString::fromUtf8(expected[i].source));
    }
}

TEST(MountTable, VolumesComeFromTheTableInTheSelectorsOrder)
{
    const QList<MountEntry> mounts = parseMountInfo(
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "2 1 0:5 / /proc rw - proc proc rw\n"
        "3 1 0:6 / /sys rw - sysfs sysfs rw\n"
        "4 1 0:7 / /dev/shm rw - tmpfs tmpfs rw\n"
        "5 1 8:2 / /home rw - btrfs /dev/sda2 rw\n"
        "6 1 0:8 / /mnt/scratch rw - tmpfs tmpfs rw\n"
        "7 1 11:0 / /media/me/My\\040Disc ro - udf /dev/sr0 ro\n"
        "8 1 0:9 / /mnt/nas rw - nfs4 server:/export rw\n"
        // first a tmpfs on /mnt/usb, then a stick mounted over it: the stick is what is seen
        "9 1 0:10 / /mnt/usb rw - tmpfs tmpfs rw\n"
        "10 9 8:17 / /mnt/usb rw - vfat /dev/sdb1 rw\n"
        // and the other way round: a real file system hidden by a tmpfs is not offered
        "11 1 8:33 / /mnt/old rw - ext4 /dev/sdc1 rw\n"
        "12 11 0:11 / /mnt/old rw - tmpfs tmpfs rw\n"
        "13 1 8:2 /me/films /mnt/films rw - btrfs /dev/sda2 rw\n"
        "14 1 8:49 / /srv/data rw - xfs /dev/sdd1 rw\n"
        "15 1 0:12 / /media/me/layer rw - overlay overlay rw\n");
    QStringList roots;
    for (const Volume &volume : pickableVolumes(mounts, QStringLiteral("/home/me")))
        roots << volume.rootPath;
    EXPECT_EQ(roots, (QStringList{"/", "/home", "/media/me/My Disc", "/mnt/films", "/mnt/nas", "/mnt/usb"}));

    // Which volume a path is on, by the longest mount point and the later of two on one place.
    struct Case {
        const char *directory, *volume;
    };
    const Case cases[] = {
        {"/home/me/films", "/home"},
        {"/mnt/films/VIDEO_TS", "/mnt/films"},
        {"/mnt/usb/VIDEO_TS", "/mnt/usb"},
        {"/mnt/usbx", "/"},
        {"/media/me/My Disc/VIDEO_TS", "/media/me/My Disc"},
        {"/", "/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.directory);
        EXPECT_EQ(volumeOf(QString::fromUtf8(c.directory), mounts).rootPath, QString::fromUtf8(c.volume));
    }
    // The home directory's volume is the root when nothing else holds it.
    EXPECT_EQ(pickableVolumes(mounts, QStringLiteral("/root")).at(1).rootPath, QStringLiteral("/media/me/My Disc"));
    // Without a table nothing is known; the top of the path stands in.
    EXPECT_EQ(volumeOf(QStringLiteral("/media/x"), {}).rootPath, QStringLiteral("/"));
}

TEST(MountTable, BindMountsAndUnlabelledVolumesAreLabelledByTheirPlace)
{
    const QList<MountEntry> mounts = parseMountInfo("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                                    "2 1 8:1 /srv/films /mnt/films rw - ext4 /dev/sda1 rw\n"
                                                    "3 1 0:9 / /mnt/nas rw - nfs4 server:/export rw\n");
    ASSERT_EQ(mounts.size(), 3);
    EXPECT_TRUE(volumeLabel(mounts[1]).isEmpty());  // a folder of sda1, whatever sda1 is called
    EXPECT_TRUE(volumeLabel(mounts[2]).isEmpty());
    for (const Volume &volume : pickableVolumes(mounts, QStringLiteral("/"))) {
        if (volume.rootPath != QLatin1String("/")) {
            EXPECT_EQ(volume.label, volume.rootPath);
        }
    }
}

TEST(MountTable, ThisProcesssTableHasTheMountsQtSees)
{
    const QList<MountEntry> mounts = currentMounts();
    ASSERT_FALSE(mounts.isEmpty());
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid())
            continue;
        SCOPED_TRACE(storage.rootPath().toStdString());
        const auto found = std::find_if(mounts.begin(), mounts.end(), [&](const MountEntry &m) {
            return m.mountPoint == storage.rootPath() && m.fileSystemType == storage.fileSystemType();
        });
        EXPECT_NE(found, mounts.end());
    }
}

} // namespace
