// Measures the engine on the authored folders (not a test: prints figures, asserts nothing):
// Play to first picture, PlayChapterInTitle to the new chapter's first picture, and the largest
// offset between a picture and the sound clock at the moment it was shown.
//
// Run: cordalune_engine_timings [repetitions]

#include "dvd/dvdenginecontrol.h"
#include "dvd/engine/engine.h"
#include "dvd/engine/videosink.h"
#include "fixtures.h"
#include "tests/support/mediacheck.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <span>
#include <cstdio>
#include <vector>

namespace {

using State = engine::LatestFrameSink::State;

// Samples of one measurement, in milliseconds. Only successes are added, so the printed n can be
// lower than the number of attempts.
struct Figures {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    // Sorts a copy, so the samples stay in the order they were taken. The median is the element at
    // size / 2: with 10 samples that is the sixth smallest, not the mean of the middle two.
    void print(const char *what) const
    {
        // front() and back() need at least one element.
        if (ms.empty()) {
            std::printf("%-48s no samples\n", what);
            return;
        }
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        std::printf("%-48s n=%zu  median %.1f ms  min %.1f  max %.1f\n", what, sorted.size(), sorted[sorted.size() / 2],
                    sorted.front(), sorted.back());
    }
};

// Returns false if no picture with this centre colour turns up within ten seconds. The null check
// comes first because a null image has no centre to sample.
bool waitColour(engine::LatestFrameSink &sink, fixtures::Rgb colour)
{
    return sink.waitFor([&](const State &s) { return !s.picture.image.isNull() && mediacheck::near(mediacheck::centre(s.picture.image), colour); },
                        std::chrono::seconds(10));
}

} // namespace

int main(int argc, char **argv)
{
    // Has to precede the QApplication, which picks its platform plugin when constructed. A value
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, and max raises that, or a negative count, to 1.
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    // Declared before the control, which holds its address through the options, so it is destroyed
    // after it.
    engine::LatestFrameSink sink;
    engine::PacedAudioOutput *capture = nullptr;
    DvdEngineControl::Options options;
    options.observer = &sink;
    options.audioOutput = [&](engine::AudioFeed &feed) -> std::unique_ptr<engine::AudioOutput> {
        auto output = std::make_unique<engine::PacedAudioOutput>(feed, engine::PacedAudioOutput::Mode::Capture);
        // The returned unique_ptr takes the ownership; this pointer only observes, and is replaced
        // each time an output is made.
        capture = output.get();
        return output;
    };
    DvdEngineControl control(nullptr, options);

    Figures firstPicture, chapterPicture;
    std::int64_t largestOffsetUs = 0;
    for (int i = 0; i < repetitions; ++i) {
        // Stopping and choosing the folder come before the timer starts, so neither is part of the
        // figure.
        control.Stop();
        control.setDVDDirectory(fixtures::fixtureDir("plain"));
        QElapsedTimer timer;
        timer.start();
        control.Play();
        if (sink.waitFor([](const State &s) { return !s.picture.image.isNull(); }, std::chrono::seconds(10)))
            firstPicture.add(timer.nsecsElapsed() / 1e6);
    }

    control.Stop();
    control.setDVDDirectory(fixtures::fixtureDir("basic"));
    control.Play();
    // Lets the disc reach its menu first, so that opening it does not count towards the first
    // chapter's time.
    waitColour(sink, fixtures::kMenuGrey);
    for (int i = 0; i < repetitions; ++i) {
        for (const fixtures::Title &title : fixtures::basic::titles) {
            for (std::size_t c = 0; c < title.chapters.size(); ++c) {
                QElapsedTimer timer;
                timer.start();
                // Chapters are numbered from 1, the vector from 0.
                control.PlayChapterInTitle(title.number, int(c + 1));
                if (waitColour(sink, title.chapters[c].colour)) {
                    chapterPicture.add(timer.nsecsElapsed() / 1e6);
                    if (qEnvironmentVariableIsSet("CORDALUNE_TIMINGS_VERBOSE"))
                        std::printf("title %d chapter %zu: %.1f ms\n", title.number, c + 1, timer.nsecsElapsed() / 1e6);
                }
                largestOffsetUs = std::max<std::int64_t>(largestOffsetUs, control.engine()->presenterStats().maxAudioOffsetUs.load());
            }
        }
    }

    // A whole title with the sound switched every second: how long until the new tone is heard.
    Figures audioSwitch;
    control.PlayTitle(1);
    const int tones[] = {440, 880, 1320};
    for (int s = 1; s <= 6; ++s) {
        QElapsedTimer timer;
        timer.start();
        // Keeps the event loop served for the second between switches; a plain sleep would hold up
        // whatever the control handles on this thread.
        while (timer.elapsed() < 1000)
            app.processEvents(QEventLoop::AllEvents, 20);
        // Gives 1, 2, 0, 1, 2, 0, so each pass asks for a different stream from the one before.
        const int stream = s % 3;
        // Taken before the switch is asked, so the delay includes the call itself.
        const std::size_t from = capture->capturedFrames();
        try {
            control.setCurrentAudioStream(stream);
        } catch (const DvdError &) {
            continue;
        }
        // 48000 frames are one second of sound. The wait may end with fewer, so the loops below
        // are bounded by what was really captured.
        capture->waitForFrames(from + 48000, std::chrono::seconds(3));
        const std::vector<std::int16_t> heard = capture->captured();
        if (qEnvironmentVariableIsSet("CORDALUNE_TIMINGS_VERBOSE")) {
            // Positions count frames, while the vector holds two interleaved samples per frame,
            // hence the doubling. Steps of 4800 print one tone every 100 ms.
            for (std::size_t at = from; (at + 960) * 2 <= heard.size(); at += 4800)
                std::printf("  stream %d +%zu ms: tone %d\n", stream, (at - from) / 48,
                            mediacheck::dominantTone(std::span<const std::int16_t>(heard.data() + at * 2, 960 * 2), tones));
        }
        // The first 20 ms window from the switch on whose tone is the new stream's.
        for (std::size_t at = from; (at + 960) * 2 <= heard.size(); at += 480) {
            // Windows of 960 frames advance by 480, so they overlap by half and the result is a
            // multiple of 10 ms: a match 2400 frames after the switch gives 50 ms.
            const std::span<const std::int16_t> window(heard.data() + at * 2, 960 * 2);
            if (mediacheck::dominantTone(window, tones) == tones[stream]) {
                audioSwitch.add((at - from) / 48.0);
                break;
            }
        }
    }
    // Folds in the offsets from the sound switching, which the chapter loop could not see.
    if (control.engine()) {
        largestOffsetUs = std::max<std::int64_t>(largestOffsetUs, control.engine()->presenterStats().maxAudioOffsetUs.load());
        std::printf("pictures shown %llu, dropped %llu (last engine)\n",
                    static_cast<unsigned long long>(control.engine()->presenterStats().presented.load()),
                    static_cast<unsigned long long>(control.engine()->presenterStats().dropped.load()));
    }

    firstPicture.print("Play to first picture (plain)");
    chapterPicture.print("PlayChapterInTitle to its first picture (basic)");
    audioSwitch.print("CurrentAudioStream to the new tone heard");
    std::printf("%-48s %.1f ms\n", "largest picture-to-sound offset", largestOffsetUs / 1000.0);
    return 0;
}
