#pragma once
// A DvdEngineControl playing the test folders headless, looked at the way a viewer would: the
// colour of the video area's own painting (picture, subpictures and highlights) at a point of
// the disc's video, wherever the letterboxed picture sits in the widget.

#include "dvd/disc/videogeometry.h"
#include "dvd/dvdenginecontrol.h"
#include "dvd/engine/audiooutput.h"
#include "fixtures.h"
#include "tests/support/eventually.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

// The desktop's pictures folder, pointed elsewhere for a test through the XDG user directories
// file, as a viewer's desktop sets it; put back afterwards.
class PicturesFolder {
public:
    explicit PicturesFolder(const QString &pictures) : m_saved(qgetenv("XDG_CONFIG_HOME")), m_had(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        QFile dirs(m_config.filePath(QStringLiteral("user-dirs.dirs")));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write("XDG_PICTURES_DIR=\"" + QFile::encodeName(pictures) + "\"\n");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }
    ~PicturesFolder()
    {
        if (m_had)
            qputenv("XDG_CONFIG_HOME", m_saved);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

private:
    QTemporaryDir m_config;
    QByteArray m_saved;
    bool m_had;
};

class ControlHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        DvdEngineControl::Options options;
        options.audioOutput = [this](engine::AudioFeed &feed) -> std::unique_ptr<engine::AudioOutput> {
            auto output = std::make_unique<engine::PacedAudioOutput>(feed, engine::PacedAudioOutput::Mode::Capture);
            capture = output.get();
            return output;
        };
        control = std::make_unique<DvdEngineControl>(nullptr, options);
        control->resize(640, 480);
        control->show();
    }

    void TearDown() override { control.reset(); }

    void play(std::string_view fixture)
    {
        control->setDVDDirectory(fixtures::fixtureDir(fixture) + QLatin1Char('/'));
        control->Play();
        control->PostStartCall();
        // Play returns at once; the engine's reader opens the disc meanwhile.
        EXPECT_TRUE(eventually([&] { return !control->opening(); }));
    }

    // Where the disc's video point lands in the widget (all fixtures are PAL 4:3).
    QPoint widgetPoint(QPoint video) const
    {
        const QRectF display = dvd::letterboxRect(QSizeF(control->size()), 4.0 / 3.0);
        return dvd::videoToWidget(QRect(video, QSize(1, 1)), display, QSize(fixtures::kVideoWidth, fixtures::kVideoHeight))
            .center()
            .toPoint();
    }

    QRgb shownAt(QPoint video) const { return control->grab().toImage().pixel(widgetPoint(video)); }

    static bool near(QRgb pixel, fixtures::Rgb want, int tolerance = 40)
    {
        return std::abs(qRed(pixel) - want.r) <= tolerance && std::abs(qGreen(pixel) - want.g) <= tolerance
            && std::abs(qBlue(pixel) - want.b) <= tolerance;
    }

    bool shows(QPoint video, fixtures::Rgb want) const { return near(shownAt(video), want); }

    bool playing(int title)
    {
        try {
            return control->CurrentTitle() == title;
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

    void moveTo(QPoint video)
    {
        const QPoint at = widgetPoint(video);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(control->mapToGlobal(at)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(control.get(), &move);
    }

    void clickAt(QPoint video) { QTest::mouseClick(control.get(), Qt::LeftButton, Qt::NoModifier, widgetPoint(video)); }

    static QPoint centre(const fixtures::Rect &r) { return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}; }

    static constexpr fixtures::Rgb kSelected{0, 200, 255};
    static constexpr fixtures::Rgb kNormal{160, 160, 160};
    // A point of every menu picture that no button covers.
    static constexpr QPoint kMenuBackground{30, 30};
    static constexpr QPoint kPictureCentre{360, 288};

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

    engine::PacedAudioOutput *capture = nullptr; // made by Play on the UI thread
    std::unique_ptr<DvdEngineControl> control;
};
