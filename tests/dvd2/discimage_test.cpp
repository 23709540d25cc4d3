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

} // namespace
