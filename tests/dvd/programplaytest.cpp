// The program's own Play path with the real control: the main window's Play button (its message
// box answered by the test), then the picture painted in the video area, letterboxed.

#include "tests/support/controlfixture.h"
#include "player/player.h"
#include "tests/support/recordingdialogs.h"

#include <QTemporaryDir>
#include <QToolButton>

TEST(ProgramPlay, PlayButtonPlaysTheFolderInTheVideoArea)
{
    RecordingDialogs dialogs;
    QTemporaryDir settings;
    engine::LatestFrameSink sink;
    const DvdControlFactory factory = [&](QWidget *parent) -> DvdControl * {
        DvdEngineControl::Options options;
        options.observer = &sink;
        options.audioOutput = [](engine::AudioFeed &feed) -> std::unique_ptr<engine::AudioOutput> {
            return std::make_unique<engine::PacedAudioOutput>(feed, engine::PacedAudioOutput::Mode::Silent);
        };
        return new DvdEngineControl(parent, options);
    };
    TForm1 form(factory, settings.filePath(QStringLiteral("Cordalune.ini")), settings.path() + QLatin1Char('/'));
    form.resize(900, 675);
    form.show();
    form.DVDDir = fixtures::fixtureDir("plain") + QLatin1Char('/');

    form.SBtnPlayClick(form.SBtnPlay);
    EXPECT_EQ(dialogs.messages(), QStringList{form.DVDDir});
    EXPECT_TRUE(form.IsPlaying);
    ASSERT_TRUE(sink.waitFor([](const engine::LatestFrameSink::State &s) { return !s.picture.image.isNull(); }, std::chrono::seconds(10)));

    // What the user sees: the red chapter in the middle of the video area, black bars beside a
    // 4:3 picture when the area is wider than that.
    QWidget *video = form.MSWebDVD1;
    video->resize(800, 400);
    ASSERT_TRUE(eventually([&] {
        const QImage shot = video->grab().toImage();
        return mediacheck::near(shot.pixel(shot.width() / 2, shot.height() / 2), fixtures::plain::chapters[0].colour);
    }));
    const QImage shot = video->grab().toImage();
    EXPECT_TRUE(mediacheck::near(shot.pixel(5, shot.height() / 2), fixtures::Rgb{0, 0, 0}, 8));
    EXPECT_TRUE(mediacheck::near(shot.pixel(shot.width() - 5, shot.height() / 2), fixtures::Rgb{0, 0, 0}, 8));
    // 400 high at 4:3 is 533 wide: the picture starts about 133 px in.
    EXPECT_TRUE(mediacheck::near(shot.pixel(150, shot.height() / 2), fixtures::plain::chapters[0].colour));
    EXPECT_TRUE(mediacheck::near(shot.pixel(120, shot.height() / 2), fixtures::Rgb{0, 0, 0}, 8));

    // Stop: black.
    form.SBtnPlayClick(form.SBtnStop);
    EXPECT_FALSE(form.IsPlaying);
    const QImage stopped = video->grab().toImage();
    EXPECT_TRUE(mediacheck::near(stopped.pixel(stopped.width() / 2, stopped.height() / 2), fixtures::Rgb{0, 0, 0}, 8));
}
