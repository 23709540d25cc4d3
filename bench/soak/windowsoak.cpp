// cordalune-window-soak: the real main window with the real DVD control (offscreen, silent
// sound), driven through a few hundred mixed actions a user makes - Play, Stop, the popup, its
// disc-menu calls, chapter keys, full screen, DirectorySet - and its resident size sampled: after
// the first Play has pictures, every --sample-every actions, and at the end after a last Stop
// and a pause (and once more after a malloc_trim of the soak's own, to show how much of what
// remains the arenas merely keep free). One JSON line per sample, a summary line last. The memory an action leaves behind
// shows as the end's distance from the first Play; run it with MALLOC_ARENA_MAX=1 beside a plain
// run to see how much of that is the allocator's per-thread arenas (bench/README.md).
//
// The allocator is set up as the program's main does; --glibc-defaults leaves it as glibc starts.
//
//   cordalune-window-soak --disc DIR/VIDEO_TS [--actions 300] [--sample-every 50] [--seed 1]
//                         [--glibc-defaults]

#include "app/allocatorsettings.h"
#include "app/controlfactory.h"
#include "dir/dirdialog.h"
#include "dvd/dvdcontrol.h"
#include "player/navigationmenu.h"
#include "player/player.h"
#include "soaksampler.h"
#include "tests/support/recordingdialogs.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <malloc.h>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

void pumpFor(int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool pumpUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void key(QWidget *target, int code)
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

// The leaf items of a menu and its submenus.
void leaves(QMenu *menu, std::vector<QAction *> &into)
{
    for (QAction *action : menu->actions()) {
        if (action->menu())
            leaves(action->menu(), into);
        else if (!action->isSeparator() && action->isEnabled())
            into.push_back(action);
    }
}

// The allocator's side of the resident size: what the program holds, what the arenas keep free
// for later (the part a leak would not explain), and the large blocks mapped on their own.
std::string sampleLine(const char *when, int actions, const soak::Sample &sample)
{
    const struct mallinfo2 heap = mallinfo2();
    constexpr double mb = 1024.0 * 1024.0;
    char line[384];
    std::snprintf(line, sizeof line,
                  "{\"when\": \"%s\", \"actions\": %d, \"rss_mb\": %.1f, \"heap_in_use_mb\": %.1f, "
                  "\"heap_free_kept_mb\": %.1f, \"mapped_blocks_mb\": %.1f, \"threads\": %d, \"fds\": %d}",
                  when, actions, sample.rssMb, double(heap.uordblks) / mb, double(heap.fordblks) / mb,
                  double(heap.hblkhd) / mb, sample.threads, sample.fds);
    return line;
}

} // namespace

int main(int argc, char **argv)
{
    bool glibcDefaults = false;
    for (int i = 1; i < argc; ++i)
        glibcDefaults = glibcDefaults || std::string(argv[i]) == "--glibc-defaults";
    if (!glibcDefaults)
        keepLargeBlocksReturnable();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption discOption("disc", "The VIDEO_TS folder to play.", "dir");
    const QCommandLineOption actionsOption("actions", "How many mixed actions.", "n", "300");
    const QCommandLineOption sampleOption("sample-every", "Actions between samples.", "n", "50");
    const QCommandLineOption seedOption("seed", "Seed of the random actions.", "n", "1");
    const QCommandLineOption defaultsOption("glibc-defaults", "Leave the allocator as glibc starts (the reference).");
    parser.addOptions({discOption, actionsOption, sampleOption, seedOption, defaultsOption});
    parser.process(app);
    if (!parser.isSet(discOption)) {
        std::fprintf(stderr, "cordalune-window-soak: --disc is required\n");
        return 2;
    }
    const int actionCount = parser.value(actionsOption).toInt();
    const int sampleEvery = std::max(1, parser.value(sampleOption).toInt());

    // Message boxes (Play on a playing disc, a refused menu call) are counted, not shown.
    RecordingDialogs dialogs;
    QTemporaryDir program;
    const QString settingsPath = program.path() + QStringLiteral("/Cordalune.ini");
    TForm1 window(makeDvdControlFactory(settingsPath), settingsPath, program.path() + QLatin1Char('/'));
    window.DVDDir = QDir::toNativeSeparators(QDir(parser.value(discOption)).absolutePath()) + QDir::separator();
    window.show();
    QWidget *videoArea = window.MSWebDVD1;

    auto firstPicture = [&] {
        try {
            return window.MSWebDVD1->TitleCount() > 0;
        } catch (const std::exception &) {
            return false;
        }
    };
    window.SBtnPlay->click();
    if (!pumpUntil(firstPicture, 20000)) {
        std::fprintf(stderr, "cordalune-window-soak: the disc did not open\n");
        return 1;
    }
    pumpFor(1500);
    const soak::Sample afterFirstPlay = soak::sampleNow(0, 0);
    std::printf("%s\n", sampleLine("after first Play", 0, afterFirstPlay).c_str());
    std::fflush(stdout);

    std::mt19937 random(parser.value(seedOption).toUInt());
    std::map<std::string, int> done;
    const std::vector<std::pair<const char *, std::function<void()>>> actions = {
        {"play", [&] { window.SBtnPlay->click(); }},
        {"stop", [&] { window.SBtnStop->click(); }},
        {"popup", [&] {
             window.navigationMenu().PopupMenu1Popup();
             window.PopupMenu1->popup(window.mapToGlobal(QPoint(50, 50)));
             pumpFor(20);
             window.PopupMenu1->hide();
         }},
        {"menu call", [&] {
             window.navigationMenu().PopupMenu1Popup();
             std::vector<QAction *> items;
             leaves(window.PopupMenu1, items);
             if (!items.empty())
                 items[random() % items.size()]->trigger();
         }},
        {"next chapter", [&] { key(videoArea, Qt::Key_PageDown); }},
        {"previous chapter", [&] { key(videoArea, Qt::Key_PageUp); }},
        {"full screen", [&] {
             key(videoArea, Qt::Key_F);
             pumpFor(30);
             key(videoArea, Qt::Key_F);
         }},
        {"directory set", [&] {
             // The dialog runs its own loop; SetDirectory is pressed once it has shown.
             QTimer::singleShot(60, [&] {
                 if (auto *dialog = qobject_cast<TForm2 *>(QApplication::activeModalWidget()))
                     dialog->SBtnSetDirectory->click();
             });
             window.SBtnDir->click();
         }},
    };

    for (int i = 1; i <= actionCount; ++i) {
        const auto &[name, act] = actions[random() % actions.size()];
        act();
        ++done[name];
        pumpFor(50 + int(random() % 200));
        if (i % sampleEvery == 0) {
            std::printf("%s\n", sampleLine("during", i, soak::sampleNow(0, 0)).c_str());
            std::fflush(stdout);
        }
    }
    window.SBtnStop->click();
    pumpFor(3000);
    const soak::Sample atEnd = soak::sampleNow(0, 0);
    std::printf("%s\n", sampleLine("after the last Stop", actionCount, atEnd).c_str());
    // Not what the program does: shows how much of the rest is free memory the arenas keep.
    malloc_trim(0);
    std::printf("%s\n", sampleLine("after malloc_trim (the soak's own)", actionCount, soak::sampleNow(0, 0)).c_str());

    std::string counts;
    for (const auto &[name, count] : done)
        counts += (counts.empty() ? "" : ", ") + ("\"" + name + "\": " + std::to_string(count));
    std::printf("summary {\"rss_after_first_play_mb\": %.1f, \"rss_at_end_mb\": %.1f, \"growth_mb\": %.1f, "
                "\"threads_after_first_play\": %d, \"threads_at_end\": %d, \"dialogs\": %lld, \"actions\": {%s}}\n",
                afterFirstPlay.rssMb, atEnd.rssMb, atEnd.rssMb - afterFirstPlay.rssMb, afterFirstPlay.threads,
                atEnd.threads, static_cast<long long>(dialogs.log.size()), counts.c_str());
    return 0;
}
