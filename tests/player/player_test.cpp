// The main window: placement from the settings, the transport commands and the close path, against
// a scripted control with failures injected at each step.

#include "platform/windowplacing.h"
#include "player/player.h"
#include "settings/inifile.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/scriptedcontrol.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Member order matters: form is declared last, so it is destroyed first, while dir can still take
// the settings its destructor writes and dialogs can still record errors. control is a borrowed
// pointer, set when create() runs the factory. The form's destruction takes the control with it,
// so don't touch it after form.reset().
struct Window {
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    ScriptedControl *control = nullptr;
    std::unique_ptr<TForm1> form;

    QString iniPath() const { return dir.filePath(QStringLiteral("Cordalune.ini")); }
    // Call this before create(), because the form reads its settings while it is being
    // constructed.
    void writeIni(const QByteArray &text) const
    {
        QFile file(iniPath());
        // A fatal assertion returns from this helper alone. The calling test carries on, with no
        // settings file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    void create()
    {
        // The factory notes the control in passing, so a test can script failures and read the
        // call list of the very object the form drives. The folder argument ends in a slash
        // because the form uses it unchanged as its default DVDDir.
        form = std::make_unique<TForm1>(
            [this](QWidget *parent) { return control = new ScriptedControl(parent); }, iniPath(),
            dir.path() + QLatin1Char('/'));
    }
    // A directory that exists and holds VIDEO_TS in its path.
    QString videoTs() const
    {
        // mkpath creates the missing parents and succeeds when the path already exists, so a test
        // may call this repeatedly and get the same string.
        QDir(dir.path()).mkpath(QStringLiteral("disc/VIDEO_TS"));
        return dir.filePath(QStringLiteral("disc/VIDEO_TS/"));
    }
    // A file that starts as a disc's file system does (ISO 9660), or an empty one when not `volume`.
    QString image(bool volume = true) const
    {
        // The two kinds get different names, so asking for one never overwrites the other in the
        // same folder.
        const QString path = dir.filePath(volume ? QStringLiteral("film.iso") : QStringLiteral("empty.iso"));
        QFile file(path);
        // Opening for writing truncates, so the empty kind has zero bytes. The other kind gets 16
        // * 2048 = 32768 zero bytes, then a sector made of the 6 signature bytes and 2042 zeros,
        // which add up to 2048. The signature therefore starts exactly at sector 16.
        if (file.open(QIODevice::WriteOnly) && volume)
            file.write(QByteArray(16 * 2048, '\0') + "\1CD001" + QByteArray(2042, '\0'));
        return path;
    }
    bool closeWindow()
    {
        // The event is delivered synchronously and starts out accepted, so the result is false
        // just when the form's close handling ignores it. Unlike QWidget::close(), sending the
        // event does not hide the window, and it also works on a form that was never shown.
        QCloseEvent event;
        QCoreApplication::sendEvent(form.get(), &event);
        return event.isAccepted();
    }
};

QRect screen()
{
    // This is the full screen area, not the part left free by taskbars. Centring is expected to
    // use the same rectangle.
    return QGuiApplication::primaryScreen()->geometry();
}

} // namespace

TEST(MainWindowLayout, ControlsSitWhereTheLayoutPutsThem)
{
    Window w;
    w.create();
    TForm1 &f = *w.form;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(f.font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(f.font().pixelSize(), 12);
    f.show();
    // Each rectangle is in the coordinates of the button's own parent. Close's 87 counts from the
    // left edge of the 184-pixel Panel3 at the right end of the bar, so it does not overlap Play
    // at 16.
    const std::tuple<QToolButton *, QString, QRect> buttons[] = {
        {f.SBtnPlay, QStringLiteral("Play"), {16, 5, 81, 32}},
        {f.SBtnStop, QStringLiteral("Stop"), {104, 5, 81, 32}},
        {f.SBtnShowMenyu, QStringLiteral("ShowMenu"), {200, 5, 81, 32}},
        {f.SBtnDir, QStringLiteral("DirectorySet"), {300, 5, 81, 32}},
        {f.SBtnCkose, QStringLiteral("Close"), {87, 5, 81, 32}},
    };
    for (const auto &[button, caption, place] : buttons) {
        EXPECT_EQ(button->text(), caption);
        EXPECT_EQ(button->geometry(), place) << caption.toStdString();
    }
    EXPECT_EQ(f.Panel2->height(), 41);
    // QRect::bottom() is top + height - 1, so this equality means the bar touches the window's
    // lower edge with no gap.
    EXPECT_EQ(f.Panel2->geometry().bottom(), f.height() - 1);
    EXPECT_EQ(f.Panel3->width(), 184);
    // A new size shows which parts move: Panel3 follows the right edge of the bar, while the
    // buttons on the left keep their distance from the left edge.
    f.resize(1000, 700);
    EXPECT_EQ(f.Panel3->geometry().right(), f.Panel2->contentsRect().right());
    EXPECT_EQ(f.SBtnDir->geometry().left(), 300);
    // The video area fills Panel1 inside its bevel.
    EXPECT_EQ(f.MSWebDVD1->parentWidget(), f.Panel1);
    EXPECT_EQ(f.MSWebDVD1->geometry(), f.Panel1->contentsRect());
}

TEST(MainWindowPlacement, FromTheSettingsFileOrCentred)
{
    struct Case {
        const char *name;
        QByteArray ini;
        // INT_MIN marks centring here because -1 is itself a coordinate that some rows expect
        // literally.
        int left, top, width, height;  // INT_MIN: centred over the screen
        int savedLeft, savedTop;
    };
    const int centred = INT_MIN;
    // Centring needs both stored coordinates to be -1, which is also what a missing key reads as.
    // A lone FormLeft=33 therefore puts the window at 33, -1. Section and key names match in any
    // case, an unreadable number falls back to the default (abc gives 900), and hexadecimal is
    // accepted (0x1F4 gives 500).
    const Case cases[] = {
        {"no file", {}, centred, centred, 900, 675, -1, -1},
        {"stored values", "[Form]\nFormTop=107\nFormLeft=201\nFormWidth=640\nFormHeight=480\n", 201, 107, 640, 480, 201, 107},
        {"-1/-1 centres", "[Form]\nFormTop=-1\nFormLeft=-1\nFormWidth=700\nFormHeight=501\n", centred, centred, 700, 501, -1, -1},
        {"only FormLeft stored", "[form]\nformleft=33\n", 33, -1, 900, 675, 33, -1},
        {"only FormTop -1 is used as stored", "[Form]\nFormTop=-1\nFormLeft=5\n", 5, -1, 900, 675, 5, -1},
        {"garbage width", "[Form]\nFormWidth=abc\nFormHeight=0x1F4\n", centred, centred, 900, 500, -1, -1},
    };
    for (const Case &c : cases) {
        Window w;
        if (!c.ini.isEmpty())
            w.writeIni(c.ini);
        w.create();
        // The stored numbers describe the window with its frame, so the comparison uses
        // frameGeometry() rather than geometry().
        const QRect outer = w.form->frameGeometry();
        // Integer division truncates toward zero.
        const int left = c.left == centred ? (screen().width() - c.width) / 2 : c.left;
        // On a 1280 x 1024 screen, for example, the default 900 x 675 window would land at left
        // 380 / 2 = 190 and top 349 / 2 = 174.
        const int top = c.top == centred ? (screen().height() - c.height) / 2 : c.top;
        EXPECT_EQ(outer, QRect(left, top, c.width, c.height)) << c.name;
        // SavedLeft and SavedTop keep the values as read, not the computed position, so a centred
        // window still reports -1.
        EXPECT_EQ(w.form->SavedLeft, c.savedLeft) << c.name;
        EXPECT_EQ(w.form->SavedTop, c.savedTop) << c.name;
    }
    // An odd difference is truncated toward zero: (801 - 900) / 2 is -49 on an 801-wide screen.
    EXPECT_EQ((801 - 900) / 2, -49);
}

TEST(MainWindowPlacement, DefaultDirectoryIsTheExecutablesWithItsSeparator)
{
    Window w;
    w.create();
    EXPECT_EQ(w.form->DVDDir, w.dir.path() + QLatin1Char('/'));
    EXPECT_FALSE(w.form->IsPlaying);
}

TEST(TransportPlay, PlaysADirectoryHoldingVideoTs)
{
    Window w;
    w.create();
    w.form->DVDDir = w.videoTs();
    w.form->SBtnPlay->click();
    // The box shows the bare directory and nothing else. It comes up even when everything is in
    // order.
    EXPECT_EQ(w.dialogs.log, QStringList{QStringLiteral("message:") + w.form->DVDDir});
    EXPECT_EQ(w.control->calls, (QStringList{QStringLiteral("DVDDirectory(") + w.form->DVDDir + QLatin1Char(')'),
                                            "Play", "PostStartCall"}));
    EXPECT_TRUE(w.form->IsPlaying);
}

// While Play's box is up (a real one runs a modal loop) the control is readied, before any call
// on it; a control that fails to get ready still plays.
TEST(TransportPlay, TheControlIsReadiedWhileTheBoxIsUp)
{
    for (const bool readyFails : {false, true}) {
        SCOPED_TRACE(readyFails ? "failing" : "ready");
        Window w;
        w.create();
        w.form->DVDDir = w.videoTs();
        if (readyFails)
            w.control->failing = {QStringLiteral("prepareToPlay")};
        // Both start values are ones the checks below reject. If the box never came up, an empty
        // list would otherwise pass as "no calls yet".
        int preparedWhileUp = -1;
        QStringList callsWhileUp{QStringLiteral("not asked")};
        w.dialogs.onMessage = [&](const QString &) {
            // Running pending events stands in for the modal loop of a real box, so work queued
            // before the box opened gets its turn here.
            QCoreApplication::processEvents();
            preparedWhileUp = w.control->prepared;
            callsWhileUp = w.control->calls;
        };
        w.form->SBtnPlay->click();
        EXPECT_EQ(preparedWhileUp, 1);
        EXPECT_TRUE(callsWhileUp.isEmpty()) << callsWhileUp.join(QLatin1Char(' ')).toStdString();
        // The expected calls are the same in both rounds. Preparation is counted in prepared and
        // does not appear in calls, and its failure neither stops Play nor raises another message.
        EXPECT_EQ(w.control->calls, (QStringList{QStringLiteral("DVDDirectory(") + w.form->DVDDir + QLatin1Char(')'),
                                                "Play", "PostStartCall"}));
        EXPECT_TRUE(w.form->IsPlaying);
        // Still one after the whole command: Play does not prepare the control a second time once
        // the box is gone.
        EXPECT_EQ(w.control->prepared, 1);
    }
}

// A quit signal while Play's box is up closes the window and ends the box's loop: Play then
// calls nothing on the control (no disc opened on the way out).
TEST(TransportPlay, AWindowClosedWhileTheBoxIsUpPlaysNothing)
{
    Window w;
    w.create();
    w.form->DVDDir = w.videoTs();
    bool closed = false;
    // The close arrives from inside Play, before it has reached the control. IsPlaying is still
    // false then, so the close itself has nothing to stop and the call list can stay empty.
    w.dialogs.onMessage = [&](const QString &) { closed = w.closeWindow(); };
    w.form->SBtnPlay->click();
    // Without an accepted close, the empty call list below would say nothing about this situation.
    ASSERT_TRUE(closed);
    EXPECT_TRUE(w.control->calls.isEmpty()) << w.control->calls.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(w.form->IsPlaying);
}

TEST(TransportPlay, MessagesAndFailures)
{
    struct Case {
        const char *name;
        // A function rather than a string, because the path depends on the temporary folder of a
        // Window that does not exist until the loop creates it.
        std::function<QString(Window &)> dvdDir;
        // Name of the one control call that is made to fail; empty lets them all succeed.
        QString failing;
        QStringList (*expectedLog)(const QString &dir);
        QStringList (*expectedCalls)(const QString &dir);
        bool playing;
    };
    // The rows follow Play's order of checks. A path that is neither a directory nor an image
    // stops it before the control is touched. The case-sensitive VIDEO_TS test comes after
    // DVDDirectory has been set, so those rows still show that one call. A failing control call
    // ends the command silently, and IsPlaying becomes true only once PostStartCall has succeeded.
    const Case cases[] = {
        {"missing directory", [](Window &w) { return w.dir.filePath(QStringLiteral("gone/VIDEO_TS/")); }, {},
         [](const QString &d) { return QStringList{"message:" + d, "beep", "message:No Directory \r\nDVDDirectory = " + d}; },
         [](const QString &) { return QStringList{}; }, false},
        {"empty directory", [](Window &) { return QString(); }, {},
         [](const QString &) { return QStringList{"message:", "beep", "message:No Directory \r\nDVDDirectory = "}; },
         [](const QString &) { return QStringList{}; }, false},
        {"no VIDEO_TS in the path", [](Window &w) { return w.dir.path() + QLatin1Char('/'); }, {},
         [](const QString &d) { return QStringList{"message:" + d, "message:No VIDEO_TS \r\nDVDDirectory = " + d}; },
         [](const QString &d) { return QStringList{"DVDDirectory(" + d + ")"}; }, false},
        {"lower-case video_ts", [](Window &w) { QDir(w.dir.path()).mkpath("video_ts"); return w.dir.filePath("video_ts/"); }, {},
         [](const QString &d) { return QStringList{"message:" + d, "message:No VIDEO_TS \r\nDVDDirectory = " + d}; },
         [](const QString &d) { return QStringList{"DVDDirectory(" + d + ")"}; }, false},
        {"a disc image plays without the folder's name test", [](Window &w) { return w.image(); }, {},
         [](const QString &d) { return QStringList{"message:" + d}; },
         [](const QString &d) { return QStringList{"DVDDirectory(" + d + ")", "Play", "PostStartCall"}; }, true},
        {"a file that is no image is no directory", [](Window &w) { return w.image(false); }, {},
         [](const QString &d) { return QStringList{"message:" + d, "beep", "message:No Directory \r\nDVDDirectory = " + d}; },
         [](const QString &) { return QStringList{}; }, false},
        {"failing directory write", [](Window &w) { return w.videoTs(); }, "DVDDirectory",
         [](const QString &d) { return QStringList{"message:" + d}; },
         [](const QString &d) { return QStringList{"DVDDirectory(" + d + ")"}; }, false},
        {"failing Play", [](Window &w) { return w.videoTs(); }, "Play",
         [](const QString &d) { return QStringList{"message:" + d}; },
         [](const QString &d) { return QStringList{"DVDDirectory(" + d + ")", "Play"}; }, false},
        {"failing PostStartCall", [](Window &w) { return w.videoTs(); }, "PostStartCall",
         [](const QString &d) { return QStringList{"message:" + d}; },
         [](const QString &d) { return QStringList{"DVDDirectory(" + d + ")", "Play", "PostStartCall"}; }, false},
    };
    for (const Case &c : cases) {
        Window w;
        w.create();
        // Set after create(), since construction fills DVDDir with its default.
        w.form->DVDDir = c.dvdDir(w);
        if (!c.failing.isEmpty())
            w.control->failing = {c.failing};
        w.form->SBtnPlay->click();
        EXPECT_EQ(w.dialogs.log, c.expectedLog(w.form->DVDDir)) << c.name;
        EXPECT_EQ(w.control->calls, c.expectedCalls(w.form->DVDDir)) << c.name;
        EXPECT_EQ(w.form->IsPlaying, c.playing) << c.name;
        // A control failure during Play raises no error box, unlike a failure while the window
        // closes.
        EXPECT_TRUE(w.dialogs.errors().isEmpty()) << c.name;
    }
}

TEST(TransportPlay, AnImageStaysDvdDirThroughStopAndPlayAndIsWrittenAtClose)
{
    Window w;
    w.create();
    w.form->DVDDir = w.image();
    w.form->SBtnPlay->click();
    w.form->SBtnStop->click();
    // Stop followed by a second Play would expose any change to DVDDir along the way: the image's
    // path must still pass the directory check.
    w.form->SBtnPlay->click();
    const QString d = w.form->DVDDir;
    EXPECT_EQ(d, w.image());
    EXPECT_EQ(w.control->calls, (QStringList{"DVDDirectory(" + d + ")", "Play", "PostStartCall", "PreStopCall", "Stop",
                                             "DVDDirectory(" + d + ")", "Play", "PostStartCall"}));
    EXPECT_EQ(w.dialogs.log, (QStringList{"message:" + d, "message:" + d})) << "no No Directory on the second Play";
    EXPECT_TRUE(w.closeWindow());
    // Destroying the form writes the settings, so the file is read back after this and before the
    // temporary folder disappears.
    w.form.reset();
    EXPECT_EQ(IniFile(w.iniPath()).readString(QStringLiteral("Option"), QStringLiteral("DVDDirectory"), {}), d);
}

TEST(ChosenDisc, TheControlLearnsWhatPlayWouldPlay)
{
    // A stored folder equal to the executable's own counts as no choice, because closing writes
    // the default back even when the user never picked a disc.
    const struct {
        const char *name;
        QByteArray ini; // "<dir>" stands for the executable's folder, "<disc>" for a disc folder
        const char *chosen; // the same placeholders; empty when nothing is chosen
    } cases[] = {
        {"no settings", {}, ""},
        {"a remembered folder", "[Option]\nDVDDirectory=<disc>\n", "<disc>"},
        {"the default written back by an earlier Close", "[Option]\nDVDDirectory=<dir>\n", ""},
    };
    for (const auto &c : cases) {
        Window w;
        const QString exeDir = w.dir.path() + QLatin1Char('/');
        // The text is taken by value because replace() edits it in place. videoTs() runs on every
        // call, so the disc folder exists even in rows that don't mention it.
        const auto fill = [&](QByteArray text) {
            return QString::fromUtf8(text.replace("<dir>", exeDir.toUtf8()).replace("<disc>", w.videoTs().toUtf8()));
        };
        if (!c.ini.isEmpty())
            w.writeIni(fill(c.ini).toUtf8());
        w.create();
        EXPECT_EQ(w.control->chosenDisc, fill(c.chosen)) << c.name;
        EXPECT_TRUE(w.control->calls.isEmpty()) << c.name << ": telling it calls nothing on the disc";
    }
    Window w;
    w.create();
    // playFolder() must pass the disc on as well, not just the constructor reading the settings.
    w.form->playFolder(w.image());
    EXPECT_EQ(w.control->chosenDisc, w.image()) << "a disc handed over";
}

TEST(TransportPlay, PlayWhilePlayingRunsAgainAndAFailingMessageBoxEndsTheCommand)
{
    Window w;
    w.create();
    w.form->DVDDir = w.videoTs();
    w.form->SBtnPlay->click();
    w.form->SBtnPlay->click();
    // The list is never cleared between clicks, so two entries mean the second Play ran in full
    // although IsPlaying was already true.
    EXPECT_EQ(w.control->calls.count(QStringLiteral("Play")), 2);

    Window v;
    v.create();
    v.form->DVDDir = v.videoTs();
    // The box comes before any control call, so an exception from it leaves the control untouched.
    // click() is expected to return normally, which means the exception stays inside the form.
    v.dialogs.onMessage = [](const QString &) { throw std::runtime_error("no display"); };
    v.form->SBtnPlay->click();
    EXPECT_TRUE(v.control->calls.isEmpty());
    EXPECT_FALSE(v.form->IsPlaying);
}

TEST(TransportStop, CallsTheControlWhateverIsPlayingSaysAndKeepsTheFlagOnFailure)
{
    // Stop ignores IsPlaying when deciding whether to call the control, and clears it only after
    // both calls succeed. A failing PreStopCall means Stop is not attempted.
    const std::tuple<const char *, bool, QString, QStringList, bool> cases[] = {
        {"stop while nothing plays", false, {}, {"PreStopCall", "Stop"}, false},
        {"stop while playing", true, {}, {"PreStopCall", "Stop"}, false},
        {"failing PreStopCall", true, "PreStopCall", {"PreStopCall"}, true},
        {"failing Stop", true, "Stop", {"PreStopCall", "Stop"}, true},
    };
    for (const auto &[name, playing, failing, calls, playingAfter] : cases) {
        Window w;
        w.create();
        // Setting the flag directly avoids a Play, so the call list holds nothing but what Stop
        // does.
        w.form->IsPlaying = playing;
        if (!failing.isEmpty())
            w.control->failing = {failing};
        w.form->SBtnStop->click();
        EXPECT_EQ(w.control->calls, calls) << name;
        EXPECT_EQ(w.form->IsPlaying, playingAfter) << name;
        // The Stop button swallows a control failure without any message.
        EXPECT_TRUE(w.dialogs.log.isEmpty()) << name;
    }
}

TEST(CloseSequence, StopsOnceInTheCloseQueryAndNothingAtDestroy)
{
    Window w;
    w.create();
    w.form->IsPlaying = true;
    EXPECT_TRUE(w.closeWindow());
    EXPECT_EQ(w.control->calls, (QStringList{"PreStopCall", "Stop"}));
    // The accepted close has already stopped playback, so clearing the list here leaves room for
    // calls made by the destruction alone.
    w.control->calls.clear();
    ScriptedControl *control = w.control;
    QStringList *calls = &control->calls;
    QObject::connect(control, &QObject::destroyed, [calls] { EXPECT_TRUE(calls->isEmpty()); });
    w.form.reset();
    EXPECT_TRUE(w.dialogs.errors().isEmpty());
}

TEST(CloseSequence, NotPlayingCallsNothing)
{
    Window w;
    w.create();
    // The close path does look at IsPlaying, whereas the Stop button calls the control regardless.
    EXPECT_TRUE(w.closeWindow());
    EXPECT_TRUE(w.control->calls.isEmpty());
}

TEST(CloseSequence, AFailingStopKeepsTheWindowOpenAndTheNextCloseTriesAgain)
{
    Window w;
    w.create();
    w.form->IsPlaying = true;
    w.control->failing = {QStringLiteral("Stop")};
    // A failed stop vetoes the close and leaves IsPlaying set, which is what makes the next close
    // try again.
    EXPECT_FALSE(w.closeWindow());
    EXPECT_TRUE(w.form->IsPlaying);
    EXPECT_EQ(w.dialogs.errors(), QStringList{QStringLiteral("scripted failure: Stop.")});
    w.control->failing.clear();
    EXPECT_TRUE(w.closeWindow());
    EXPECT_FALSE(w.form->IsPlaying);
    // The retry starts over with PreStopCall; it does not resume at the call that failed.
    EXPECT_EQ(w.control->calls, (QStringList{"PreStopCall", "Stop", "PreStopCall", "Stop"}));
}

TEST(CloseSequence, DestroyWritesTheSettingsInOrderEvenWhenTheStopFails)
{
    Window w;
    w.create();
    w.form->show();
    // This folder need not exist: the path is written as it stands, without the checks Play makes.
    w.form->DVDDir = QStringLiteral("/media/disc/VIDEO_TS/");
    w.form->IsPlaying = true;
    w.control->failing = {QStringLiteral("PreStopCall")};
    const QRect outer = w.form->frameGeometry();
    // No close event comes first, so the destructor itself attempts the stop. Its failure is
    // reported once and must not prevent the settings from being written.
    w.form.reset();
    EXPECT_EQ(w.dialogs.errors(), QStringList{QStringLiteral("scripted failure: PreStopCall.")});

    QFile file(w.iniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QString expected = QStringLiteral("[Form]\nFormTop=%1\nFormLeft=%2\nFormWidth=%3\nFormHeight=%4\n[Option]\n"
                                            "DVDDirectory=/media/disc/VIDEO_TS/\n")
                                 .arg(outer.top()).arg(outer.left()).arg(outer.width()).arg(outer.height());
    // simplified() turns each run of whitespace into one space, so line endings and blank lines
    // between sections don't matter, while the order of sections and keys still does.
    EXPECT_EQ(text.simplified(), expected.simplified());
    EXPECT_TRUE(text.indexOf(QStringLiteral("FormTop")) < text.indexOf(QStringLiteral("DVDDirectory")));
}

TEST(CloseSequence, WhereWindowsCannotBePlacedTheStoredPositionStays)
{
    // With 107/201 stored, the wayland rows must write 107/201 back although the window was asked
    // to move, while xcb writes the current frame position. The size is taken from the window in
    // every row.
    const struct {
        const char *platform;
        QByteArray ini;
        bool keepsStored;
    } cases[] = {
        {"wayland", "[Form]\nFormTop=107\nFormLeft=201\nFormWidth=640\nFormHeight=480\n", true},
        {"wayland-egl", "[Form]\nFormTop=107\nFormLeft=201\nFormWidth=640\nFormHeight=480\n", true},
        {"wayland", {}, true}, // nothing stored: -1/-1 is written, the centring mark
        {"xcb", "[Form]\nFormTop=107\nFormLeft=201\nFormWidth=640\nFormHeight=480\n", false},
    };
    for (const auto &c : cases) {
        // The pretended name outlives the Window's form on purpose: it stays in force through the
        // destructor that writes the position, and is then reset so later tests see the real
        // platform.
        platform::pretendPlatformName(QString::fromLatin1(c.platform));
        Window w;
        if (!c.ini.isEmpty())
            w.writeIni(c.ini);
        w.create();
        w.form->show();
        w.form->resize(700, 500);
        w.form->move(33, 44);
        const QRect outer = w.form->frameGeometry();
        // Copied now because the form is gone by the time the file is read.
        const int savedTop = w.form->SavedTop, savedLeft = w.form->SavedLeft;
        w.form.reset();
        platform::pretendPlatformName(std::nullopt);
        IniFile settings(w.iniPath());
        const QString form = QStringLiteral("Form");
        // The fallback of 0 differs from the -1 expected when nothing was stored, so a key that
        // was never written cannot pass for the centring mark.
        EXPECT_EQ(settings.readInteger(form, QStringLiteral("FormTop"), 0), c.keepsStored ? savedTop : outer.top()) << c.platform;
        EXPECT_EQ(settings.readInteger(form, QStringLiteral("FormLeft"), 0), c.keepsStored ? savedLeft : outer.left()) << c.platform;
        EXPECT_EQ(settings.readInteger(form, QStringLiteral("FormWidth"), 0), outer.width()) << c.platform << ": the size applies";
        EXPECT_EQ(settings.readInteger(form, QStringLiteral("FormHeight"), 0), outer.height()) << c.platform;
    }
}

TEST(CloseSequence, ARefusedWriteIsReported)
{
    Window w;
    w.create();
    // The settings path's directory is a regular file: no write can succeed, even as root.
    QFile blocker(w.dir.filePath(QStringLiteral("notadir")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Built by hand because Window's own form is tied to a writable settings path. Its messages
    // still reach w.dialogs, although it does not belong to w.
    auto form = std::make_unique<TForm1>([](QWidget *parent) { return new ScriptedControl(parent); },
                                         w.dir.filePath(QStringLiteral("notadir/Cordalune.ini")),
                                         w.dir.path() + QLatin1Char('/'));
    form.reset();
    // This form writes to the usual path and succeeds, so the single error counted below comes
    // from the blocked one.
    w.form.reset();
    // Fatal, because first() on the next line must not be called on an empty list.
    ASSERT_EQ(w.dialogs.errors().size(), 1);
    EXPECT_TRUE(w.dialogs.errors().first().contains(QStringLiteral("notadir/Cordalune.ini")));
}

TEST(TransportClose, CloseButtonClosesTheWindow)
{
    Window w;
    w.create();
    // The window has to be visible first, or finding it hidden after the click would prove
    // nothing.
    w.form->show();
    w.form->IsPlaying = true;
    w.form->SBtnCkose->click();
    EXPECT_FALSE(w.form->isVisible());
    EXPECT_EQ(w.control->calls, (QStringList{"PreStopCall", "Stop"}));
}

TEST(MainWindowLayout, TheFiveButtonsAreAlikeWithAFaceAndLineUp)
{
    Window w;
    w.create();
    TForm1 &f = *w.form;
    f.show();
    f.resize(900, 600);
    const QToolButton *buttons[] = {f.SBtnPlay, f.SBtnStop, f.SBtnShowMenyu, f.SBtnDir, f.SBtnCkose};
    for (const QToolButton *button : buttons) {
        EXPECT_FALSE(button->autoRaise()) << button->objectName().toStdString() << " is drawn flat";
        EXPECT_EQ(button->size(), QSize(81, 32)) << button->objectName().toStdString();
        // Every button's top is 5 pixels into the bar, Close's too.
        EXPECT_EQ(button->mapTo(f.Panel2, QPoint(0, 0)).y(), 5) << button->objectName().toStdString();
    }
    // right() + 1 is the first pixel past the bar's contents, less 184 gives Panel3's left edge,
    // and 87 is the button's offset inside it. With contents from 0 to 899 that is 900 - 184 + 87
    // = 803, and the button's 81 pixels end 16 short of the edge.
    EXPECT_EQ(f.SBtnCkose->mapTo(f.Panel2, QPoint(0, 0)).x(), f.Panel2->contentsRect().right() + 1 - 184 + 87);
}
