// A whole disc in one file or device through the control the program hosts: an ISO 9660/UDF image
// of the plain fixture, and the same image on a loop device standing in for a drive. Both must
// open through libdvdread alone and show the disc's pictures.

#include "tests/support/controlfixture.h"
#include "tests/support/picturesfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

class DiscImage : public ControlHarness {
protected:
    QTemporaryDir scratch;

    // An image of the plain fixture's disc, made as a DVD image tool does; empty when the tool is missing.
    QString makeImage(const QString &volume = {})
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("genisoimage"));
        if (tool.isEmpty())
            return {};
        const QString root = QFileInfo(fixtures::fixtureDir("plain")).absolutePath(); // holds VIDEO_TS
        const QString image = scratch.filePath(QStringLiteral("plain.iso"));
        QProcess make;
        QStringList arguments{QStringLiteral("-quiet"), QStringLiteral("-dvd-video"), QStringLiteral("-o"), image};
        if (!volume.isEmpty())
            arguments << QStringLiteral("-V") << volume;
        make.start(tool, arguments << root);
        EXPECT_TRUE(make.waitForFinished(60000));
        EXPECT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
        return image;
    }

    void playWhole(const QString &disc)
    {
        control->setDVDDirectory(disc);
        control->Play();
        control->PostStartCall();
        ASSERT_TRUE(eventually([&] { return !control->opening(); }));
        EXPECT_TRUE(control->errorLine().isEmpty()) << control->errorLine().toStdString();
        EXPECT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, fixtures::kRed); }))
            << "the first chapter's picture arrives";
    }
};

// A loop device for the length of a test; `device` stays empty where the machine allows none.
struct LoopDevice {
    QString device;
    QString why;
    explicit LoopDevice(const QString &image)
    {
        QProcess attach;
        attach.start(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), QStringLiteral("--read-only"), image});
        if (!attach.waitForFinished(20000) || attach.exitStatus() != QProcess::NormalExit || attach.exitCode() != 0) {
            why = QString::fromLocal8Bit(attach.readAllStandardError()).trimmed();
            if (why.isEmpty())
                why = QStringLiteral("losetup could not run");
            return;
        }
        device = QString::fromLocal8Bit(attach.readAllStandardOutput()).trimmed();
    }
    ~LoopDevice()
    {
        if (!device.isEmpty())
            QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("--detach"), device});
    }
};

TEST_F(DiscImage, AnImagePlaysThroughLibdvdreadAlone)
{
    const QString image = makeImage();
    if (image.isEmpty())
        GTEST_SKIP() << "genisoimage is not installed (scripts/setup installs it)";
    playWhole(image);
}

TEST_F(DiscImage, ALoopDevicePlaysAsADriveDoes)
{
    const QString image = makeImage();
    if (image.isEmpty())
        GTEST_SKIP() << "genisoimage is not installed (scripts/setup installs it)";
    const LoopDevice loop(image);
    if (loop.device.isEmpty())
        GTEST_SKIP() << "no loop device here: " << loop.why.toStdString();
    playWhole(loop.device);
}

TEST_F(DiscImage, ScreenshotsAreNamedByTheVolumeName)
{
    // A name with characters a path must not take from a disc.
    const QString image = makeImage(QStringLiteral("Film:2003/cut"));
    if (image.isEmpty())
        GTEST_SKIP() << "genisoimage is not installed (scripts/setup installs it)";
    const PicturesFolder pictures(scratch.filePath(QStringLiteral("Pictures")));
    playWhole(image);
    QTest::keyClick(control.get(), Qt::Key_S);
    QString saved;
    EXPECT_TRUE(eventually([&] {
        const QStringList lines = control->osdFrame().lines.filter(QStringLiteral("Saved "));
        saved = lines.isEmpty() ? QString() : lines.first();
        return !saved.isEmpty();
    })) << control->osdFrame().lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(saved.startsWith(QStringLiteral("Saved Film_2003_cut - title 1 - "))) << saved.toStdString();
    EXPECT_EQ(QDir(scratch.filePath(QStringLiteral("Pictures/Cordalune"))).entryList(QDir::Files).size(), 1);
}

TEST_F(DiscImage, AFileThatIsNoDiscSaysSo)
{
    QFile junk(scratch.filePath(QStringLiteral("junk.iso")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(64 * 2048, 'x'));
    junk.close();
    control->setDVDDirectory(junk.fileName());
    control->Play();
    ASSERT_TRUE(eventually([&] { return !control->opening(); }));
    EXPECT_TRUE(eventually([&] { return control->errorLine().startsWith(QStringLiteral("Not a DVD-Video disc")); }))
        << control->errorLine().toStdString();
}


// The image file cut short or deleted while its title plays (a download still being written over,
// a copy on a stick whose file system went with it): cut, the player says so in words once it
// reaches the missing part; deleted, the file it holds open still has every sector and it plays
// on. Stop returns, and once the image is whole again Play plays it.
TEST_F(DiscImage, AnImageCutOrDeletedWhileItPlays)
{
    struct Case {
        const char *name;
        double keep;      // the part of the image left, or < 0: the file deleted
        const char *line; // the line on the video area, or nullptr: plays on into chapter 2
    };
    const Case cases[] = {
        {"cut after its first third", 1.0 / 3, "The disc was removed or can no longer be read"},
        {"cut to nothing", 0.0, "The disc was removed or can no longer be read"},
        {"deleted", -1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString image = makeImage();
        if (image.isEmpty())
            GTEST_SKIP() << "genisoimage is not installed (scripts/setup installs it)";
        playWhole(image);
        if (c.keep < 0)
            ASSERT_TRUE(QFile::remove(image));
        else
            ASSERT_TRUE(QFile::resize(image, qint64(double(QFileInfo(image).size()) * c.keep) / 2048 * 2048));
        if (c.line) {
            EXPECT_TRUE(eventually([&] { return control->errorLine() == QLatin1String(c.line); }))
                << control->errorLine().toStdString();
        } else {
            EXPECT_TRUE(eventually([&] { return playing(1, 2); })) << "the title plays on";
            EXPECT_TRUE(control->errorLine().isEmpty()) << control->errorLine().toStdString();
        }
        control->Stop();
        EXPECT_EQ(control->engine(), nullptr);
        // Whole again, it plays from the start.
        QFile::remove(image);
        ASSERT_EQ(makeImage(), image);
        playWhole(image);
        control->Stop();
    }
}

} // namespace
