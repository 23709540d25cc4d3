// The navigation popup's rebuild (NavigationMenu::PopupMenu1Popup) on a disc with 99 titles:
// every opening throws the five lower submenus away and asks the control for everything again.
//
//   scripted/...: the UI-only cost - a control that answers from memory.
//   engine:       the real control playing the 99-title fixture, so each answer is a snapshot
//                 read from the running engine.
//
// Each iteration includes deleting the menus the previous one replaced (deferred deletes), as
// the event loop does after a real opening. Run under QT_QPA_PLATFORM=offscreen (set below
// when unset).

#include "player/navigationmenu.h"
#include "tests/support/scriptedcontrol.h"

#ifdef CORDALUNE_BENCH_ENGINE_CONTROL
#include "dvd/dvdenginecontrol.h"
#include "dvd/engine/audiooutput.h"
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <chrono>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

void deleteReplacedMenus() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

struct DiscShape {
    int titles;
    int chapters; // of every title
    int audio;
    int subpictures;
};

void fill(ScriptedControl &control, const DiscShape &shape)
{
    control.titleCount = shape.titles;
    for (int t = 1; t <= shape.titles; ++t)
        control.chapterCounts[t] = shape.chapters;
    control.audioCount = shape.audio;
    for (int s = 0; s < shape.audio; ++s) {
        control.audioEnabled.insert(s);
        control.audioLanguages[s] = QStringLiteral("English (Dolby AC-3 5.1)");
    }
    control.subpictureCount = shape.subpictures;
    for (int s = 0; s < shape.subpictures; ++s) {
        control.subpictureEnabled.insert(s);
        control.subpictureLanguages[s] = QStringLiteral("English");
    }
}

void runScripted(benchmark::State &state, const DiscShape &shape)
{
    QWidget owner;
    ScriptedControl control(&owner);
    fill(control, shape);
    NavigationMenu menu(&owner, control);
    for (auto _ : state) {
        menu.PopupMenu1Popup();
        deleteReplacedMenus();
        // The recorder's list would otherwise grow for the whole run.
        state.PauseTiming();
        control.calls.clear();
        state.ResumeTiming();
    }
    state.counters["title_items"] = double(menu.Title->actions().size());
}

// The shape of the 99-title fixture, and a heavy disc: 99 titles of 99 chapters, 8 audio
// streams, 32 subpicture streams (every table at its format maximum).
void BM_Rebuild_Scripted_99Titles(benchmark::State &state) { runScripted(state, {99, 1, 1, 0}); }
void BM_Rebuild_Scripted_FormatMaximum(benchmark::State &state) { runScripted(state, {99, 99, 8, 32}); }
BENCHMARK(BM_Rebuild_Scripted_99Titles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rebuild_Scripted_FormatMaximum)->Unit(benchmark::kMillisecond);

#ifdef CORDALUNE_BENCH_ENGINE_CONTROL
// A silent real-time sound output: no device is needed, the clock still runs on sound.
engine::AudioOutputFactory silentOutput()
{
    return [](engine::AudioFeed &feed) -> std::unique_ptr<engine::AudioOutput> {
        return std::make_unique<engine::PacedAudioOutput>(feed, engine::PacedAudioOutput::Mode::Silent);
    };
}

bool playingTitle(DvdEngineControl &control)
{
    try {
        return control.CurrentTitle() >= 1;
    } catch (const DvdError &) {
        return false;
    }
}

// The fixture's titles last 0.6 s and end playback, so between iterations (outside the timing)
// the title is started again whenever it is not playing: every timed rebuild should see a
// playing title. One that did not (the state changed in between) is counted as incomplete.
bool ensurePlaying(DvdEngineControl &control)
{
    QCoreApplication::processEvents();
    QElapsedTimer waited;
    waited.start();
    qint64 lastAttempt = -1000;
    while (!playingTitle(control)) {
        if (waited.elapsed() > 10000)
            return false;
        if (waited.elapsed() - lastAttempt >= 1000) {
            lastAttempt = waited.elapsed();
            try {
                control.Play();
                control.PlayTitle(1);
            } catch (const DvdError &) {
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void BM_Rebuild_Engine_99Titles(benchmark::State &state)
{
    QWidget owner;
    DvdEngineControl control(&owner, DvdEngineControl::Options{silentOutput(), nullptr});
    control.setDVDDirectory(QStringLiteral(CORDALUNE_FIXTURES_DIR "/manytitles/VIDEO_TS"));
    NavigationMenu menu(&owner, control);
    if (!ensurePlaying(control)) {
        state.SkipWithError("the manytitles fixture does not play (build cordalune_fixture_discs)");
        return;
    }
    // Timed by hand: a rebuild that met a title just ending (fewer than 99 items: a query
    // failed) is not a figure for a playing disc, so it is redone and only a whole one counts.
    int retried = 0;
    for (auto _ : state) {
        double seconds = 0;
        for (int attempt = 0;; ++attempt) {
            const auto start = std::chrono::steady_clock::now();
            menu.PopupMenu1Popup();
            deleteReplacedMenus();
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (menu.Title->actions().size() == 99 || attempt == 5)
                break;
            ++retried;
            ensurePlaying(control);
        }
        state.SetIterationTime(seconds);
        if (!ensurePlaying(control)) {
            state.SkipWithError("playback did not restart");
            break;
        }
    }
    state.counters["redone"] = retried;
    control.Stop();
}
BENCHMARK(BM_Rebuild_Engine_99Titles)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
