// The directory dialog from the main window: DirectorySet, then Play and the settings file.

#include "dir/dirdialog.h"
#include "dir/directorylist.h"
#include "player/player.h"
#include "settings/inifile.h"
#include "tests/support/dialogrunner.h"
#include "tests/dir/dirfixture.h"
#include "tests/support/scriptedcontrol.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <memory>

namespace {

// Drives the real main window and dialog, with a scripted control in place of the player and a
// settings file in the scratch directory.
class DirectorySetTest : public DirTest {
protected:
    std::unique_ptr<TForm1> makeMainWindow()
    {
        // Keeps the control it makes, so that a test can read the calls the window sends it. The
        // lambda holds the fixture's `this`.
        auto factory = [this](QWidget *parent) {
            control = new ScriptedControl(parent);
            return control;
        };
        return std::make_unique<TForm1>(factory, settingsPath(), chosen(dir()));
    }

    QString settingsPath() const { return scratch.path() + QStringLiteral("/Cordalune.ini"); }

    // Opens the dialog through DirectorySet; `use` sees the open dialog and must close it.
    void directorySet(TForm1 &form, const std::function<void(TForm2 &)> &use)
    {
        // Form2 is read only when the second callable runs, because the click is what creates the
        // dialog.
        runModal([&] { form.SBtnDirClick(form.SBtnDir); }, [&] { use(*form.Form2); });
    }

    // Null until the factory has run.
    ScriptedControl *control = nullptr;
};

// Uses the frame, so the title bar counts, and the full screen rather than the area free of
// panels. Halves are cut: a frame 401 wide on a screen of 1920 at x 0 must start at 759.
bool isCentred(const QWidget &window)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize outer = window.frameGeometry().size();
    return window.frameGeometry().topLeft()
        == QPoint(screen.x() + (screen.width() - outer.width()) / 2, screen.y() + (screen.height() - outer.height()) / 2);
}

TEST_F(DirectorySetTest, EachOpeningIsAFreshCentredInstanceOnTheThenCurrentDvdDir)
{
    const QString first = dir(QStringLiteral("First"));
    const QString second = dir(QStringLiteral("Second/VIDEO_TS"));
    auto form = makeMainWindow();
    form->DVDDir = chosen(first);

    // Turns null when the dialog is destroyed, which shows whether the window lets go of it.
    QPointer<TForm2> firstDialog;
    QString firstStart;
    bool firstCentred = false;
    directorySet(*form, [&](TForm2 &dialog) {
        firstDialog = &dialog;
        // EXPECT and not ASSERT inside these callbacks: a failed ASSERT would return before the
        // click that closes the dialog.
        EXPECT_TRUE(settled(*dialog.DirectoryListBox1));
        firstStart = dialog.DirectoryListBox1->directory();
        firstCentred = dialog.isVisible() && isCentred(dialog);
        EXPECT_TRUE(moveAndWait(*dialog.DirectoryListBox1, second));
        dialog.SBtnSetDirectory->click();
    });
    EXPECT_EQ(firstStart, QDir::toNativeSeparators(first));
    EXPECT_TRUE(firstCentred);
    // The stored value ends in a separator, as chosen() builds it.
    EXPECT_EQ(form->DVDDir, chosen(second));

    QPointer<TForm2> secondDialog;
    QString secondStart;
    bool secondCentred = false;
    bool firstReleased = false;
    directorySet(*form, [&](TForm2 &dialog) {
        secondDialog = &dialog;
        EXPECT_TRUE(settled(*dialog.DirectoryListBox1));
        secondStart = dialog.DirectoryListBox1->directory();
        secondCentred = dialog.isVisible() && isCentred(dialog);
        // Read while the second dialog is open: the first must be gone by then.
        firstReleased = firstDialog.isNull();
        dialog.SBtnCancel->click();
    });
    EXPECT_TRUE(firstReleased);
    // A closed dialog still exists at this point; its deletion is only posted.
    EXPECT_NE(secondDialog.data(), nullptr);
    EXPECT_EQ(secondStart, QDir::toNativeSeparators(second));
    EXPECT_TRUE(secondCentred);
    // Cancel leaves the directory as the first dialog set it.
    EXPECT_EQ(form->DVDDir, chosen(second));

    // Posted deletions normally wait for an event loop, so they are carried out here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(secondDialog.isNull());
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(QLatin1Char('\n')).toStdString();
}

// DirectorySet on a stored folder that is gone: the report comes during the dialog's creation,
// before the dialog shows; the dialog then opens all the same.
TEST_F(DirectorySetTest, AMissingDvdDirIsReportedBeforeTheDialogShows)
{
    auto form = makeMainWindow();
    form->DVDDir = chosen(dir() + QStringLiteral("/gone"));
    QStringList dialogShownAtReport;
    // Runs at the moment of the report, when Form2 may not be set yet, hence the null check.
    dialogs.onErrorReport = [&](const QString &) {
        dialogShownAtReport << (form->Form2 && form->Form2->isVisible() ? QStringLiteral("shown") : QStringLiteral("not shown"));
    };
    bool opened = false;
    directorySet(*form, [&](TForm2 &dialog) {
        opened = dialog.isVisible();
        dialog.SBtnCancel->click();
    });
    // One element also means that the report came just once.
    EXPECT_EQ(dialogShownAtReport, QStringList{QStringLiteral("not shown")});
    EXPECT_TRUE(opened);
    EXPECT_EQ(dialogs.errors().size(), 1);
}

TEST_F(DirectorySetTest, TheChosenDirectoryIsPlayedAndStoredAtExit)
{
    // The space, brackets and "#" must reach the player and the settings file unchanged.
    const QString disc = dir(QStringLiteral("My Disc (copy) #1/VIDEO_TS"));
    auto form = makeMainWindow();
    ASSERT_NE(control, nullptr);

    directorySet(*form, [&](TForm2 &dialog) {
        EXPECT_TRUE(moveAndWait(*dialog.DirectoryListBox1, disc));
        dialog.SBtnSetDirectory->click();
    });
    ASSERT_EQ(form->DVDDir, chosen(disc));

    // Drops the calls made so far, so that the list below starts with Play's click.
    control->takeCalls();
    form->SBtnPlayClick(form->SBtnPlay);
    const QStringList calls = control->takeCalls();
    const qsizetype handed = calls.indexOf(QStringLiteral("DVDDirectory(%1)").arg(chosen(disc)));
    ASSERT_GE(handed, 0) << calls.join(QLatin1Char(' ')).toStdString();
    // The directory has to be handed over before playing starts. A missing Play gives -1 and fails
    // as well.
    EXPECT_GT(calls.indexOf(QStringLiteral("Play")), handed);
    // value(0) gives an empty string when there was no message, so the check fails instead of
    // reading past the end.
    EXPECT_EQ(dialogs.messages().value(0), chosen(disc));

    // Destroying the window is what writes the settings, so the file is read only afterwards.
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(IniFile(settingsPath()).readString(QStringLiteral("Option"), QStringLiteral("DVDDirectory"), QString()),
              chosen(disc));
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(QLatin1Char('\n')).toStdString();
}

} // namespace
