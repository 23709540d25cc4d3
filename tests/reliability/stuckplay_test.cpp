// Play, a folder dropped on the window and a folder named on the command line, on a volume that
// does not answer: FaultyDrive's path rules hold up every stat, access, open and opendir naming
// the disc's folder, as a hung network mount or a drive retrying a scratched disc does. Each row
// is the real main window with the scripted control; it does what a user does meanwhile and
// asserts that the UI thread's event loop keeps turning (a 10 ms timer; the bound is a freeze,
// not a speed), that the UI thread itself never named the held-up folder, and what the viewer
// sees and the control was asked - during the hold and once the volume answers again.

#include "faultydrive.h"
#include "loopwatch.h"
#include "playerprobe.h"
#include "watchdog.h"

#include "app/commandline.h"
#include "dir/dirdialog.h"
#include "dir/directorylist.h"
#include "platform/offthread/lingeringthreads.h"
#include "platform/offthread/pathcall.h"
#include "player/player.h"
#include "tests/support/dialogrunner.h"
#include "tests/support/qtprinters.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/scriptedcontrol.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using reliability::LoopWatch;

namespace {

// Play waits its short patience for the folder before it goes back to the loop; beyond that, a
// turning loop on a loaded machine stays far below this, and a wait on the volume does not.
qint64 freezeMs() { return offthread::PathCall::DefaultPatience.count() + 150 * reliability::hangLimit(1s).count(); }

QString chosen(const QString &path) { return QDir::toNativeSeparators(path) + QDir::separator(); }
QString message(const QString &text) { return QStringLiteral("message:") + text; }

enum class Row {
    PlayThenClose,
    PlayThenStopThenRelease,
    PlayThenRelease,
    PlayThenPlayAnother,
    PlayThenDirectorySetAnother,
    DropThenClose,
    DropThenRelease,
    CommandLineThenClose,
};

const char *toString(Row row);
void PrintTo(Row row, std::ostream *out) { *out << toString(row); }

const char *toString(Row row)
{
    switch (row) {
    case Row::PlayThenClose: return "PlayThenClose";
    case Row::PlayThenStopThenRelease: return "PlayThenStopThenRelease";
    case Row::PlayThenRelease: return "PlayThenRelease";
    case Row::PlayThenPlayAnother: return "PlayThenPlayAnother";
    case Row::PlayThenDirectorySetAnother: return "PlayThenDirectorySetAnother";
    case Row::DropThenClose: return "DropThenClose";
    case Row::DropThenRelease: return "DropThenRelease";
    case Row::CommandLineThenClose: return "CommandLineThenClose";
    }
    return "?";
}

enum class Start { Play, Drop, CommandLine };

Start startOf(Row row)
{
    switch (row) {
    case Row::DropThenClose:
    case Row::DropThenRelease: return Start::Drop;
    case Row::CommandLineThenClose: return Start::CommandLine;
    default: return Start::Play;
    }
}

// A scratch tree: Disc/VIDEO_TS on the volume that hangs (the rules hold up Disc and all below
// it), Other/VIDEO_TS that answers, and the settings file beside them; the main window on it.
class StuckPlay : public ::testing::TestWithParam<Row> {
protected:
    StuckPlay()
    {
        faultydrive_clear();
        QDir().mkpath(discRoot + QStringLiteral("/VIDEO_TS"));
        QDir().mkpath(otherDisc);
        form = std::make_unique<TForm1>([this](QWidget *parent) { return control = new ScriptedControl(parent); },
                                        scratch.filePath(QStringLiteral("Cordalune.ini")), scratch.path() + QLatin1Char('/'));
        form->show();
    }
    ~StuckPlay() override
    {
        faultydrive_clear();
        form.reset();
        offthread::LingeringThreads::instance().settle(std::chrono::seconds(10));
    }

    // Drops `path` on the middle of the video area, as a file manager's drag ends.
    void drop(const QString &path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QWidget *target = form->MSWebDVD1;
        const QPointF at = QPointF(target->mapTo(form.get(), target->rect().center()));
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &dropped);
        ASSERT_TRUE(dropped.isAccepted());
    }

    // DirectorySet, as the user uses it: the dialog opens (on the held-up folder, which it reads
    // off the UI thread), the list is moved to `directory`, SetDirectory. Should the dialog stay
    // open, it is closed after a while and the row fails rather than hangs.
    void directorySet(const QString &directory)
    {
        runModal([this] { form->SBtnDir->click(); },
                 [this, directory] {
                     TForm2 &dialog = *form->Form2;
                     dialog.DirectoryListBox1->setDirectory(directory);
                     EXPECT_TRUE(reliability::pumpUntil(
                         [&] { return dialog.DirectoryListBox1->directory() == QDir::toNativeSeparators(directory); },
                         reliability::hangLimit(10s)));
                     dialog.SBtnSetDirectory->click();
                 });
    }

    QTemporaryDir scratch;
    const QString discRoot = scratch.path() + QStringLiteral("/Disc");
    const QString dvdDir = chosen(discRoot + QStringLiteral("/VIDEO_TS"));
    const QString otherDisc = scratch.path() + QStringLiteral("/Other/VIDEO_TS");
    RecordingDialogs dialogs;
    ScriptedControl *control = nullptr;
    std::unique_ptr<TForm1> form;
};

TEST_P(StuckPlay, TheWindowKeepsWorkingAndOnlyWhatIsStillWantedPlays)
{
    const Row row = GetParam();
    const Start start = startOf(row);
    reliability::Watchdog watchdog(std::string("StuckPlay ") + toString(row), reliability::hangLimit(60s));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const int threadsBefore = reliability::threadCountBesidesWorkers();
    const QString savedDir = form->DVDDir;
    const QStringList played{QStringLiteral("DVDDirectory(") + dvdDir + QLatin1Char(')'), "Play", "PostStartCall"};

    watchdog.phase("asking for the held-up folder");
    faultydrive_add_path(QFile::encodeName(discRoot).constData(), FaultyDriveBlock, 0, 0);
    const int uiCallsBefore = faultydrive_main_thread_path_calls();
    // main() reads its command line before the window and its event loop exist.
    std::optional<CommandLine> line;
    if (start == Start::CommandLine)
        line = readCommandLine({discRoot});
    LoopWatch loop;
    switch (start) {
    case Start::Play:
        form->DVDDir = dvdDir;
        form->SBtnPlay->click();
        break;
    case Start::Drop:
        drop(discRoot);
        break;
    case Start::CommandLine:
        // As main() does: the folder did not answer in time, so the window decides about it.
        EXPECT_FALSE(line->refusal) << line->refusal.value_or(QString()).toStdString();
        EXPECT_FALSE(line->dvdDir);
        ASSERT_EQ(line->unanswered.value_or(QString()), discRoot);
        form->playFolderFromOutside(*line->unanswered);
        break;
    }
    ASSERT_TRUE(reliability::pumpUntil([] { return faultydrive_blocked() > 0; }, reliability::hangLimit(10s)))
        << "the folder was never asked for off the UI thread; the UI thread asked "
        << faultydrive_main_thread_path_calls() - uiCallsBefore << " times";

    watchdog.phase(std::string("during the hold: ") + toString(row));
    reliability::pumpFor(200ms);
    EXPECT_TRUE(control->calls.isEmpty()) << control->calls.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(form->IsPlaying);
    EXPECT_EQ(dialogs.log, start == Start::Play ? QStringList{message(dvdDir)} : QStringList{});
    qint64 heldGap = loop.longestGapMs();
    switch (row) {
    case Row::PlayThenClose:
    case Row::DropThenClose:
    case Row::CommandLineThenClose:
        form->SBtnCkose->click();
        EXPECT_FALSE(form->isVisible()) << "the window did not close at once";
        break;
    case Row::PlayThenStopThenRelease:
        form->SBtnStop->click();
        EXPECT_EQ(control->calls, (QStringList{"PreStopCall", "Stop"}));
        break;
    case Row::PlayThenPlayAnother:
        // A folder that answers plays at once, as it always did (Play's own 200 ms included, so
        // the loop's gap is the one before it).
        form->DVDDir = chosen(otherDisc);
        form->SBtnPlay->click();
        EXPECT_EQ(control->calls,
                  (QStringList{QStringLiteral("DVDDirectory(") + chosen(otherDisc) + QLatin1Char(')'), "Play", "PostStartCall"}));
        break;
    case Row::PlayThenDirectorySetAnother:
        directorySet(otherDisc);
        EXPECT_EQ(form->DVDDir, chosen(otherDisc));
        break;
    case Row::PlayThenRelease:
    case Row::DropThenRelease:
        break;
    }
    reliability::pumpFor(50ms);
    if (row != Row::PlayThenPlayAnother)
        heldGap = loop.longestGapMs();
    EXPECT_LT(heldGap, freezeMs()) << "the UI thread froze";
    EXPECT_EQ(faultydrive_main_thread_path_calls(), uiCallsBefore) << "the UI thread asked for the held-up folder";
    EXPECT_GT(faultydrive_blocked(), 0) << "the call should still be held up";

    watchdog.phase("the volume answers again");
    control->takeCalls();
    faultydrive_clear();
    const bool plays = row == Row::PlayThenRelease || row == Row::DropThenRelease;
    if (plays) {
        ASSERT_TRUE(reliability::pumpUntil([&] { return form->IsPlaying; }, reliability::hangLimit(10s)))
            << "the folder answered, but nothing played";
    }
    ASSERT_TRUE(offthread::LingeringThreads::instance().settle(std::chrono::milliseconds(1000 * reliability::hangLimit(10s).count())));
    // Long enough for a late answer that should have been dropped to arrive.
    reliability::pumpFor(200ms);
    switch (row) {
    case Row::PlayThenRelease:
    case Row::DropThenRelease:
        EXPECT_EQ(control->calls, played);
        EXPECT_EQ(form->DVDDir, dvdDir);
        EXPECT_EQ(dialogs.log, QStringList{message(dvdDir)});
        break;
    case Row::PlayThenPlayAnother:
        EXPECT_TRUE(control->calls.isEmpty()) << "the held-up Play played after the newer one";
        EXPECT_TRUE(form->IsPlaying);
        EXPECT_EQ(form->DVDDir, chosen(otherDisc));
        EXPECT_EQ(dialogs.log, (QStringList{message(dvdDir), message(chosen(otherDisc))}));
        break;
    case Row::PlayThenDirectorySetAnother:
        EXPECT_TRUE(control->calls.isEmpty()) << "the held-up Play played after another folder was chosen";
        EXPECT_FALSE(form->IsPlaying);
        EXPECT_EQ(form->DVDDir, chosen(otherDisc));
        EXPECT_EQ(dialogs.log, QStringList{message(dvdDir)});
        break;
    case Row::PlayThenClose:
    case Row::PlayThenStopThenRelease:
        EXPECT_TRUE(control->calls.isEmpty()) << control->calls.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(form->IsPlaying);
        EXPECT_EQ(dialogs.log, QStringList{message(dvdDir)});
        break;
    case Row::DropThenClose:
    case Row::CommandLineThenClose:
        EXPECT_TRUE(control->calls.isEmpty()) << control->calls.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(form->IsPlaying);
        EXPECT_EQ(form->DVDDir, savedDir);
        EXPECT_TRUE(dialogs.log.isEmpty()) << dialogs.log.join(QLatin1Char('\n')).toStdString();
        break;
    }
    std::printf("[ measured ] %s while the folder is held up: longest UI loop gap %lld ms\n", toString(row),
                static_cast<long long>(heldGap));

    form.reset();
    EXPECT_TRUE(offthread::LingeringThreads::instance().settle(std::chrono::milliseconds(1000 * reliability::hangLimit(10s).count())));
    EXPECT_TRUE(reliability::workersSettled(threadsBefore, reliability::hangLimit(10s)))
        << reliability::threadCountBesidesWorkers() << " threads besides the workers, " << threadsBefore << " before";
}

INSTANTIATE_TEST_SUITE_P(EveryRow, StuckPlay,
                         ::testing::Values(Row::PlayThenClose, Row::PlayThenStopThenRelease, Row::PlayThenRelease,
                                           Row::PlayThenPlayAnother, Row::PlayThenDirectorySetAnother, Row::DropThenClose, Row::DropThenRelease,
                                           Row::CommandLineThenClose),
                         [](const ::testing::TestParamInfo<Row> &info) { return std::string(toString(info.param)); });

} // namespace
