// The directory dialog on a volume that does not answer: FaultyDrive's path rules hold up every
// stat, access, open, opendir and chdir naming a directory, as a hung network mount or a drive
// retrying a scratched disc does. Each row does what a user does meanwhile and asserts that the
// UI thread's event loop keeps turning (a 10 ms timer; the bound is a freeze, not a speed), that
// the UI thread itself never named the held-up directory, and what the viewer sees - during
// the hold and once the volume answers again.

#include "faultydrive.h"
#include "loopwatch.h"
#include "playerprobe.h"
#include "watchdog.h"

#include "dir/dirdialog.h"
#include "dir/directorylist.h"
#include "dir/volumeselector.h"
#include "platform/offthread/lingeringthreads.h"
#include "platform/offthread/pathcall.h"
#include "tests/support/qtprinters.h"
#include "tests/support/recordingdialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidgetItem>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>

using namespace std::chrono_literals;
using reliability::LoopWatch;

namespace {

// A move waits Play's short patience for the volume before it goes back to the loop; beyond that,
// a turning loop on a loaded machine stays far below this, and a wait on the volume does not.
qint64 freezeMs() { return offthread::PathCall::DefaultPatience.count() + 150 * reliability::hangLimit(1s).count(); }

QString chosen(const QString &path) { return QDir::toNativeSeparators(path) + QDir::separator(); }
QString native(const QString &path) { return QDir::toNativeSeparators(path); }
QString processCurrent() { return QDir::current().canonicalPath(); }

int rowOf(const DirectoryList &list, const QString &path)
{
    for (int row = 0; row < list.count(); ++row)
        if (list.entryPath(row) == path)
            return row;
    return -1;
}

QString lastText(const DirectoryList &list) { return list.count() ? list.item(list.count() - 1)->text() : QString(); }

// A scratch tree that is the process's current directory for the test, and the dialog on it:
// Start (where the dialog opens) holds Stuck (the directory the rules hold up, with Inside in
// it) and Other.
class StuckDirectoryTest {
protected:
    StuckDirectoryTest()
    {
        faultydrive_clear();
        previousCurrent_ = QDir::currentPath();
        QDir().mkpath(stuckDir + QStringLiteral("/Inside"));
        QDir().mkpath(otherDir);
        QDir::setCurrent(startDir);
        dialog = std::make_unique<TForm2>(dvdDir);
        dialog->show();
    }
    ~StuckDirectoryTest()
    {
        faultydrive_clear();
        dialog.reset();
        offthread::LingeringThreads::instance().settle(std::chrono::seconds(10));
        QDir::setCurrent(previousCurrent_);
    }

    DirectoryList &list() { return *dialog->DirectoryListBox1; }
    VolumeSelector &volumes() { return *dialog->DriveComboBox1; }

    // Opens the entry of `path` as the user does: select it, press Enter.
    void openFromList(const QString &path)
    {
        const int row = rowOf(list(), path);
        ASSERT_GE(row, 0) << path.toStdString();
        list().setCurrentRow(row);
        QTest::keyClick(&list(), Qt::Key_Return);
    }

    // Picks `root` in the volume selector as the user does. The volume is a stand-in added to
    // the selector: a test machine need not have a second volume, let alone a hung one.
    void pickVolume(const QString &root)
    {
        int index = volumes().findData(root);
        if (index < 0) {
            volumes().addItem(QStringLiteral("STAND-IN"), root);
            index = volumes().count() - 1;
        }
        volumes().setCurrentIndex(index);
        emit volumes().activated(index);
    }

    // Nothing of the dialog's may outlive the test once the volume answers.
    void expectNoThreadLeft(int threadsBefore)
    {
        EXPECT_TRUE(offthread::LingeringThreads::instance().settle(std::chrono::milliseconds(1000 * reliability::hangLimit(10s).count())));
        EXPECT_TRUE(reliability::workersSettled(threadsBefore, reliability::hangLimit(10s)))
            << reliability::threadCountBesidesWorkers() << " threads besides the workers, " << threadsBefore << " before";
    }

    RecordingDialogs dialogs;
    QTemporaryDir scratch;
    const QString startDir = scratch.path() + QStringLiteral("/Start");
    const QString stuckDir = startDir + QStringLiteral("/Stuck");
    const QString otherDir = startDir + QStringLiteral("/Other");
    QString dvdDir = chosen(startDir);
    std::unique_ptr<TForm2> dialog;

private:
    QString previousCurrent_;
};

// --- a directory that does not answer at all, and what the user does meanwhile ------------------

enum class Action { OpenFromList, PickItsVolume, Cancel, SetDirectory, CloseDialog, OpenAnother };

const char *toString(Action a);
void PrintTo(Action a, std::ostream *out) { *out << toString(a); }

const char *toString(Action a)
{
    switch (a) {
    case Action::OpenFromList: return "OpenFromList";
    case Action::PickItsVolume: return "PickItsVolume";
    case Action::Cancel: return "Cancel";
    case Action::SetDirectory: return "SetDirectory";
    case Action::CloseDialog: return "CloseDialog";
    case Action::OpenAnother: return "OpenAnother";
    }
    return "?";
}

class BlockedDirectory : public ::testing::TestWithParam<Action>, protected StuckDirectoryTest {};

TEST_P(BlockedDirectory, TheDialogKeepsWorkingAndTheNewestChoiceWins)
{
    const Action action = GetParam();
    reliability::Watchdog watchdog(std::string("BlockedDirectory ") + toString(action), reliability::hangLimit(60s));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list().moving(); }, 10000));
    ASSERT_EQ(list().directory(), native(startDir));
    const int threadsBefore = reliability::threadCountBesidesWorkers();
    const QString startRoot = volumes().currentRoot();
    const int startEntries = list().count();

    watchdog.phase("asking for the held-up directory");
    faultydrive_add_path(QFile::encodeName(stuckDir).constData(), FaultyDriveBlock, 0, 0);
    const int uiCallsBefore = faultydrive_main_thread_path_calls();
    LoopWatch loop;
    if (action == Action::PickItsVolume)
        pickVolume(stuckDir);
    else
        openFromList(stuckDir);
    ASSERT_TRUE(reliability::pumpUntil([] { return faultydrive_blocked() > 0; }, reliability::hangLimit(10s)))
        << "the directory was never asked for off the UI thread; the UI thread asked "
        << faultydrive_main_thread_path_calls() - uiCallsBefore << " times";

    // Long enough for the list to say what it is waiting for.
    watchdog.phase(std::string("during the hold: ") + toString(action));
    reliability::pumpFor(std::chrono::milliseconds(DirectoryList::ReadingHintDelayMs + 200));
    EXPECT_EQ(lastText(list()), DirectoryList::readingText(stuckDir));
    EXPECT_EQ(list().directory(), native(startDir)) << "the list moved before the directory answered";
    EXPECT_TRUE(list().moving());
    switch (action) {
    case Action::OpenFromList:
    case Action::PickItsVolume:
        break;
    case Action::Cancel:
        dialog->SBtnCancel->click();
        break;
    case Action::SetDirectory:
        dialog->SBtnSetDirectory->click();
        break;
    case Action::CloseDialog:
        dialog->close();
        dialog.reset();  // its destruction too, with the call still held up
        break;
    case Action::OpenAnother:
        openFromList(otherDir);
        ASSERT_TRUE(reliability::pumpUntil([&] { return list().directory() == native(otherDir); }, reliability::hangLimit(10s)))
            << "the newer choice waited for the held-up one";
        break;
    }
    reliability::pumpFor(50ms);
    const qint64 heldGap = loop.longestGapMs();
    EXPECT_LT(heldGap, freezeMs()) << "the UI thread froze";
    EXPECT_EQ(faultydrive_main_thread_path_calls(), uiCallsBefore) << "the UI thread asked for the held-up directory";
    EXPECT_GT(faultydrive_blocked(), 0) << "the call should still be held up";
    switch (action) {
    case Action::OpenFromList:
    case Action::PickItsVolume:
        EXPECT_EQ(volumes().currentRoot(), action == Action::PickItsVolume ? stuckDir : startRoot);
        break;
    case Action::Cancel:
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dvdDir, chosen(startDir));
        break;
    case Action::SetDirectory:
        // The last directory entered, not the one still being read.
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dvdDir, chosen(startDir));
        break;
    case Action::CloseDialog:
        EXPECT_EQ(dvdDir, chosen(startDir));
        break;
    case Action::OpenAnother:
        EXPECT_EQ(processCurrent(), QDir(otherDir).canonicalPath());
        EXPECT_NE(lastText(list()), DirectoryList::readingText(stuckDir));
        EXPECT_EQ(list().item(list().currentRow())->text(), QStringLiteral("Other"));
        break;
    }

    watchdog.phase("the volume answers again");
    faultydrive_clear();
    const bool answers = action == Action::OpenFromList || action == Action::PickItsVolume;
    if (answers) {
        ASSERT_TRUE(reliability::pumpUntil([&] { return !list().moving(); }, reliability::hangLimit(10s)));
        EXPECT_EQ(list().directory(), native(stuckDir));
        EXPECT_EQ(lastText(list()), QStringLiteral("Inside"));
        EXPECT_EQ(processCurrent(), QDir(stuckDir).canonicalPath());
    } else {
        // A late answer to a dropped request changes nothing.
        ASSERT_TRUE(offthread::LingeringThreads::instance().settle(std::chrono::milliseconds(1000 * reliability::hangLimit(10s).count())));
        reliability::pumpFor(200ms);
        const QString expected = action == Action::OpenAnother ? otherDir : startDir;
        EXPECT_EQ(processCurrent(), QDir(expected).canonicalPath());
        if (dialog) {
            EXPECT_EQ(list().directory(), native(expected));
            EXPECT_NE(lastText(list()), DirectoryList::readingText(stuckDir));
            if (action != Action::OpenAnother) {
                EXPECT_EQ(list().count(), startEntries);
            }
        }
        EXPECT_EQ(dvdDir, chosen(startDir));
    }
    EXPECT_TRUE(dialogs.log.isEmpty()) << dialogs.log.join(QLatin1Char('\n')).toStdString();
    std::printf("[ measured ] %s while the directory is held up: longest UI loop gap %lld ms\n", toString(action),
                static_cast<long long>(heldGap));

    dialog.reset();
    expectNoThreadLeft(threadsBefore);
}

INSTANTIATE_TEST_SUITE_P(EveryAction, BlockedDirectory,
                         ::testing::Values(Action::OpenFromList, Action::PickItsVolume, Action::Cancel,
                                           Action::SetDirectory, Action::CloseDialog, Action::OpenAnother),
                         [](const ::testing::TestParamInfo<Action> &info) { return std::string(toString(info.param)); });

// --- the dialog created on a stored folder that does not answer (the start-up instance, DirectorySet)

class HeldUpAtCreation : public ::testing::Test, protected StuckDirectoryTest {};

TEST_F(HeldUpAtCreation, TheCreationWaitsOnlyThePatienceAndTheListMovesOnceItAnswers)
{
    reliability::Watchdog watchdog("HeldUpAtCreation", reliability::hangLimit(60s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list().moving(); }, 10000));
    const int threadsBefore = reliability::threadCountBesidesWorkers();
    faultydrive_add_path(QFile::encodeName(stuckDir).constData(), FaultyDriveBlock, 0, 0);
    const int uiCallsBefore = faultydrive_main_thread_path_calls();

    LoopWatch loop;
    QString stored = chosen(stuckDir);
    auto held = std::make_unique<TForm2>(stored);
    held->show();
    reliability::pumpFor(std::chrono::milliseconds(DirectoryList::ReadingHintDelayMs + 200));
    EXPECT_LT(loop.longestGapMs(), freezeMs()) << "the creation froze the UI thread";
    EXPECT_EQ(faultydrive_main_thread_path_calls(), uiCallsBefore) << "the UI thread asked for the held-up directory";
    EXPECT_GT(faultydrive_blocked(), 0);
    EXPECT_EQ(lastText(*held->DirectoryListBox1), DirectoryList::readingText(stuckDir));
    EXPECT_TRUE(dialogs.log.isEmpty()) << dialogs.log.join(QLatin1Char('\n')).toStdString();

    faultydrive_clear();
    ASSERT_TRUE(reliability::pumpUntil([&] { return !held->DirectoryListBox1->moving(); }, reliability::hangLimit(10s)));
    EXPECT_EQ(held->DirectoryListBox1->directory(), native(stuckDir));
    EXPECT_TRUE(dialogs.log.isEmpty()) << dialogs.log.join(QLatin1Char('\n')).toStdString();
    held.reset();
    dialog.reset();
    expectNoThreadLeft(threadsBefore);
}

// --- entering a directory held up in the kernel, and a newer move meanwhile ---------------------

class HeldUpEntering : public ::testing::Test, protected StuckDirectoryTest {};

TEST_F(HeldUpEntering, TheProcessEndsInTheNewerDirectoryWhicheverReturnsFirst)
{
    reliability::Watchdog watchdog("HeldUpEntering", reliability::hangLimit(60s));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list().moving(); }, 10000));
    const int threadsBefore = reliability::threadCountBesidesWorkers();

    // Read and listed at once; only making it the process's current directory hangs.
    faultydrive_add_path_calls(QFile::encodeName(stuckDir).constData(), FaultyDriveEntering, FaultyDriveBlock, 0, 0);
    const int uiCallsBefore = faultydrive_main_thread_path_calls();
    LoopWatch loop;
    openFromList(stuckDir);
    ASSERT_TRUE(reliability::pumpUntil([&] { return list().directory() == native(stuckDir) && faultydrive_blocked() > 0; },
                                       reliability::hangLimit(10s)));
    EXPECT_EQ(lastText(list()), QStringLiteral("Inside"));

    // Back up to Start while the process is still on its way into Stuck.
    openFromList(startDir);
    ASSERT_TRUE(reliability::pumpUntil([&] { return list().directory() == native(startDir); }, reliability::hangLimit(10s)));
    reliability::pumpFor(200ms);
    EXPECT_TRUE(list().moving()) << "entering Start cannot have finished before the held-up entering";
    EXPECT_LT(loop.longestGapMs(), freezeMs()) << "the UI thread froze";
    EXPECT_EQ(faultydrive_main_thread_path_calls(), uiCallsBefore);

    faultydrive_clear();
    ASSERT_TRUE(reliability::pumpUntil([&] { return !list().moving(); }, reliability::hangLimit(10s)));
    ASSERT_TRUE(offthread::LingeringThreads::instance().settle(std::chrono::milliseconds(1000 * reliability::hangLimit(10s).count())));
    reliability::pumpFor(100ms);
    EXPECT_EQ(processCurrent(), QDir(startDir).canonicalPath()) << "the older entering landed last";
    EXPECT_EQ(list().directory(), native(startDir));
    EXPECT_TRUE(dialogs.log.isEmpty()) << dialogs.log.join(QLatin1Char('\n')).toStdString();
    dialog.reset();
    expectNoThreadLeft(threadsBefore);
}

// --- a directory that answers late with a refusal ------------------------------------------------

struct Refusal {
    const char *name;
    int error;
    const char *reason;
    bool byVolume;  // picked as a volume rather than opened from the list
};

void PrintTo(const Refusal &refusal, std::ostream *out) { *out << refusal.name; }

class LateRefusal : public ::testing::TestWithParam<Refusal>, protected StuckDirectoryTest {};

TEST_P(LateRefusal, IsReportedAndTheListTheVolumeAndTheProcessStayWhereTheyWere)
{
    const Refusal refusal = GetParam();
    reliability::Watchdog watchdog(std::string("LateRefusal ") + refusal.name, reliability::hangLimit(60s));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list().moving(); }, 10000));
    const QString startRoot = volumes().currentRoot();
    const int startEntries = list().count();
    const int threadsBefore = reliability::threadCountBesidesWorkers();

    // Longer than the list waits before it says what it is reading.
    faultydrive_add_path(QFile::encodeName(stuckDir).constData(), FaultyDriveFail, DirectoryList::ReadingHintDelayMs + 400,
                         refusal.error);
    const int uiCallsBefore = faultydrive_main_thread_path_calls();
    LoopWatch loop;
    if (refusal.byVolume)
        pickVolume(stuckDir);
    else
        openFromList(stuckDir);
    EXPECT_TRUE(reliability::pumpUntil([&] { return lastText(list()) == DirectoryList::readingText(stuckDir); },
                                       reliability::hangLimit(10s)));
    ASSERT_TRUE(reliability::pumpUntil([&] { return !list().moving(); }, reliability::hangLimit(10s)));
    EXPECT_LT(loop.longestGapMs(), freezeMs()) << "the UI thread froze";
    EXPECT_EQ(faultydrive_main_thread_path_calls(), uiCallsBefore) << "the UI thread asked for the slow directory";

    EXPECT_EQ(dialogs.errors(), QStringList{QStringLiteral("Cannot open directory %1: %2.")
                                                .arg(native(stuckDir), QString::fromUtf8(refusal.reason))});
    EXPECT_EQ(list().directory(), native(startDir));
    EXPECT_EQ(list().count(), startEntries);
    EXPECT_EQ(volumes().currentRoot(), startRoot);
    EXPECT_EQ(processCurrent(), QDir(startDir).canonicalPath());

    // The dialog still works.
    faultydrive_clear();
    openFromList(otherDir);
    ASSERT_TRUE(reliability::pumpUntil([&] { return !list().moving() && list().directory() == native(otherDir); },
                                       reliability::hangLimit(10s)));
    dialog->SBtnSetDirectory->click();
    EXPECT_EQ(dvdDir, chosen(otherDir));
    dialog.reset();
    expectNoThreadLeft(threadsBefore);
}

INSTANTIATE_TEST_SUITE_P(Refusals, LateRefusal,
                         ::testing::Values(Refusal{"PermissionDenied", EACCES, "Permission denied", false},
                                           Refusal{"Gone", ENOENT, "No such file or directory", false},
                                           Refusal{"VolumePermissionDenied", EACCES, "Permission denied", true},
                                           Refusal{"VolumeGone", ENOENT, "No such file or directory", true}),
                         [](const ::testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

} // namespace
