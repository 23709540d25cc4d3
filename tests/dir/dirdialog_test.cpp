// The directory dialog on its own: its window, its buttons, FormCreate's move and its failures.

#include "dir/dirdialog.h"
#include "dir/directorylist.h"
#include "dir/volumeselector.h"
#include "tests/support/dialogrunner.h"
#include "tests/dir/dirfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStorageInfo>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

using DirDialog = DirTest;

// Centres on the whole screen, not the part left free by panels, and counts the window frame in
// the size. Halves are cut to whole pixels: a frame 319 wide on a screen 1920 wide starting at 0
// gives x = 1601 / 2 = 800.
QPoint centredTopLeft(const QWidget &window)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize outer = window.frameGeometry().size();
    return {screen.x() + (screen.width() - outer.width()) / 2, screen.y() + (screen.height() - outer.height()) / 2};
}

// Compares each entry's full path as an exact string and gives the first row that matches. The
// result is -1 when the path is not listed, so callers assert it is at least 0 before using it as
// a row.
int rowOf(const DirectoryList &list, const QString &path)
{
    for (int row = 0; row < list.count(); ++row)
        if (list.entryPath(row) == path)
            return row;
    return -1;
}

TEST_F(DirDialog, IsAFixedCentredWindowWithoutMinimiseOrMaximise)
{
    QString dvdDir;
    // The dialog is not shown in this test, so its title, size and place must all be there once it
    // is constructed.
    TForm2 dialog(dvdDir);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Form2"));
    EXPECT_EQ(dialog.size(), QSize(319, 334));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dialog.frameGeometry().topLeft(), centredTopLeft(dialog));
    EXPECT_TRUE(dialogs.log.isEmpty());
}

TEST_F(DirDialog, SetDirectoryAppendsOneSeparatorAlways)
{
    const QString disc = dir(QStringLiteral("Disc/VIDEO_TS"));
    struct Case {
        const char *name;
        QString dvdDir;
        QString expected;
    };
    // A stored path comes out with one separator at its end whether or not it went in with one.
    // The root is itself a separator and still gets another appended, so "/" becomes "//".
    const Case cases[] = {
        {"subdirectory", disc, chosen(disc)},
        {"stored with its separator", chosen(disc), chosen(disc)},
        {"volume root", QStringLiteral("/"), QStringLiteral("//")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog writes its answer into the string it was constructed with, so each case works
        // on a copy and the table stays as it is.
        QString dvdDir = c.dvdDir;
        TForm2 dialog(dvdDir);
        // SetDirectory stores the directory the list is on, so the list must have arrived there
        // before the click.
        ASSERT_TRUE(settled(*dialog.DirectoryListBox1));
        dialog.SBtnSetDirectory->click();
        EXPECT_EQ(dvdDir, c.expected);
    }
    EXPECT_TRUE(dialogs.log.isEmpty()) << dialogs.log.join(QLatin1Char('\n')).toStdString();
}

// The list is moved away from the starting directory before each way out. Had it stayed there, a
// Cancel that stored the list's directory could not be told from one that left dvdDir alone.
TEST_F(DirDialog, EveryWayOutEndsTheModalLoopAndOnlySetDirectoryChangesDvdDir)
{
    const QString start = dir(QStringLiteral("Start"));
    const QString elsewhere = dir(QStringLiteral("Elsewhere"));
    struct Case {
        const char *name;
        std::function<void(TForm2 &)> leave;
        bool changes;
    };
    const Case cases[] = {
        {"SetDirectory", [](TForm2 &d) { d.SBtnSetDirectory->click(); }, true},
        {"Cancel", [](TForm2 &d) { d.SBtnCancel->click(); }, false},
        {"close box", [](TForm2 &d) { d.close(); }, false},
        {"Escape", [](TForm2 &d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString dvdDir = chosen(start);
        TForm2 dialog(dvdDir);
        // Starts false, so the test also fails if exec() returns without the second callable
        // having run.
        bool wasShown = false;
        // exec() does not return until the dialog ends, so the moving and leaving has to happen in
        // the second callable, while the modal loop runs.
        runModal([&] { dialog.exec(); }, [&] {
            wasShown = dialog.isVisible();
            EXPECT_TRUE(moveAndWait(*dialog.DirectoryListBox1, elsewhere));
            c.leave(dialog);
        });
        EXPECT_TRUE(wasShown);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dvdDir, c.changes ? chosen(elsewhere) : chosen(start));
    }
}

// An empty string is no error: nothing is reported, the list stays at dir(), and the string
// remains empty because SetDirectory was not clicked.
TEST_F(DirDialog, AnEmptyDvdDirLeavesTheListWhereItIs)
{
    QString dvdDir;
    TForm2 dialog(dvdDir);
    ASSERT_TRUE(settled(*dialog.DirectoryListBox1));
    EXPECT_EQ(dialog.DirectoryListBox1->directory(), QDir::toNativeSeparators(dir()));
    EXPECT_TRUE(dialogs.log.isEmpty());
    EXPECT_TRUE(dvdDir.isEmpty());
}

TEST_F(DirDialog, ADiscImageOpensTheListOnItsFolderQuietly)
{
    const QString folder = dir(QStringLiteral("Images"));
    QFile image(folder + QStringLiteral("/film.iso"));
    // The file has the name of an image but no content, so the folder must be found from the path
    // alone.
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.close();
    QString dvdDir = QDir::toNativeSeparators(image.fileName());
    // dvdDir is handed to the dialog by reference, so the last check needs a copy taken
    // beforehand.
    const QString stored = dvdDir;
    TForm2 dialog(dvdDir);
    ASSERT_TRUE(settled(*dialog.DirectoryListBox1));
    EXPECT_EQ(dialog.DirectoryListBox1->directory(), QDir::toNativeSeparators(folder));
    EXPECT_TRUE(dialogs.log.isEmpty()) << dialogs.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dvdDir, stored) << "until SetDirectory";
}

TEST_F(DirDialog, AMissingDvdDirReportsOnceAndTheDialogStillWorks)
{
    QString dvdDir = chosen(dir() + QStringLiteral("/gone/VIDEO_TS"));
    const QString stored = dvdDir;
    TForm2 dialog(dvdDir);
    ASSERT_TRUE(settled(*dialog.DirectoryListBox1));
    // The whole log is compared, not just the errors, so a second report or a message of another
    // kind fails too. The path in the message lacks the separator that dvdDir ends with.
    EXPECT_EQ(dialogs.log,
              QStringList{QStringLiteral("error:Cannot open directory %1: No such file or directory.")
                              .arg(QDir::toNativeSeparators(dir() + QStringLiteral("/gone/VIDEO_TS")))});
    EXPECT_EQ(dvdDir, stored);
    EXPECT_EQ(dialog.DirectoryListBox1->directory(), QDir::toNativeSeparators(dir()));

    const QString picked = dir(QStringLiteral("Found"));
    ASSERT_TRUE(moveAndWait(*dialog.DirectoryListBox1, picked));
    dialog.SBtnSetDirectory->click();
    EXPECT_EQ(dvdDir, chosen(picked));
    // Still the one report from opening: neither the later move nor SetDirectory added another.
    EXPECT_EQ(dialogs.errors().size(), 1);
}

// A disk that answers at once: the report comes while the dialog is being created, before the
// event loop turns and before anything is shown, as a direct call would give it.
TEST_F(DirDialog, AMissingDvdDirIsReportedDuringTheDialogsCreation)
{
    QString dvdDir = chosen(dir() + QStringLiteral("/gone/VIDEO_TS"));
    // Starts true, so a report that never comes fails the check below just as one that comes too
    // late does.
    bool shownAtTheReport = true;
    dialogs.onErrorReport = [&](const QString &) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        // topLevelWidgets() also returns hidden windows, the dialog under construction possibly
        // among them, so existence says nothing and visibility is what counts.
        shownAtTheReport = std::any_of(windows.cbegin(), windows.cend(), [](const QWidget *w) { return w->isVisible(); });
    };
    TForm2 dialog(dvdDir);
    // There is deliberately no settled() before this check: waiting would turn the event loop and
    // let a late report pass.
    EXPECT_EQ(dialogs.errors(), QStringList{QStringLiteral("Cannot open directory %1: No such file or directory.")
                                                .arg(QDir::toNativeSeparators(dir() + QStringLiteral("/gone/VIDEO_TS")))});
    EXPECT_FALSE(shownAtTheReport);
    EXPECT_EQ(dialog.DirectoryListBox1->directory(), QDir::toNativeSeparators(dir()));
}

TEST_F(DirDialog, AnUnreadableDvdDirReportsOnceAndTheDialogStillWorks)
{
    const QString locked = dir() + QStringLiteral("/Locked");
    // Declared before the dialog and so destroyed after it: the directory stays unreadable for the
    // dialog's whole life. Where that state cannot be set up, failure holds the reason and the
    // test is skipped with it.
    UnreadableScope unreadable(locked);
    if (!unreadable.failure.isEmpty())
        GTEST_SKIP() << unreadable.failure.toStdString();

    QString dvdDir = chosen(locked);
    TForm2 dialog(dvdDir);
    ASSERT_TRUE(settled(*dialog.DirectoryListBox1));
    EXPECT_EQ(dialogs.log, QStringList{QStringLiteral("error:Cannot open directory %1: Permission denied.")
                                           .arg(QDir::toNativeSeparators(locked))});
    EXPECT_EQ(dialog.DirectoryListBox1->directory(), QDir::toNativeSeparators(dir()));
    dialog.SBtnSetDirectory->click();
    // What is stored is the directory the list fell back to, not the one that could not be opened.
    EXPECT_EQ(dvdDir, chosen(dir()));
}

TEST_F(DirDialog, AnUnreadableSubdirectoryIsListedButOpeningItReports)
{
    const QString locked = dir() + QStringLiteral("/Locked");
    UnreadableScope unreadable(locked);
    if (!unreadable.failure.isEmpty())
        GTEST_SKIP() << unreadable.failure.toStdString();

    QString dvdDir = chosen(dir());
    TForm2 dialog(dvdDir);
    DirectoryList &list = *dialog.DirectoryListBox1;
    ASSERT_TRUE(settled(list));
    // The locked directory must still have a row of its own; only entering it fails.
    const int row = rowOf(list, locked);
    ASSERT_GE(row, 0);
    const int entries = list.count();
    list.setCurrentRow(row);
    QTest::keyClick(&list, Qt::Key_Return);
    // The report may come after the key press has returned, so the test waits for it first, and
    // then for the list to come to rest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.errors().isEmpty(); }, 5000));
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(dialogs.errors(), QStringList{QStringLiteral("Cannot open directory %1: Permission denied.")
                                                .arg(QDir::toNativeSeparators(locked))});
    EXPECT_EQ(list.directory(), QDir::toNativeSeparators(dir()));
    EXPECT_EQ(list.count(), entries);
    // A failed move must leave the process's current directory alone as well as the list's, or the
    // two would disagree.
    EXPECT_EQ(processCurrent(), resolved(dir()));
}

TEST_F(DirDialog, TheVolumeSelectorFollowsTheList)
{
    const QString disc = dir(QStringLiteral("Disc"));
    QString dvdDir = chosen(disc);
    TForm2 dialog(dvdDir);
    VolumeSelector &volumes = *dialog.DriveComboBox1;
    ASSERT_TRUE(settled(*dialog.DirectoryListBox1));
    // The selector shows the root of the file system that holds the directory. If the test
    // directory lies on the root file system this is already "/", and the move below then changes
    // no volume.
    EXPECT_EQ(volumes.currentRoot(), QStorageInfo(disc).rootPath());
    ASSERT_TRUE(moveAndWait(*dialog.DirectoryListBox1, QStringLiteral("/")));
    EXPECT_EQ(volumes.currentRoot(), QStringLiteral("/"));
    EXPECT_EQ(volumes.currentText(), QStorageInfo(QStringLiteral("/")).displayName());
}

// Picking a volume: the one the list is on keeps the list's directory, another goes to its root,
// one that cannot be entered reports and the selector returns to the list's volume. The other
// volumes are stand-ins added to the selector: a test machine need not have a second one.
TEST_F(DirDialog, PickingAVolumeMovesTheList)
{
    const QString disc = dir(QStringLiteral("Disc/VIDEO_TS"));
    const QString standIn = dir(QStringLiteral("Stand-in volume"));
    // Only a path is put together here; calling dir() with the name would create the directory.
    const QString gone = dir() + QStringLiteral("/Ejected volume");
    QString dvdDir = chosen(disc);
    TForm2 dialog(dvdDir);
    VolumeSelector &volumes = *dialog.DriveComboBox1;
    DirectoryList &list = *dialog.DirectoryListBox1;
    ASSERT_TRUE(settled(list));
    const int own = volumes.currentIndex();
    volumes.addItem(QStringLiteral("STAND-IN"), standIn);
    volumes.addItem(QStringLiteral("EJECTED"), gone);

    // Setting the index from code does not emit activated, which Qt keeps for the user's choice,
    // so the test emits it itself.
    emit volumes.activated(own);
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(list.directory(), QDir::toNativeSeparators(disc));
    EXPECT_TRUE(dialogs.log.isEmpty());

    volumes.setCurrentIndex(volumes.findData(standIn));
    emit volumes.activated(volumes.currentIndex());
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(list.directory(), QDir::toNativeSeparators(standIn));
    EXPECT_EQ(processCurrent(), resolved(standIn));
    EXPECT_TRUE(dialogs.log.isEmpty());

    volumes.setCurrentIndex(volumes.findData(gone));
    emit volumes.activated(volumes.currentIndex());
    ASSERT_TRUE(settled(list));
    EXPECT_EQ(dialogs.errors(), QStringList{QStringLiteral("Cannot open directory %1: No such file or directory.")
                                                .arg(QDir::toNativeSeparators(gone))});
    EXPECT_EQ(list.directory(), QDir::toNativeSeparators(standIn));
    EXPECT_EQ(volumes.currentRoot(), QStorageInfo(standIn).rootPath());
}

// The layout's fonts: the window's 12 pixels, the selector's and the list's 19, one family.
TEST_F(DirDialog, EachControlHasTheFontOfItsLayout)
{
    QString dvdDir = chosen(dir(QStringLiteral("Disc")));
    TForm2 dialog(dvdDir);
    const struct {
        const char *name;
        const QWidget *widget;
        int pixels;
    } cases[] = {
        {"Form2", &dialog, 12},
        {"DriveComboBox1", dialog.DriveComboBox1, 19},
        {"DirectoryListBox1", dialog.DirectoryListBox1, 19},
        {"SBtnSetDirectory", dialog.SBtnSetDirectory, 12},
        {"SBtnCancel", dialog.SBtnCancel, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // family() gives the name that was asked for, not the font found for it, so the check
        // holds on a machine without this font.
        EXPECT_EQ(c.widget->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        EXPECT_EQ(c.widget->font().pixelSize(), c.pixels);
    }
}

// A shown dialog's entries carry the style's icons: open folders down the path, closed ones for
// the subdirectories, the drive on every volume; entries a later move brings carry them too.
TEST_F(DirDialog, AShownDialogsEntriesCarryTheirIcons)
{
    const QString disc = dir(QStringLiteral("Disc/VIDEO_TS"));
    dir(QStringLiteral("Disc/Extras"));
    QString dvdDir = chosen(dir(QStringLiteral("Disc")));
    TForm2 dialog(dvdDir);
    DirectoryList &list = *dialog.DirectoryListBox1;
    ASSERT_TRUE(settled(list));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    // QIcon has no comparison of its own, so icons are compared by the pixels they draw at 16 by
    // 16.
    const auto image = [](const QIcon &icon) { return icon.pixmap(16, 16).toImage(); };
    const QImage open = image(list.style()->standardIcon(QStyle::SP_DirOpenIcon));
    const QImage closed = image(list.style()->standardIcon(QStyle::SP_DirClosedIcon));
    ASSERT_FALSE(open.isNull());
    // If the style drew both folders alike, the row checks below would prove nothing.
    ASSERT_NE(open, closed);
    const auto expectIcons = [&](const QString &here) {
        const int current = rowOf(list, here);
        // A failed ASSERT leaves only this lambda; the test itself goes on with its next step.
        ASSERT_GE(current, 0);
        // Rows up to the current one are the path, those after it the subdirectories: with the
        // current entry at row 3, rows 0 to 3 must be open folders and row 4 onwards closed ones.
        for (int row = 0; row < list.count(); ++row)
            EXPECT_EQ(image(list.item(row)->icon()), row <= current ? open : closed) << list.entryPath(row).toStdString();
    };
    expectIcons(dir(QStringLiteral("Disc")));
    ASSERT_TRUE(moveAndWait(list, disc));
    expectIcons(disc);

    VolumeSelector &volumes = *dialog.DriveComboBox1;
    const QImage drive = image(volumes.style()->standardIcon(QStyle::SP_DriveHDIcon));
    // With no volumes the loop below would pass without checking anything.
    ASSERT_GT(volumes.count(), 0);
    for (int index = 0; index < volumes.count(); ++index)
        EXPECT_EQ(image(volumes.itemIcon(index)), drive) << volumes.itemText(index).toStdString();
}

} // namespace

TEST_F(DirDialog, ADeepDvdDirOpensWithItsEntryInViewAndNothingScrolledSideways)
{
    QString relative;
    // Numbers are padded to two digits, so level 7 gives "level-07-with-a-rather-long-name/". That
    // is 33 characters, and 40 levels make 1320, within Linux's limit of 4096 for a path.
    for (int level = 0; level < 40; ++level)
        relative += QStringLiteral("level-%1-with-a-rather-long-name/").arg(level, 2, 10, QLatin1Char('0'));
    const QString deep = dir(relative + QStringLiteral("VIDEO_TS"));
    // These subdirectories put rows after the current entry, so it is not simply the last one in
    // the list.
    for (const char *name : {"a", "b", "c"})
        dir(relative + QStringLiteral("VIDEO_TS/") + QString::fromUtf8(name));
    QString dvdDir = chosen(deep);
    TForm2 dialog(dvdDir);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_TRUE(settled(*dialog.DirectoryListBox1));
    // Lets layout and scrolling still waiting in the event queue finish before positions are read.
    QCoreApplication::processEvents();

    DirectoryList &list = *dialog.DirectoryListBox1;
    ASSERT_EQ(list.entryPath(list.currentRow()), deep);
    // Guards the premise: if all rows fitted, the current entry would be in view without any
    // scrolling.
    ASSERT_GT(list.count() * DirectoryList::ItemHeight, list.viewport()->height()) << "the path must not fit the list";
    const QRect viewport = list.viewport()->rect();
    // Item rectangles are in viewport coordinates, and contains() wants the whole row inside, so
    // an entry cut off at an edge fails.
    EXPECT_TRUE(viewport.contains(list.visualItemRect(list.currentItem())))
        << "current entry at " << list.visualItemRect(list.currentItem()).y() << " of " << viewport.height();
    // A maximum of 0 means there is no sideways range at all, not merely that the list happens to
    // stand at its left end.
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(list.horizontalScrollBar()->value(), 0);
    for (int row = 0; row < list.count(); ++row)
        EXPECT_LE(list.visualItemRect(list.item(row)).right(), viewport.right()) << row;
    EXPECT_TRUE(dialogs.log.isEmpty());
}
