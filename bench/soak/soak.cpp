// cordalune-soak: plays a disc headless in real time for a long while, jumping to a random
// chapter every few seconds and switching the audio and subpicture streams after each jump,
// and samples its own memory, descriptors and threads. One JSON line per sample on stdout,
// a summary at the end; exit status 1 when a target is missed (RSS growth after warm-up of
// 5 MB or more, more descriptors or threads than at warm-up, or playback that stalls).
//
//   cordalune-soak --disc DIR/VIDEO_TS [--minutes 30] [--jump-seconds 4] [--sample-seconds 10]

#include "dvd/dvdenginecontrol.h"
#include "dvd/engine/audiooutput.h"
#include "dvd/engine/videosink.h"
#include "soaksampler.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

// Tallies filled from the timer callbacks in main. Of these only stalls counts towards the exit
// status, and it counts samples, not separate freezes: one 30-second freeze sampled every 10
// seconds can add three.
struct Counters {
    int jumps = 0, switches = 0, restarts = 0, stalls = 0;
    std::map<std::string, int> errors; // by text
};

void note(Counters &counters, const DvdError &error) { ++counters.errors[error.what()]; }

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication, whose constructor loads the platform plugin; a value already in the
    // environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption discOption("disc", "The VIDEO_TS folder to play.", "dir");
    const QCommandLineOption minutesOption("minutes", "How long to play.", "n", "30");
    const QCommandLineOption jumpOption("jump-seconds", "Seconds between chapter jumps.", "s", "4");
    const QCommandLineOption sampleOption("sample-seconds", "Seconds between samples.", "s", "10");
    const QCommandLineOption warmupOption("warmup-seconds", "Samples before this are not the baseline (default: a fifth of the run, at most 120).", "s");
    const QCommandLineOption seedOption("seed", "Seed of the random jumps.", "n", "1");
    const QCommandLineOption sdlOption("sdl", "Play the sound through SDL instead of a silent real-time output.");
    parser.addOptions({discOption, minutesOption, jumpOption, sampleOption, warmupOption, seedOption, sdlOption});
    parser.process(app);
    if (!parser.isSet(discOption)) {
        std::fprintf(stderr, "cordalune-soak: --disc is required\n");
        return 2;
    }
    const double runSeconds = parser.value(minutesOption).toDouble() * 60;
    // The default 30 minutes are 1800 s and a fifth of that is 360, so the cap gives 120; a
    // 5-minute run warms up for 60 s.
    const double warmupSeconds = parser.isSet(warmupOption) ? parser.value(warmupOption).toDouble() : std::min(120.0, runSeconds / 5);

    // Declared before control, which is given its address, so that it is destroyed after it.
    engine::LatestFrameSink sink;
    DvdEngineControl::Options options;
    options.observer = &sink;
    if (!parser.isSet(sdlOption)) {
        options.audioOutput = [](engine::AudioFeed &feed) -> std::unique_ptr<engine::AudioOutput> {
            return std::make_unique<engine::PacedAudioOutput>(feed, engine::PacedAudioOutput::Mode::Silent);
        };
    }
    DvdEngineControl control(nullptr, options);
    control.resize(720, 576);
    control.setDVDDirectory(parser.value(discOption));

    Counters counters;
    std::mt19937 random(parser.value(seedOption).toUInt());
    // Gives 0 to n - 1, or 0 without drawing a number when n is 0 or less. Titles and chapters add
    // 1, so a title with 12 chapters yields 1 to 12.
    auto below = [&](int n) { return n > 0 ? int(random() % unsigned(n)) : 0; };

    auto play = [&] {
        // Caught here because the jump timer calls play too, and an exception must not travel
        // through Qt's event loop.
        try {
            control.Play();
            control.PostStartCall();
        } catch (const DvdError &error) {
            note(counters, error);
        }
    };
    play();

    QElapsedTimer clock;
    clock.start();
    std::vector<soak::Sample> samples;
    std::uint64_t lastPictures = 0;

    QTimer jumpTimer, switchTimer, sampleTimer, endTimer;
    switchTimer.setSingleShot(true);
    QObject::connect(&jumpTimer, &QTimer::timeout, [&] {
        if (!control.engine()) {
            // The disc ended or failed: start again, as a user would.
            ++counters.restarts;
            play();
            return;
        }
        try {
            const int title = 1 + below(control.TitleCount());
            const int chapter = 1 + below(control.ChapterCount(title));
            // Counted before the call, so a jump that throws is in both jumps and errors, and
            // starts no switch.
            ++counters.jumps;
            control.PlayChapterInTitle(title, chapter);
            // The switch comes one second after the jump. Starting a running timer begins its
            // second anew, so jumps less than a second apart keep putting the switch off.
            switchTimer.start(1000);
        } catch (const DvdError &error) {
            note(counters, error);
        }
    });
    QObject::connect(&switchTimer, &QTimer::timeout, [&] {
        // The engine can go away in the second since the jump; the next jump tick starts playback
        // again.
        if (!control.engine())
            return;
        try {
            ++counters.switches;
            control.setCurrentAudioStream(below(control.AudioStreamCount()));
            if (control.SubpictureStreamCount() > 0) {
                control.setCurrentSubpictureStream(below(control.SubpictureStreamCount()));
                control.setSubpictureOn(below(2) ? DvdTrue : DvdFalse);
            }
        } catch (const DvdError &error) {
            note(counters, error);
        }
    });
    QObject::connect(&sampleTimer, &QTimer::timeout, [&] {
        const std::uint64_t pictures = sink.state().presented;
        // No new picture since the previous sample, with an engine present, is a stall: 2500 and
        // again 2500 adds one. Without an engine the jump timer is due to restart playback, so the
        // sample is not held against it.
        if (pictures == lastPictures && control.engine())
            ++counters.stalls;
        lastPictures = pictures;
        samples.push_back(soak::sampleNow(double(clock.elapsed()) / 1000.0, pictures));
        std::printf("%s\n", soak::toJson(samples.back()).c_str());
        std::fflush(stdout);
    });
    QObject::connect(&endTimer, &QTimer::timeout, &app, &QApplication::quit);

    jumpTimer.start(int(parser.value(jumpOption).toDouble() * 1000));
    sampleTimer.start(int(parser.value(sampleOption).toDouble() * 1000));
    endTimer.start(int(runSeconds * 1000));
    // Keeps the list from being empty, and is the baseline when the warm-up is 0.
    samples.push_back(soak::sampleNow(0, 0));
    app.exec();

    // Taken before Stop can release anything, so that the last figures compare with a baseline
    // taken during the run. It goes into the summary but gets no line of its own.
    samples.push_back(soak::sampleNow(double(clock.elapsed()) / 1000.0, sink.state().presented));
    control.Stop();
    const soak::Summary summary = soak::summarise(samples, warmupSeconds);
    std::printf("summary %s\n", soak::toJson(summary).c_str());
    std::printf("counts {\"jumps\": %d, \"switches\": %d, \"restarts\": %d, \"stalled_samples\": %d, \"pictures\": %llu}\n",
                counters.jumps, counters.switches, counters.restarts, counters.stalls,
                static_cast<unsigned long long>(samples.back().pictures));
    for (const auto &[text, count] : counters.errors)
        std::printf("error %dx: %s\n", count, text.c_str());

    // Descriptors and threads are compared at the end only, so a peak in between passes. Restarts
    // and noted errors are printed but do not fail the run; a single stalled sample does.
    const bool ok = summary.rssGrowthMb < 5 && summary.fdsLast <= summary.fdsAtWarmup
        && summary.threadsLast <= summary.threadsAtWarmup && counters.stalls == 0;
    std::printf("%s\n", ok ? "targets met" : "targets missed");
    return ok ? 0 : 1;
}
