// A disc handed over from outside: the command line (what a desktop's "open with" passes for an
// inserted disc or an image) and a path dropped on the main window. A disc's root stands for its
// VIDEO_TS folder, a disc image or a drive is played as it is, anything else gets a message; a
// playable disc plays as a press of Play does.

#include "app/commandline.h"
#include "player/discfolder.h"
#include "player/player.h"
#include "tests/support/eventually.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/scriptedcontrol.h"

#include <QDir>
#include <QCoreApplication>
#include <QDirIterator>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file laid out as a disc's file system starts: 16 empty sectors, then a volume descriptor
// with `id` ("CD001" for ISO 9660, "BEA01" for UDF).
void writeVolumeStart(const QString &path, const QByteArray &id)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(16 * 2048, '\0'));
    f.write(QByteArray(1, '\1') + id + QByteArray(2048 - 1 - id.size(), '\0'));
}

// A scratch tree: disc/VIDEO_TS, lower/video_ts, mixed/Video_Ts, bare/, "-dash" with a VIDEO_TS
// inside; the images film.iso (ISO 9660), FILM2.ISO and a nameless "film" (UDF); and files that
// are no image: empty.iso, notes.txt, short.iso (cut before its descriptor), other.iso (no
// known descriptor).
struct Tree {
    QTemporaryDir dir;
    Tree()
    {
        for (const char *folder : {"disc/VIDEO_TS", "lower/video_ts", "mixed/Video_Ts", "bare", "-dash/VIDEO_TS"})
            QDir(dir.path()).mkpath(QString::fromLatin1(folder));
        writeVolumeStart(at("film.iso"), "CD001");
        writeVolumeStart(at("FILM2.ISO"), "CD001");
        writeVolumeStart(at("film"), "BEA01");
        writeVolumeStart(at("other.iso"), "XXXXX");
        for (const char *file : {"empty.iso", "notes.txt"}) {
            QFile f(at(file));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
        QFile cut(at("short.iso"));
        EXPECT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(QByteArray(16 * 2048 + 3, '\0'));
    }
    QString at(const char *relative) const { return dir.filePath(QString::fromLatin1(relative)); }
};

// Some block device node of this machine (loop devices exist even when unused), or empty.
QString anyBlockDevice()
{
    QDirIterator it(QStringLiteral("/dev"), QDir::System | QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISBLK(info.st_mode))
            return path;
    }
    return {};
}

} // namespace

TEST(DiscPath, KindOfWhatIsThere)
{
    Tree t;
    ASSERT_EQ(::mkfifo(QFile::encodeName(t.at("pipe.iso")).constData(), 0600), 0);
    const struct {
        const char *name;
        QString path;
        DiscPathKind kind;
    } cases[] = {
        {"a folder", t.at("disc"), DiscPathKind::Folder},
        {"an ISO 9660 image", t.at("film.iso"), DiscPathKind::Image},
        {"an image in capitals", t.at("FILM2.ISO"), DiscPathKind::Image},
        {"a UDF image without a suffix", t.at("film"), DiscPathKind::Image},
        {"an empty .iso", t.at("empty.iso"), DiscPathKind::OtherFile},
        {"an .iso cut short", t.at("short.iso"), DiscPathKind::OtherFile},
        {"an .iso of another kind", t.at("other.iso"), DiscPathKind::OtherFile},
        {"a text file", t.at("notes.txt"), DiscPathKind::OtherFile},
        {"a FIFO is not opened", t.at("pipe.iso"), DiscPathKind::OtherFile},
        {"a missing path", t.at("gone.iso"), DiscPathKind::Missing},
        {"an empty path", QString(), DiscPathKind::Missing},
    };
    for (const auto &c : cases)
        EXPECT_EQ(discPathKind(c.path), c.kind) << c.name;
}

TEST(DiscPath, ABlockDeviceIsADrive)
{
    const QString device = anyBlockDevice();
    if (device.isEmpty())
        GTEST_SKIP() << "this machine shows no block device in /dev";
    EXPECT_EQ(discPathKind(device), DiscPathKind::Drive) << device.toStdString();
    const CommandLine line = readCommandLine({device});
    EXPECT_EQ(line.dvdDir.value_or(QString()), device);
}

TEST(CommandLine, HelpAndVersionAreAnsweredWhateverElseIsThere)
{
    const struct {
        const char *name;
        QStringList arguments;
        const char *says; // a part of the answer; null when none is expected
    } cases[] = {
        {"--help", {"--help"}, "usage: cordalune [DISC]"},
        {"-h", {"-h"}, "usage: cordalune [DISC]"},
        {"help names the images", {"--help"}, "disc image"},
        {"--version", {"--version"}, "Cordalune " CORDALUNE_VERSION},
        {"after a Qt option", {"-platform", "offscreen", "--version"}, "Cordalune "},
        {"beside a folder", {"/some/disc", "--help"}, "usage:"},
        {"the first one asked", {"--version", "--help"}, "Cordalune "},
        {"nothing", {}, nullptr},
        {"a folder", {"/some/disc"}, nullptr},
        {"after --, a folder of that name", {"--", "--help"}, nullptr},
        {"another option", {"--helpme"}, nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<QString> answer = informationAsked(c.arguments);
        if (!c.says) {
            EXPECT_FALSE(answer) << c.name;
            continue;
        }
        ASSERT_TRUE(answer) << c.name;
        EXPECT_TRUE(answer->contains(QString::fromUtf8(c.says))) << c.name << ": " << answer->toStdString();
    }
    EXPECT_EQ(informationAsked({"--version"}).value_or(QString()).count(QLatin1Char('\n')), 0) << "one line";
}

TEST(CommandLine, NamesAFolderOrIsRefused)
{
    Tree t;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(t.dir.path()));
    struct Case {
        const char *name;
        QStringList arguments;
        QString dvdDir;        // expected folder; empty when none
        const char *refusal;   // a part of the expected refusal; null when accepted
    };
    const Case cases[] = {
        {"nothing", {}, {}, nullptr},
        {"the VIDEO_TS folder", {t.at("disc/VIDEO_TS")}, t.at("disc/VIDEO_TS/"), nullptr},
        {"a disc root stands for its VIDEO_TS", {t.at("disc")}, t.at("disc/VIDEO_TS/"), nullptr},
        {"a trailing separator", {t.at("disc") + "/"}, t.at("disc/VIDEO_TS/"), nullptr},
        {"lower-case name on the disc", {t.at("lower")}, t.at("lower/video_ts/"), nullptr},
        {"mixed-case name on the disc", {t.at("mixed")}, t.at("mixed/Video_Ts/"), nullptr},
        {"relative to the current folder", {"disc"}, t.at("disc/VIDEO_TS/"), nullptr},
        {"a folder without VIDEO_TS is taken as it is", {t.at("bare")}, t.at("bare/"), nullptr},
        {"a file URL", {QUrl::fromLocalFile(t.at("disc")).toString()}, t.at("disc/VIDEO_TS/"), nullptr},
        {"after --, a name starting with a dash", {"--", "-dash"}, t.at("-dash/VIDEO_TS/"), nullptr},
        {"a disc image plays as it is", {t.at("film.iso")}, t.at("film.iso"), nullptr},
        {"a disc image in capitals", {t.at("FILM2.ISO")}, t.at("FILM2.ISO"), nullptr},
        {"a disc image without a suffix", {"film"}, t.at("film"), nullptr},
        {"an image's file URL", {QUrl::fromLocalFile(t.at("film.iso")).toString()}, t.at("film.iso"), nullptr},
        {"an empty .iso", {t.at("empty.iso")}, {}, "neither a folder nor a disc image"},
        {"another file", {t.at("notes.txt")}, {}, "neither a folder nor a disc image"},
        {"a missing folder", {t.at("gone")}, {}, "no such file or folder"},
        {"an unknown option", {"--fullscreen"}, {}, "unknown option --fullscreen"},
        {"a dash name without --", {"-dash"}, {}, "unknown option -dash"},
        {"two folders", {t.at("disc"), t.at("lower")}, {}, "one disc at most"},
        {"an empty name", {QString()}, {}, "empty"},
    };
    for (const Case &c : cases) {
        const CommandLine line = readCommandLine(c.arguments);
        if (c.refusal) {
            EXPECT_FALSE(line.dvdDir) << c.name;
            ASSERT_TRUE(line.refusal) << c.name;
            EXPECT_TRUE(line.refusal->contains(QString::fromUtf8(c.refusal))) << c.name << ": " << line.refusal->toStdString();
        } else {
            EXPECT_FALSE(line.refusal) << c.name << ": " << line.refusal.value_or(QString()).toStdString();
            EXPECT_EQ(line.dvdDir.value_or(QString()), c.dvdDir) << c.name;
        }
    }
    QDir::setCurrent(previous);
}

namespace {

struct DropWindow {
    QTemporaryDir settings;
    RecordingDialogs dialogs;
    ScriptedControl *control = nullptr;
    std::unique_ptr<TForm1> form;

    DropWindow()
    {
        form = std::make_unique<TForm1>([this](QWidget *parent) { return control = new ScriptedControl(parent); },
                                        settings.filePath(QStringLiteral("Cordalune.ini")),
                                        settings.path() + QLatin1Char('/'));
        form->show();
    }

    // Drops `urls` on the middle of the video area, as a file manager's drag ends.
    bool drop(const QList<QUrl> &urls)
    {
        QMimeData data;
        data.setUrls(urls);
        QWidget *target = form->MSWebDVD1;
        const QPointF at = QPointF(target->mapTo(form.get(), target->rect().center()));
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &dropped);
        // The drop is answered after the drag has ended, once the folder check off the UI thread
        // has (the cases wait for what the answer does: on a busy machine it can miss the
        // check's patience and come from the event loop later).
        QCoreApplication::processEvents();
        return dropped.isAccepted();
    }
};

} // namespace

TEST(DropOnWindow, ADiscRootPlaysItsVideoTsAsPlayDoes)
{
    Tree t;
    DropWindow w;
    EXPECT_TRUE(w.form->acceptDrops());
    ASSERT_TRUE(w.drop({QUrl::fromLocalFile(t.at("disc"))}));
    ASSERT_TRUE(eventually([&] { return w.form->IsPlaying; }));
    const QString dvdDir = t.at("disc/VIDEO_TS/");
    EXPECT_EQ(w.form->DVDDir, dvdDir);
    EXPECT_EQ(w.dialogs.log, QStringList{QStringLiteral("message:") + dvdDir});
    EXPECT_EQ(w.control->calls, (QStringList{QStringLiteral("DVDDirectory(") + dvdDir + QLatin1Char(')'), "Play", "PostStartCall"}));
    EXPECT_TRUE(w.form->IsPlaying);
}

TEST(DropOnWindow, ADiscImagePlaysAsItIs)
{
    Tree t;
    DropWindow w;
    ASSERT_TRUE(w.drop({QUrl::fromLocalFile(t.at("film.iso"))}));
    ASSERT_TRUE(eventually([&] { return w.form->IsPlaying; }));
    const QString image = t.at("film.iso");
    EXPECT_EQ(w.form->DVDDir, image);
    EXPECT_EQ(w.dialogs.log, QStringList{QStringLiteral("message:") + image});
    EXPECT_EQ(w.control->calls, (QStringList{QStringLiteral("DVDDirectory(") + image + QLatin1Char(')'), "Play", "PostStartCall"}));
    EXPECT_TRUE(w.form->IsPlaying);
}

TEST(DropOnWindow, WhatIsNoDiscGetsAMessageAndChangesNothing)
{
    Tree t;
    const struct {
        const char *name;
        const char *path;
        const char *says;
    } cases[] = {
        {"an .iso that holds no volume", "empty.iso", "neither a folder nor a disc image"},
        {"another file", "notes.txt", "neither a folder nor a disc image"},
        {"a missing file", "gone.iso", "no such file"},
    };
    for (const auto &c : cases) {
        DropWindow w;
        const QString before = w.form->DVDDir;
        ASSERT_TRUE(w.drop({QUrl::fromLocalFile(t.at(c.path))})) << c.name;
        ASSERT_TRUE(eventually([&] { return !w.dialogs.messages().isEmpty(); })) << c.name;
        ASSERT_EQ(w.dialogs.messages().size(), 1) << c.name;
        EXPECT_TRUE(w.dialogs.messages().front().contains(QString::fromLatin1(c.says))) << c.name;
        EXPECT_TRUE(w.control->calls.isEmpty()) << c.name;
        EXPECT_EQ(w.form->DVDDir, before) << c.name;
    }
}

TEST(DropOnWindow, SeveralItemsOrARemoteOneAreNotTaken)
{
    Tree t;
    DropWindow w;
    EXPECT_FALSE(w.drop({QUrl::fromLocalFile(t.at("disc")), QUrl::fromLocalFile(t.at("lower"))}));
    EXPECT_FALSE(w.drop({QUrl(QStringLiteral("https://example.org/disc"))}));
    EXPECT_TRUE(w.dialogs.log.isEmpty());
    EXPECT_TRUE(w.control->calls.isEmpty());
}
