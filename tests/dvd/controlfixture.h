#pragma once
// A DvdEngineControl playing the test folders headless: pictures are watched through a
// headless sink, sound is captured by a paced output that records what would be heard.

#include "dvd/dvdenginecontrol.h"
#include "dvd/engine/audiooutput.h"
#include "dvd/engine/engine.h"
#include "dvd/engine/videosink.h"
#include "fixtures.h"
#include "mediacheck.h"
#include "tests/support/eventually.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

class PlayingControl : public ::testing::Test {
protected:
    using State = engine::LatestFrameSink::State;

    void SetUp() override
    {
        DvdEngineControl::Options options;
        options.observer = &sink;
        options.audioOutput = [this](engine::AudioFeed &feed) -> std::unique_ptr<engine::AudioOutput> {
            auto output = std::make_unique<engine::PacedAudioOutput>(feed, engine::PacedAudioOutput::Mode::Capture);
            capture = output.get();
            return output;
        };
        adjust(options);
        control = std::make_unique<DvdEngineControl>(nullptr, options);
        control->resize(640, 480);
    }

    // A suite's own changes to the control's options, before it is made.
    virtual void adjust(DvdEngineControl::Options &) {}

    void TearDown() override { control.reset(); }

    // Waits until the headless sink shows a picture whose centre is `colour`.
    bool showsColour(fixtures::Rgb colour, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return sink.waitFor([&](const State &s) { return !s.picture.image.isNull() && mediacheck::near(mediacheck::centre(s.picture.image), colour); },
                            timeout);
    }

    // True when the control says it plays `title` (and `chapter`, unless 0); false while it
    // is elsewhere (a menu, between places).
    bool playing(int title, int chapter = 0)
    {
        try {
            return control->CurrentTitle() == title && (chapter == 0 || control->CurrentChapter() == chapter);
        } catch (const DvdError &) {
            return false;
        }
    }

    // Play returns at once; the engine's reader opens the disc meanwhile.
    bool opened() { return eventually([&] { return !control->opening(); }); }

    void play(std::string_view fixture)
    {
        control->setDVDDirectory(fixtures::fixtureDir(fixture) + QLatin1Char('/'));
        control->Play();
        EXPECT_TRUE(opened());
    }

    // The last `ms` of captured sound, once that much more has been heard after now.
    std::vector<std::int16_t> listen(int ms)
    {
        const std::size_t from = capture->capturedFrames();
        const std::size_t frames = std::size_t(ms) * 48;
        EXPECT_TRUE(capture->waitForFrames(from + frames, std::chrono::seconds(10)));
        const std::vector<std::int16_t> all = capture->captured();
        const std::size_t end = std::min(all.size(), (from + frames) * 2);
        return std::vector<std::int16_t>(all.begin() + std::ptrdiff_t(end - frames * 2), all.begin() + std::ptrdiff_t(end));
    }

    // Listens until the dominant tone is `hz` (or the time runs out); returns the last heard.
    int hearTone(int hz, std::span<const int> candidates, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        QElapsedTimer timer;
        timer.start();
        int heard = 0;
        while (timer.elapsed() < timeout.count()) {
            heard = mediacheck::dominantTone(listen(200), candidates);
            if (heard == hz)
                break;
        }
        return heard;
    }

    engine::LatestFrameSink sink;
    engine::PacedAudioOutput *capture = nullptr; // set on the UI thread when Play makes the engine
    std::unique_ptr<DvdEngineControl> control;
};
