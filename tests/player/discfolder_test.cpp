// A disc handed over from outside: the command line (what a desktop's "open with" passes for an
// inserted disc) and a folder dropped on the main window. A disc's root stands for its VIDEO_TS
// folder, a disc image gets the way to mount it, anything else a message; a playable folder plays
// as a press of Play does.

#include "app/commandline.h"
#include "player/discfolder.h"
#include "player/player.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/scriptedcontrol.h"

#include <QDir>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A scratch tree: disc/VIDEO_TS, lower/video_ts, mixed/Video_Ts, bare/, film.iso, FILM.ISO,
// notes.txt, and "-dash" with a VIDEO_TS inside.
struct Tree {
    QTemporaryDir dir;
    Tree()
    {
        for (const char *folder : {"disc/VIDEO_TS", "lower/video_ts", "mixed/Video_Ts", "bare", "-dash/VIDEO_TS"})
            QDir(dir.path()).mkpath(QString::fromLatin1(folder));
        for (const char *file : {"film.iso", "FILM2.ISO", "notes.txt"}) {
            QFile f(dir.filePath(QString::fromLatin1(file)));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QString at(const char *relative) const { return dir.filePath(QString::fromLatin1(relative)); }
};

} // namespace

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
        {"a disc image", {t.at("film.iso")}, {}, "udisksctl loop-setup -f "},
        {"a disc image in capitals", {t.at("FILM2.ISO")}, {}, "disk image mounter"},
        {"another file", {t.at("notes.txt")}, {}, "is not a folder"},
        {"a missing folder", {t.at("gone")}, {}, "no such file or folder"},
        {"an unknown option", {"--fullscreen"}, {}, "unknown option --fullscreen"},
        {"a dash name without --", {"-dash"}, {}, "unknown option -dash"},
        {"two folders", {t.at("disc"), t.at("lower")}, {}, "one folder at most"},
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

TEST(CommandLine, TheImageMessageNamesTheImage)
{
    Tree t;
    const CommandLine line = readCommandLine({t.at("film.iso")});
    ASSERT_TRUE(line.refusal);
    EXPECT_TRUE(line.refusal->contains(QStringLiteral("udisksctl loop-setup -f ") + t.at("film.iso")))
        << line.refusal->toStdString();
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
        // The drop is answered after the drag has ended.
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
    const QString dvdDir = t.at("disc/VIDEO_TS/");
    EXPECT_EQ(w.form->DVDDir, dvdDir);
    EXPECT_EQ(w.dialogs.log, QStringList{QStringLiteral("message:") + dvdDir});
    EXPECT_EQ(w.control->calls, (QStringList{QStringLiteral("DVDDirectory(") + dvdDir + QLatin1Char(')'), "Play", "PostStartCall"}));
    EXPECT_TRUE(w.form->IsPlaying);
}

TEST(DropOnWindow, WhatIsNoFolderGetsAMessageAndChangesNothing)
{
    Tree t;
    const struct {
        const char *name;
        const char *path;
        const char *says;
    } cases[] = {
        {"a disc image", "film.iso", "udisksctl loop-setup -f "},
        {"another file", "notes.txt", "is not a folder"},
    };
    for (const auto &c : cases) {
        DropWindow w;
        const QString before = w.form->DVDDir;
        ASSERT_TRUE(w.drop({QUrl::fromLocalFile(t.at(c.path))})) << c.name;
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
