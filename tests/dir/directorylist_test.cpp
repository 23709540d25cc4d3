// The directory list: what it shows, how it moves, what it refuses.

#include "dir/directorylist.h"
#include "tests/dir/dirfixture.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTest>

namespace {

// A double click as a window system delivers it to a widget: the second press comes before the
// double-click event (QTest's own sends the double-click event alone).
void doubleClick(QWidget *widget, QPoint at)
{
    // This sends press and release, so the whole sequence is press, release, press, double click,
    // release, and the button ends up.
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// Each test works in the scratch tree that the base fixture makes the process's current directory.
// Moving a list changes that directory too, so a test that needs a known starting point after a
// move has to set it again.
class DirectoryListTest : public DirTest {
protected:
    // Compares whole strings, so `path` must be written as dir() returns it, with "/" separators
    // and links unresolved. An entry that is not listed gives -1.
    int rowOf(const DirectoryList &list, const QString &path) const
    {
        for (int row = 0; row < list.count(); ++row)
            if (list.entryPath(row) == path)
                return row;
        return -1;
    }

    // A `from` past the last row gives an empty list.
    QStringList texts(const DirectoryList &list, int from) const
    {
        QStringList out;
        for (int row = from; row < list.count(); ++row)
            out << list.item(row)->text();
        return out;
    }
};

TEST_F(DirectoryListTest, StartsOnTheProcessCurrentDirectory)
{
    // Made before the list exists, so the list's first reading can find it.
    dir(QStringLiteral("Inside"));
    const DirectoryList list;
    // Checked before any waiting: the directory is known at once, while the rows arrive later.
    // Both sides are resolved because the system may report the current directory with links
    // followed.
    EXPECT_EQ(resolved(QDir::fromNativeSeparators(list.directory())), resolved(dir()));
    // Its subdirectories come once it has been read.
    ASSERT_TRUE(settled(list));
    // The only subdirectory comes last, below the rows of the path, and the selection stays on the
    // directory itself.
    EXPECT_EQ(list.item(list.count() - 1)->text(), QStringLiteral("Inside"));
    EXPECT_EQ(list.item(list.currentRow())->text(), QFileInfo(dir()).fileName());
    EXPECT_TRUE(dialogs.log.isEmpty());
}

TEST_F(DirectoryListTest, ShowsThePathFromTheVolumeRootThenSortedSubdirectories)
{
    const QString movies = dir(QStringLiteral("Movies"));
    // Made out of order and in mixed case: a case-sensitive sort would give Alpha, Zulu, beta,
    // gamma and fail below.
    for (const char *name : {"beta", "Alpha", "gamma", ".hidden", "Zulu"})
        dir(QStringLiteral("Movies/") + QString::fromUtf8(name));
    // Ignoring case, this file would sort ahead of Alpha, so a list that let files in would show
    // it in the first row below Movies.
    QFile file(movies + QStringLiteral("/aardvark.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));

    DirectoryList list;
    ASSERT_TRUE(moveAndWait(list, movies));

    const int here = rowOf(list, movies);
    ASSERT_GE(here, 0);
    EXPECT_EQ(list.currentRow(), here);
    EXPECT_EQ(list.item(here)->text(), QStringLiteral("Movies"));

    // Above it: each entry the parent of the next, from the volume's root.
    EXPECT_EQ(list.entryPath(0), QStorageInfo(movies).rootPath());
    // The root has no file name to show, so its row carries the whole path.
    EXPECT_EQ(list.item(0)->text(), QDir::toNativeSeparators(list.entryPath(0)));
    // For /tmp/x/Movies on a volume mounted at "/", the rows are "/", "/tmp", "/tmp/x" and
    // "/tmp/x/Movies". With `here` at 0 there is nothing to compare.
    for (int row = 1; row <= here; ++row)
        EXPECT_EQ(QFileInfo(list.entryPath(row)).path(), list.entryPath(row - 1)) << row;

    // Below it: the subdirectories only, visible ones, case ignored in the order.
    EXPECT_EQ(texts(list, here + 1),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma"), QStringLiteral("Zulu")}));
    EXPECT_EQ(list.entryPath(here + 1), movies + QStringLiteral("/Alpha"));
}

TEST_F(DirectoryListTest, OpeningAnEntryMovesTheListAndTheProcess)
{
    const QString top = dir(QStringLiteral("Top"));
    const QString inner = dir(QStringLiteral("Top/Inner"));
    DirectoryList list;
    ASSERT_TRUE(moveAndWait(list, top));
    // Attached after the move to Top, so that only the two openings below are counted.
    QSignalSpy moved(&list, &DirectoryList::directoryChanged);

    ASSERT_TRUE(openAndWait(list, rowOf(list, inner)));
    EXPECT_EQ(list.directory(), QDir::toNativeSeparators(inner));
    EXPECT_EQ(processCurrent(), resolved(inner));

    ASSERT_TRUE(openAndWait(list, rowOf(list, dir())));  // an entry on the path up
    EXPECT_EQ(list.directory(), QDir::toNativeSeparators(dir()));
    EXPECT_EQ(processCurrent(), resolved(dir()));
    // Top is no longer on the path; it is back as one of the subdirectories of the scratch
    // directory.
    EXPECT_NE(rowOf(list, top), -1);

    // Stops the test on a wrong count, since the next lines index both records.
    ASSERT_EQ(moved.count(), 2);
    EXPECT_EQ(moved[0][0].toString(), QDir::toNativeSeparators(inner));
    EXPECT_EQ(moved[1][0].toString(), QDir::toNativeSeparators(dir()));
}

TEST_F(DirectoryListTest, DoubleClickAndEnterOpen)
{
    const QString first = dir(QStringLiteral("Shelf/First"));
    const QString second = dir(QStringLiteral("Shelf/First/Second"));
    DirectoryList list;
    list.resize(273, 225);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(moveAndWait(list, dir(QStringLiteral("Shelf"))));

    // The rectangle is in viewport coordinates, so the click must go to the viewport and not to
    // the list.
    const QRect firstRect = list.visualItemRect(list.item(rowOf(list, first)));
    doubleClick(list.viewport(), firstRect.center());
    // Waits for the directory itself: settled() returns at once when no move has begun, and would
    // hide a double click that did nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.directory() == QDir::toNativeSeparators(first); }, 5000));

    list.setCurrentRow(rowOf(list, second));
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.directory() == QDir::toNativeSeparators(second); }, 5000));
    EXPECT_TRUE(dialogs.log.isEmpty()) << dialogs.log.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DirectoryListTest, ResolvesRelativePathsAndIgnoresTrailingSeparators)
{
    const QString alpha = dir(QStringLiteral("Movies/Alpha"));
    struct Case {
        const char *given;
        QString expected;
    };
    // The paths given are relative to the scratch directory; dir() makes the directories they lead
    // to.
    const Case cases[] = {
        {"Movies/", dir(QStringLiteral("Movies"))},
        {"Movies//Alpha/", alpha},
        {"Movies/../Movies/./Alpha", alpha},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        // The move of the case before took the process along. Left in Movies, "Movies//Alpha/"
        // would be looked for as Movies/Movies/Alpha.
        ASSERT_TRUE(QDir::setCurrent(dir()));
        DirectoryList list;
        ASSERT_TRUE(moveAndWait(list, QString::fromUtf8(c.given)));
        EXPECT_EQ(list.directory(), QDir::toNativeSeparators(c.expected));
    }
}

TEST_F(DirectoryListTest, RefusesWhatCannotBeEnteredAndStaysWhereItWas)
{
    const QString start = dir(QStringLiteral("Start"));
    QFile file(dir() + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    struct Case {
        QString target;
        const char *reason;
    };
    // In the first case the parent is missing as well, and the message must still name the whole
    // target.
    const Case cases[] = {
        {dir() + QStringLiteral("/gone/VIDEO_TS"), "No such file or directory"},
        {dir() + QStringLiteral("/notes.txt"), "Not a directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        DirectoryList list;
        ASSERT_TRUE(moveAndWait(list, start));
        // Counted once Start has been read, to show later that the refusal left the rows alone.
        const int entries = list.count();
        QSignalSpy moved(&list, &DirectoryList::directoryChanged);
        QSignalSpy refused(&list, &DirectoryList::moveFailed);
        // The recorder is shared by both cases, while the list and the spies are new for each.
        dialogs.log.clear();
        // True here means that the move was answered, not that it succeeded.
        ASSERT_TRUE(moveAndWait(list, c.target));
        // Both values go in with one arg() call, so a "%" sequence inside the path is not taken
        // for a placeholder. The signal carries this text as it is; the message box adds a full
        // stop.
        const QString message = QStringLiteral("Cannot open directory %1: %2")
                                    .arg(QDir::toNativeSeparators(c.target), QString::fromUtf8(c.reason));
        ASSERT_EQ(refused.count(), 1);
        EXPECT_EQ(refused[0][0].toString(), message);
        EXPECT_EQ(dialogs.errors(), QStringList{message + QLatin1Char('.')});
        EXPECT_EQ(list.directory(), QDir::toNativeSeparators(start));
        EXPECT_EQ(list.count(), entries);
        EXPECT_EQ(processCurrent(), resolved(start));
        EXPECT_EQ(moved.count(), 0);
    }
}

TEST_F(DirectoryListTest, KeepsThePathTakenThroughALink)
{
    const QString deep = dir(QStringLiteral("Real/Deep"));
    const QString link = dir() + QStringLiteral("/Shortcut");
    // The second argument is the link that gets made, the first is what it points to.
    ASSERT_TRUE(QFile::link(deep, link));
    dir(QStringLiteral("Real/Deep/VIDEO_TS"));

    DirectoryList list;
    ASSERT_TRUE(moveAndWait(list, link));
    EXPECT_EQ(list.directory(), QDir::toNativeSeparators(link));
    const int here = rowOf(list, link);
    ASSERT_GE(here, 0);
    EXPECT_EQ(list.item(here)->text(), QStringLiteral("Shortcut"));
    // Entries below are built on the link's path, not on Real/Deep, so the route taken is kept
    // further down.
    EXPECT_EQ(list.entryPath(here + 1), link + QStringLiteral("/VIDEO_TS"));
    // The process is compared by resolved path, where Shortcut and Real/Deep are the same
    // directory.
    EXPECT_EQ(processCurrent(), resolved(deep));
}

TEST_F(DirectoryListTest, UnusualNamesAreOrdinaryNames)
{
    // The doubled backslashes are C++ escapes: one name holds a single backslash, another a real
    // line break. "/" is absent because it separates names.
    const char *names[] = {
        "My Disc", "  leading and trailing  ", "日本語のディスク", "Ünïcødé", "-starts-with-dash",
        "a;b&c|d$(e)`f'g\"h", "*?[glob]{x,y}~", "#hash %percent! <>", "back\\slash", "new\nline",
    };
    for (const char *name : names) {
        const QString text = QString::fromUtf8(name);
        SCOPED_TRACE(name);
        const QString target = dir(QStringLiteral("odd/") + text);
        DirectoryList list;
        ASSERT_TRUE(moveAndWait(list, dir(QStringLiteral("odd"))));
        // The directories of earlier rounds stay in odd, so the row is found by path and not by
        // position.
        const int row = rowOf(list, target);
        ASSERT_GE(row, 0);
        // The text must equal the name exactly, with outer spaces and the line break kept.
        EXPECT_EQ(list.item(row)->text(), text);
        ASSERT_TRUE(openAndWait(list, row));
        EXPECT_EQ(list.directory(), QDir::toNativeSeparators(target));
        EXPECT_EQ(processCurrent(), resolved(target));
        // After the move the same name is shown again, now as the selected end of the path.
        EXPECT_EQ(list.item(list.currentRow())->text(), text);
    }
}

} // namespace
