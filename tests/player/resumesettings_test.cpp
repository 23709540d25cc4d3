// The window's side of resume across runs: the resume store is read with the settings when the
// window is created, handed to the control, and written with the settings when it is destroyed;
// a settings file that cannot be written back turns the feature off without a word.

#include "player/player.h"
#include "settings/resumestore.h"
#include "tests/support/readonly.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/scriptedcontrol.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <QToolButton>

namespace {

const QString kDisc = QStringLiteral("00112233445566778899aabbccddeeff");

struct Window {
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    std::unique_ptr<TForm1> form;
    ScriptedControl *control = nullptr;

    QString path() const { return dir.filePath(QStringLiteral("Cordalune.ini")); }
    void put(const QByteArray &text) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QByteArray bytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    void create()
    {
        form = std::make_unique<TForm1>(
            [this](QWidget *parent) {
                control = new ScriptedControl(parent);
                return control;
            },
            path(), dir.path() + QLatin1Char('/'));
    }
};

ResumePlace somewhere()
{
    ResumePlace place;
    place.title = 3;
    place.chapter = 4;
    place.timeMs = 2530000;
    place.audio = 1;
    return place;
}

} // namespace

TEST(ResumeSettings, ReadAtCreationWrittenAtDestruction)
{
    Window w;
    w.put("[Form]\nFormWidth=640\n[Resume]\nVolume=35\n");
    w.create();
    ASSERT_TRUE(w.control->resumeStoreGiven);
    ASSERT_NE(w.control->resumeStore, nullptr);
    EXPECT_EQ(w.control->resumeStore->volume(), 35);
    // What the control keeps in it during the run...
    w.control->resumeStore->remember(kDisc, somewhere());
    w.form.reset();
    EXPECT_TRUE(w.dialogs.log.isEmpty()) << w.dialogs.log.join(' ').toStdString();

    // ...the next run's window hands over.
    w.create();
    ASSERT_NE(w.control->resumeStore, nullptr);
    EXPECT_EQ(w.control->resumeStore->place(kDisc), somewhere());
    EXPECT_EQ(w.control->resumeStore->volume(), 35);
    w.form.reset();
}

TEST(ResumeSettings, AFileThatCannotBeWrittenBackTurnsItOffQuietly)
{
    Window w;
    const QByteArray held = "[Option]\nDVDDirectory=/d/VIDEO_TS/\n[Resume]\nDisc1=" + kDisc.toLatin1() + ",1,1,1,5000,0,0,0,1\n";
    w.put(held);
    const ReadOnly readOnly(w.path());
    if (!readOnly.applied())
        GTEST_SKIP() << "no way to make a file read-only for this process here";
    w.create();
    EXPECT_TRUE(w.control->resumeStoreGiven);
    EXPECT_EQ(w.control->resumeStore, nullptr);
    EXPECT_TRUE(w.dialogs.log.isEmpty()) << w.dialogs.log.join(' ').toStdString();
    // Play and Stop need no settings file: nothing is said about it.
    w.form->SBtnStop->click();
    EXPECT_TRUE(w.dialogs.log.isEmpty()) << w.dialogs.log.join(' ').toStdString();
    w.form.reset();
    // The refused write at the end is reported as before, once; the file is as it was.
    EXPECT_EQ(w.dialogs.errors().size(), 1);
    EXPECT_EQ(w.bytes(), held);
}

// The same for root, who may write any file: a settings file behind a link that leads nowhere is
// reported once at creation (as before) and remembers nothing.
TEST(ResumeSettings, AnUnreadableFileTurnsItOff)
{
    Window w;
    ASSERT_TRUE(QFile::link(w.dir.filePath(QStringLiteral("gone/Cordalune.ini")), w.path()));
    w.create();
    EXPECT_EQ(w.dialogs.errors().size(), 1);
    EXPECT_TRUE(w.control->resumeStoreGiven);
    EXPECT_EQ(w.control->resumeStore, nullptr);
    w.form.reset();
    EXPECT_EQ(w.dialogs.errors().size(), 1);
}
