#pragma once
// A DvdEngineControl playing the test folders, looked at as a viewer and a listener would. Each
// suite says how it looks (Look): through a headless sink beside the widget (the picture's
// centre, as the engine hands it out), or at the widget's own painting, shown, with subpictures
// and highlights, at a point of the disc's video wherever the letterboxed picture sits; and
// whether a disc starts with Play alone or with the Play button's Play and PostStartCall. The
// sound is captured by a paced output that records what would be heard.

#include "dvd/disc/videogeometry.h"
#include "dvd/dvdenginecontrol.h"
#include "dvd/engine/audiooutput.h"
#include "dvd/engine/engine.h"
#include "dvd/engine/videosink.h"
#include "fixtures.h"
#include "tests/support/mediacheck.h"
#include "tests/support/eventually.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class ControlFixture : public ::testing::Test {
protected:
    using State = engine::LatestFrameSink::State;

    struct Look {
        bool headlessSink = true; // `sink` gets every picture too
        bool shown = false;       // the widget is shown, so that grabbing it paints as on screen
        bool playButton = false;  // play() also calls PostStartCall, as the Play button does
    };

    ControlFixture() = default;
    explicit ControlFixture(Look look) : m_look(look) {}

    void SetUp() override
    {
        DvdEngineControl::Options options;
        if (m_look.headlessSink)
            options.observer = &sink;
        options.audioOutput = [this](engine::AudioFeed &feed) -> std::unique_ptr<engine::AudioOutput> {
            auto output = std::make_unique<engine::PacedAudioOutput>(feed, engine::PacedAudioOutput::Mode::Capture);
            capture = output.get();
            return output;
        };
        adjust(options);
        control = std::make_unique<DvdEngineControl>(nullptr, options);
        control->resize(640, 480);
        if (m_look.shown)
            control->show();
    }

    // A suite's own changes to the control's options, before it is made.
    virtual void adjust(DvdEngineControl::Options &) {}

    void TearDown() override { control.reset(); }

    // Play returns at once; the engine's reader opens the disc meanwhile.
    bool opened() { return eventually([&] { return !control->opening(); }); }

    void play(std::string_view fixture)
    {
        control->setDVDDirectory(fixtures::fixtureDir(fixture) + QLatin1Char('/'));
        control->Play();
        if (m_look.playButton)
            control->PostStartCall();
        EXPECT_TRUE(opened());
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

    // The title's angles; 0 while the control cannot answer yet.
    int angleCount()
    {
        try {
            return control->AngleCount();
        } catch (const DvdError &) {
            return 0;
        }
    }

    // --- through the headless sink

    // Waits until the headless sink shows a picture whose centre is `colour`.
    bool showsColour(fixtures::Rgb colour, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return sink.waitFor([&](const State &s) { return !s.picture.image.isNull() && mediacheck::near(mediacheck::centre(s.picture.image), colour); },
                            timeout);
    }

    // --- at the widget's painting (all fixtures are PAL 4:3)

    // Where the disc's video point lands in the widget.
    QPoint widgetPoint(QPoint video) const
    {
        const QRectF display = QRectF(dvd::letterboxRect(control->size(), QSize(4, 3)));
        return dvd::videoToWidget(QRect(video, QSize(1, 1)), display, QSize(fixtures::kVideoWidth, fixtures::kVideoHeight))
            .center()
            .toPoint();
    }

    QRgb shownAt(QPoint video) const { return control->grab().toImage().pixel(widgetPoint(video)); }

    static bool near(QRgb pixel, fixtures::Rgb want, int tolerance = 40) { return mediacheck::near(pixel, want, tolerance); }

    bool shows(QPoint video, fixtures::Rgb want) const { return near(shownAt(video), want); }

    void moveTo(QPoint video)
    {
        const QPoint at = widgetPoint(video);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(control->mapToGlobal(at)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(control.get(), &move);
    }

    void clickAt(QPoint video) { QTest::mouseClick(control.get(), Qt::LeftButton, Qt::NoModifier, widgetPoint(video)); }

    // Whether the widget shows a line of text on black: some pixels light, and few of them.
    ::testing::AssertionResult showsALineOnBlack() const
    {
        const QImage shown = control->grab().toImage();
        int lit = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                lit += qGray(shown.pixel(x, y)) > 128;
        if (lit > 50 && lit < shown.width() * shown.height() / 10)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << lit << " of " << shown.width() * shown.height() << " pixels lit";
    }

    static QPoint centre(const fixtures::Rect &r) { return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}; }

    // Where a rectangle of the disc's video lands in the widget.
    QRect widgetRect(const fixtures::Rect &r) const
    {
        return QRect(widgetPoint({r.x0, r.y0}), widgetPoint({r.x1 - 1, r.y1 - 1}));
    }

    // The frame number the picture on screen carries (the timecode and longcode folders); -1
    // while none shows.
    int shownFrame() const
    {
        using namespace fixtures::timecode;
        const QImage shown = control->grab().toImage();
        int frame = 0;
        for (int bit = 0; bit < kCodeBits; ++bit) {
            const QPoint at = widgetPoint({kCodeLeft + bit * kCodeBitWidth + kCodeBitWidth / 2, (kCodeTop + kCodeBottom) / 2});
            const int grey = qGray(shown.pixel(at));
            if (grey > 90 && grey < 170)
                return -1; // the grey outside the code: not a picture of these folders
            if (grey >= 170)
                frame |= 1 << bit;
        }
        return frame;
    }

    // The frame number once the picture stands still (paused, after any jump has shown).
    int stillFrame()
    {
        int before = -2, now = -1;
        eventually([&] {
            before = std::exchange(now, shownFrame());
            QTest::qWait(80);
            return now >= 0 && now == before;
        });
        return now;
    }

    // --- the keyboard and the on-screen display

    void key(int k, int times = 1, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(control.get(), Qt::Key(k), modifiers);
    }

    bool osdShows(const QString &line) const { return control->osdFrame().lines.contains(line); }


    static constexpr fixtures::Rgb kSelected{0, 200, 255};
    static constexpr fixtures::Rgb kNormal{160, 160, 160};
    // A point of every menu picture that no button covers.
    static constexpr QPoint kMenuBackground{30, 30};
    static constexpr QPoint kPictureCentre{360, 288};

    // --- the sound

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

    // The loudest sample of the next `ms` of sound heard; -1 when it does not come.
    int loudestOfNext(int ms)
    {
        const std::size_t from = capture->capturedFrames();
        const std::size_t frames = std::size_t(ms) * 48;
        if (!capture->waitForFrames(from + frames, std::chrono::seconds(10)))
            return -1;
        const std::vector<std::int16_t> all = capture->captured();
        int loudest = 0;
        for (std::size_t i = from * 2; i < (from + frames) * 2 && i < all.size(); ++i)
            loudest = std::max(loudest, std::abs(int(all[i])));
        return loudest;
    }

    engine::LatestFrameSink sink;
    engine::PacedAudioOutput *capture = nullptr; // set on the UI thread when Play makes the engine
    std::unique_ptr<DvdEngineControl> control;

private:
    const Look m_look{};
};

// The engine's suites (tests/dvd): headless, Play alone.
using PlayingControl = ControlFixture;

// The interactive suites (tests/dvd2): the widget shown and looked at, Play as the button does.
class ControlHarness : public ControlFixture {
protected:
    ControlHarness() : ControlFixture(Look{.headlessSink = false, .shown = true, .playButton = true}) {}
};
