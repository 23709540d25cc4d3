// Integration: the control plays the authored folders; pictures and sound checked as a viewer
// and listener would, positions and stream facts against what the folders were authored with.

#include "tests/support/controlfixture.h"

#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <dlfcn.h>

using namespace std::chrono_literals;

namespace {

// Each hearTone call below gets the whole set, not just the tone it hopes for, so that the wrong
// stream shows up as another frequency in the failure.
constexpr int kTones[] = {440, 550, 880, 1320};

// Without the format this is the whole caption. With it, it is only the beginning: for a language
// named "Deutsch" coded in AC-3 it gives "Deutsch (AC-3 " with the bracket still open, so callers
// must compare with startsWith and not for equality.
QString expectedCaption(const fixtures::AudioStream &stream, bool withFormat)
{
    // The name is taken by its length, so nothing here relies on a terminating null.
    const QString language = QString::fromUtf8(stream.languageName.data(), qsizetype(stream.languageName.size()));
    if (!withFormat)
        return language;
    // Whatever is neither AC-3 nor LPCM falls through to MPEG; a fixture with a further codec
    // needs a branch of its own here.
    const char *coding = stream.codec == fixtures::AudioCodec::Ac3 ? "AC-3" : stream.codec == fixtures::AudioCodec::Lpcm ? "LPCM" : "MPEG";
    return language + QStringLiteral(" (") + QLatin1String(coding) + QLatin1Char(' ');
}

} // namespace

TEST_F(PlayingControl, PlayShowsFirstChapterAndPlaysItsTone)
{
    play("plain");
    EXPECT_TRUE(showsColour(fixtures::plain::chapters[0].colour));
    EXPECT_EQ(hearTone(440, kTones), 440);
}

TEST_F(PlayingControl, PositionFollowsPlaybackAcrossChapterBoundary)
{
    play("plain");
    ASSERT_TRUE(showsColour(fixtures::plain::chapters[0].colour));
    EXPECT_EQ(control->CurrentTitle(), 1);
    EXPECT_EQ(control->CurrentChapter(), 1);
    ASSERT_TRUE(showsColour(fixtures::plain::chapters[1].colour));
    // Polled, not read once: the position need not change at the same instant as the picture.
    EXPECT_TRUE(eventually([&] { return playing(1, 2); }));
    EXPECT_EQ(control->CurrentTitle(), 1);
}

TEST_F(PlayingControl, PlayChapterInTitleShowsEveryChapter)
{
    play("basic");
    for (const fixtures::Title &title : fixtures::basic::titles) {
        // The list of chapters counts from 0 and the control from 1, so entry c is asked for as
        // chapter c + 1.
        for (std::size_t c = 0; c < title.chapters.size(); ++c) {
            SCOPED_TRACE(testing::Message() << "title " << title.number << " chapter " << c + 1);
            control->PlayChapterInTitle(title.number, int(c + 1));
            EXPECT_TRUE(showsColour(title.chapters[c].colour));
            EXPECT_TRUE(eventually([&] { return playing(title.number, int(c + 1)); }));
        }
    }
}

TEST_F(PlayingControl, PlayTitleStartsAtItsFirstChapter)
{
    play("basic");
    // The second entry comes first, so that the other pass has to leave a playing title and go
    // back in the list.
    for (const fixtures::Title &title : {fixtures::basic::titles[1], fixtures::basic::titles[0]}) {
        SCOPED_TRACE(testing::Message() << "title " << title.number);
        control->PlayTitle(title.number);
        EXPECT_TRUE(showsColour(title.chapters[0].colour));
        EXPECT_TRUE(eventually([&] { return playing(title.number); }));
        EXPECT_EQ(control->CurrentChapter(), 1);
    }
}

TEST_F(PlayingControl, WritingCurrentAudioStreamSwitchesTheTone)
{
    play("basic");
    control->PlayTitle(1);
    ASSERT_TRUE(eventually([&] { return playing(1); }));
    EXPECT_EQ(hearTone(440, kTones), 440);
    // Stream 0 comes last because it is the one already heard; chosen first, it would pass even if
    // the switch did nothing. In this order every step has to change the stream.
    for (int stream : {1, 2, 0}) {
        SCOPED_TRACE(stream);
        control->setCurrentAudioStream(stream);
        EXPECT_EQ(control->CurrentAudioStream(), stream);
        EXPECT_EQ(hearTone(fixtures::basic::title1Audio[std::size_t(stream)].toneHz, kTones, 2s),
                  fixtures::basic::title1Audio[std::size_t(stream)].toneHz);
    }
}

TEST_F(PlayingControl, StreamFactsMatchTheAuthoredTitles)
{
    play("basic");
    for (const fixtures::Title &title : fixtures::basic::titles) {
        SCOPED_TRACE(title.number);
        control->PlayTitle(title.number);
        // The stream calls below take no title number and answer for the title in play, so
        // playback has to have reached this title before they are asked.
        ASSERT_TRUE(eventually([&] { return playing(title.number); }));
        EXPECT_EQ(control->AudioStreamCount(), int(title.audio.size()));
        for (std::size_t s = 0; s < title.audio.size(); ++s) {
            EXPECT_TRUE(control->AudioStreamEnabled(int(s)));
            EXPECT_EQ(control->AudioLanguage(int(s), DvdFalse), expectedCaption(title.audio[s], false));
            EXPECT_TRUE(control->AudioLanguage(int(s), DvdTrue).startsWith(expectedCaption(title.audio[s], true)))
                << control->AudioLanguage(int(s), DvdTrue).toStdString();
        }
        // The program asks about one stream past the count: not enabled, no error.
        EXPECT_FALSE(control->AudioStreamEnabled(int(title.audio.size())));
        // The same index that merely counts as not enabled above is an error when its language is
        // asked for. With three streams, numbered 0 to 2, that index is 3.
        EXPECT_THROW(control->AudioLanguage(int(title.audio.size()), DvdFalse), DvdError);
        EXPECT_EQ(control->SubpictureStreamCount(), int(title.subpictures.size()));
    }
    EXPECT_EQ(control->TitleCount(), int(fixtures::basic::titles.size()));
    for (const fixtures::Title &title : fixtures::basic::titles)
        EXPECT_EQ(control->ChapterCount(title.number), int(title.chapters.size()));
    // The disc has two titles, so 3 and 0 are the nearest numbers outside the valid range on
    // either side.
    EXPECT_THROW(control->ChapterCount(3), DvdError);
    EXPECT_THROW(control->ChapterCount(0), DvdError);
}

TEST_F(PlayingControl, UnavailableAudioStreamIsNotEnabledAndCannotBeChosen)
{
    play("audiogap");
    ASSERT_TRUE(eventually([&] { return playing(1); }));
    ASSERT_EQ(control->AudioStreamCount(), int(fixtures::audiogap::audio.size()));
    // Comparing with 0 makes a bool of the control's answer first, so any nonzero value counts as
    // enabled.
    for (std::size_t s = 0; s < fixtures::audiogap::audio.size(); ++s)
        EXPECT_EQ(control->AudioStreamEnabled(int(s)) != 0, fixtures::audiogap::audio[s].enabled) << s;
    // The refused choice must leave no trace: stream 1 has to be the current one right after it.
    EXPECT_THROW(control->setCurrentAudioStream(0), DvdError);
    // With stream 0 unavailable the disc plays the first available one.
    EXPECT_EQ(control->CurrentAudioStream(), 1);
    // The tone proves what the stream number only claims: 880 Hz goes with stream 1 and 1320 Hz
    // with stream 2.
    EXPECT_EQ(hearTone(880, kTones), 880);
    control->setCurrentAudioStream(2);
    EXPECT_EQ(hearTone(1320, kTones, 2s), 1320);
}

TEST_F(PlayingControl, ProhibitedOperationsFail)
{
    play("prohibited");
    ASSERT_TRUE(showsColour(fixtures::plain::chapters[0].colour));
    EXPECT_THROW(control->PlayChapterInTitle(1, 2), DvdError);
    EXPECT_THROW(control->setCurrentAudioStream(0), DvdError);
    // A refusal has to be without effect too, not only reported: the jump to chapter 2 must not
    // have moved the position.
    EXPECT_EQ(control->CurrentChapter(), 1);
}

TEST_F(PlayingControl, ManyTitlesAreAllReachable)
{
    play("manytitles");
    EXPECT_EQ(control->TitleCount(), fixtures::manytitles::kTitleCount);
    // The last title is the one that a limit on the title count would cut off first; one number
    // further has to be refused.
    control->PlayTitle(fixtures::manytitles::kTitleCount);
    EXPECT_TRUE(eventually([&] { return playing(fixtures::manytitles::kTitleCount); }));
    EXPECT_TRUE(showsColour(fixtures::kCyan));
    EXPECT_THROW(control->PlayTitle(fixtures::manytitles::kTitleCount + 1), DvdError);
}

TEST_F(PlayingControl, FirstPlayMenuIsNoTitle)
{
    play("basic");
    ASSERT_TRUE(showsColour(fixtures::kMenuGrey));
    EXPECT_TRUE(eventually([&] { return control->engine()->snapshot().domain == engine::NavDomain::VmgMenu; }));
    // No title, no chapter: 0, not a failure, so that the popup lists every title here.
    EXPECT_EQ(control->CurrentTitle(), 0);
    EXPECT_EQ(control->CurrentChapter(), 0);
    // The 0 reported in a menu is no valid title number, so a caller that passes it straight on
    // must expect the error.
    EXPECT_THROW(control->ChapterCount(control->CurrentTitle()), DvdError);
    EXPECT_EQ(control->TitleCount(), 2);
}

TEST_F(PlayingControl, StopShowsBlackAndPlayResumesWhereItStopped)
{
    play("basic");
    control->PlayChapterInTitle(1, 2);
    ASSERT_TRUE(showsColour(fixtures::basic::title1Chapters[1].colour));
    // The first picture seen in the chapter stands for its start. Times are in ticks of 1/90000
    // second, so the 135000 waited for below are 1.5 seconds.
    const engine::Ticks90k chapterStart = sink.state().picture.pts;
    control->setCurrentAudioStream(1);
    EXPECT_EQ(hearTone(880, kTones, 2s), 880);
    // Stop well inside the chapter, so that resuming at its start would be told apart.
    ASSERT_TRUE(sink.waitFor([&](const State &s) { return s.picture.pts >= chapterStart + engine::Ticks90k(135000); }, 5s));

    control->PreStopCall();
    // Read before Stop(), which takes the picture away and with it the time of the last one shown.
    const engine::Ticks90k stoppedAt = sink.state().picture.pts;
    control->Stop();
    EXPECT_TRUE(sink.state().picture.image.isNull());
    // Stopped is not the same as being in a menu: there the title is 0, here asking for it is an
    // error.
    EXPECT_THROW(control->CurrentTitle(), DvdError);

    control->Play();
    control->PostStartCall();
    EXPECT_TRUE(showsColour(fixtures::basic::title1Chapters[1].colour));
    const engine::Ticks90k resumedAt = sink.state().picture.pts;
    // Within a VOBU or so of where it stopped (the seek lands on a VOBU start).
    EXPECT_GT(resumedAt, chapterStart + engine::Ticks90k(45000)) << chapterStart.count() << " " << stoppedAt.count() << " " << resumedAt.count();
    // 72000 ticks are 0.8 seconds, either way. If it stopped 135000 ticks into the chapter,
    // resuming has to land between 63000 and 207000, so a restart at the chapter's start fails
    // both this check and the one above, which asks for more than half a second.
    EXPECT_LT(std::abs((resumedAt - stoppedAt).count()), 72000);
    EXPECT_TRUE(eventually([&] { return playing(1, 2); }));
    // The chosen audio stream has to survive the stop as well as the position does.
    EXPECT_EQ(control->CurrentAudioStream(), 1);
    EXPECT_EQ(hearTone(880, kTones, 2s), 880);
}

TEST_F(PlayingControl, StopTwiceThenPlayStartsFromFirstPlay)
{
    play("basic");
    // Chapter 3 is far from the first-play menu, so a resume point that was wrongly kept would
    // show in the colour.
    control->PlayChapterInTitle(1, 3);
    ASSERT_TRUE(showsColour(fixtures::basic::title1Chapters[2].colour));
    // One stop keeps the place, as the previous test shows; the second, made when already stopped,
    // gives it up.
    for (int i = 0; i < 2; ++i) {
        control->PreStopCall();
        control->Stop();
    }
    control->Play();
    control->PostStartCall();
    EXPECT_TRUE(showsColour(fixtures::kMenuGrey));
    EXPECT_TRUE(eventually([&] { return control->engine()->snapshot().domain == engine::NavDomain::VmgMenu; }));
}

TEST_F(PlayingControl, ResumePointOfAnotherDiscIsDropped)
{
    play("basic");
    // `plain` has a single title, so a resume point in title 2 carried over to it would name a
    // place that disc does not have.
    control->PlayChapterInTitle(2, 2);
    ASSERT_TRUE(showsColour(fixtures::basic::title2Chapters[1].colour));
    control->PreStopCall();
    control->Stop();
    play("plain");
    // Called as after any other stop, so that a resume point still held would have its chance to
    // act before the colour is checked.
    control->PostStartCall();
    EXPECT_TRUE(showsColour(fixtures::plain::chapters[0].colour));
    EXPECT_EQ(control->CurrentChapter(), 1);
}

TEST_F(PlayingControl, MissingIfoShowsTheReasonAndNextPlayClearsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("VIDEO_TS")));
    control->setDVDDirectory(dir.path() + QStringLiteral("/VIDEO_TS/"));
    control->Play(); // returns at once: the reader finds out
    // Play() itself does not throw for a bad folder. The failure is known only once opening has
    // finished, so the checks of the engine and the error line have to come after this wait.
    ASSERT_TRUE(opened());
    EXPECT_FALSE(control->engine());
    EXPECT_EQ(control->errorLine(), QStringLiteral("Not a DVD-Video folder: VIDEO_TS.IFO is missing"));
    EXPECT_THROW(control->TitleCount(), DvdError);
    // The line is drawn, light on black.
    EXPECT_TRUE(showsALineOnBlack());

    play("plain");
    EXPECT_TRUE(control->errorLine().isEmpty());
    EXPECT_TRUE(showsColour(fixtures::plain::chapters[0].colour));
}

TEST_F(PlayingControl, UnreadableVobIsNamed)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    QTemporaryDir dir;
    // A copy, because the permissions are changed next and the authored folder is shared with
    // other tests. The temporary folder can still be removed: deleting a file depends on its
    // directory's permissions, not its own.
    const QString target = fixtures::copyFixture("plain", dir.path());
    ASSERT_FALSE(target.isEmpty());
    QFile(target + QStringLiteral("/VTS_01_1.VOB")).setPermissions(QFileDevice::Permissions());
    control->setDVDDirectory(target);
    control->Play(); // returns at once: the reader finds out
    ASSERT_TRUE(opened());
    EXPECT_FALSE(control->engine());
    EXPECT_EQ(control->errorLine(), QStringLiteral("Cannot read VTS_01_1.VOB: permission denied"));
}

TEST_F(PlayingControl, CommandsStillWorkWhileTheEndOfTheDiscPlaysOut)
{
    // The reader reaches the disc's end (libdvdnav stops its VM) before the last second is shown.
    play("plain");
    // This asks the navigation for the reader's own position, which runs ahead of what is on
    // screen. The engine is checked for null first because it goes away once the disc has played
    // out.
    ASSERT_TRUE(eventually([&] { return control->engine() && control->engine()->navigation().snapshot().domain == engine::NavDomain::Stopped; }));
    ASSERT_TRUE(control->engine());
    // Read once on purpose: at this moment the viewer must still be in the last chapter although
    // the reader has already stopped.
    EXPECT_TRUE(playing(1, 2));
    control->PlayChapterInTitle(1, 1);
    EXPECT_TRUE(showsColour(fixtures::plain::chapters[0].colour));
    EXPECT_TRUE(eventually([&] { return playing(1, 1); }));
}

TEST_F(PlayingControl, DiscEndGoesBlackAfterTheLastPicture)
{
    play("plain");
    ASSERT_TRUE(showsColour(fixtures::plain::chapters[1].colour));
    // Nothing calls Stop() here; the engine disappearing is how the end of playback shows.
    EXPECT_TRUE(eventually([&] { return control->engine() == nullptr; }));
    EXPECT_TRUE(sink.state().picture.image.isNull());
    EXPECT_THROW(control->CurrentTitle(), DvdError);
    EXPECT_EQ(control->TitleCount(), 1); // the disc is still the one loaded
}

TEST_F(PlayingControl, MenuButtonsAnswerKeysAndClicks)
{
    play("basic");
    ASSERT_TRUE(showsColour(fixtures::kMenuGrey));
    // Enter activates the highlighted button (the first): title 1.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(control.get(), &enter);
    EXPECT_TRUE(showsColour(fixtures::basic::title1Chapters[0].colour));
    EXPECT_TRUE(eventually([&] { return playing(1, 1); }));

    // Back to the title menu, then a click on the second button: title 2.
    control->ShowMenu(2);
    ASSERT_TRUE(showsColour(fixtures::kMenuGrey));
    const fixtures::Rect button = fixtures::basic::kTitle2ButtonRect;
    // The button's centre, scaled from video pixels to widget pixels: one from 100 to 300 in a
    // picture 720 wide, on a widget 640 wide, gives 200 * 640 / 720, about 177.8. No offset for
    // black bars is added, so this holds only while the picture fills the widget.
    const QPointF at((button.x0 + button.x1) / 2.0 * control->width() / fixtures::kVideoWidth,
                     (button.y0 + button.y1) / 2.0 * control->height() / fixtures::kVideoHeight);
    QMouseEvent press(QEvent::MouseButtonPress, at, control->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(control.get(), &press);
    EXPECT_TRUE(showsColour(fixtures::basic::title2Chapters[0].colour));
    EXPECT_TRUE(eventually([&] { return playing(2, 1); }));
}

// The control's own choice of sound output, not the test's capture.
class DefaultOutput : public ::testing::TestWithParam<const char *> {};

TEST_P(DefaultOutput, PlaysWhateverSoundTheMachineHas)
{
    // "dummy": SDL opens a device that discards; "no_such_driver": SDL cannot open any, and the
    // engine plays on with its silent real-time output.
    qputenv("SDL_AUDIODRIVER", GetParam());
    // Declared before the control, so it is destroyed after it: the control is given a pointer to
    // this sink.
    engine::LatestFrameSink sink;
    DvdEngineControl::Options options;
    // Only the observer is set; options.audioOutput stays empty, which leaves the choice of output
    // to the control.
    options.observer = &sink;
    DvdEngineControl control(nullptr, options);
    control.setDVDDirectory(fixtures::fixtureDir("plain"));
    control.Play();
    EXPECT_TRUE(sink.waitFor([](const engine::LatestFrameSink::State &s) { return !s.picture.image.isNull(); }, 10s));
    ASSERT_TRUE(control.engine());
    // Both sides are yes or no: the name has to start with SDL for "dummy" and must not for the
    // driver that does not exist.
    EXPECT_EQ(control.engine()->audioOutputName().startsWith(QStringLiteral("SDL")), std::string_view(GetParam()) == "dummy")
        << control.engine()->audioOutputName().toStdString();
    // Pictures keep coming at the pace of the (real-time) clock.
    const std::uint64_t shown = sink.state().presented;
    EXPECT_TRUE(sink.waitFor([&](const engine::LatestFrameSink::State &s) { return s.presented >= shown + 10; }, 10s));
    // The environment belongs to the whole process, so tests that run afterwards would otherwise
    // inherit the driver that cannot be opened.
    qputenv("SDL_AUDIODRIVER", "dummy");
}

INSTANTIATE_TEST_SUITE_P(Drivers, DefaultOutput, ::testing::Values("dummy", "no_such_driver"));

TEST_F(PlayingControl, EncryptedCopyIsRecognised)
{
    // A copy of `plain` whose first video packet says it is scrambled, as a CSS disc copied
    // without decryption does.
    QTemporaryDir dir;
    const QString target = fixtures::copyFixture("plain", dir.path());
    ASSERT_FALSE(target.isEmpty());
    QFile vob(target + QStringLiteral("/VTS_01_1.VOB"));
    ASSERT_TRUE(vob.open(QIODevice::ReadWrite));
    // The first 64 sectors, 131072 bytes, are enough to find a video packet; the assertion after
    // the loop catches it if they are not.
    QByteArray head = vob.read(64 * 2048);
    bool patched = false;
    for (qsizetype at = 0; at + 2048 <= head.size() && !patched; at += 2048) {
        // An MPEG-2 pack header is 14 bytes long plus the stuffing counted in the low three bits
        // of its last byte. Without stuffing the first packet starts at byte 14, with two stuffing
        // bytes at 16.
        const qsizetype pes = at + 14 + (head[at + 13] & 7);
        // The length is given because the start code begins with null bytes; taken as a C string
        // it would be empty.
        if (head.mid(pes, 4) == QByteArray("\x00\x00\x01\xE0", 4)) {
            // Bits 0x30 of this byte are the PES scrambling control, where zero means not
            // scrambled. Setting 0x10 turns 0x80 into 0x90 and leaves the other bits alone; the
            // payload itself is not touched.
            head[pes + 6] = char(head[pes + 6] | 0x10);
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    // Written back over the same bytes from the start, so the file keeps its length and everything
    // after the head stays as it was.
    vob.seek(0);
    vob.write(head);
    vob.close();

    // The expected message is about the library being absent, so the test means something only
    // where it cannot be loaded.
    if (void *libdvdcss = ::dlopen("libdvdcss.so.2", RTLD_LAZY)) {
        ::dlclose(libdvdcss);
        GTEST_SKIP() << "this machine has a libdvdcss";
    }
    control->setDVDDirectory(target);
    control->Play(); // returns at once: the reader finds out
    ASSERT_TRUE(opened());
    EXPECT_FALSE(control->engine());
    EXPECT_EQ(control->errorLine(), QStringLiteral("Encrypted disc: libdvdcss is not installed"));
}

TEST_F(PlayingControl, AnotherFolderUnloadsTheDisc)
{
    play("basic");
    ASSERT_TRUE(showsColour(fixtures::kMenuGrey));
    control->Stop();
    EXPECT_EQ(control->TitleCount(), 2); // stopped, still loaded
    control->setDVDDirectory(fixtures::fixtureDir("manytitles"));
    // Naming another folder is enough to drop the old disc; the new one's titles are not known
    // until Play() has opened it.
    EXPECT_THROW(control->TitleCount(), DvdError);
    control->Play();
    ASSERT_TRUE(opened());
    EXPECT_EQ(control->TitleCount(), fixtures::manytitles::kTitleCount);
}

TEST_F(PlayingControl, FifoInPlaceOfAVobFailsInsteadOfBlocking)
{
    QTemporaryDir dir;
    const QString target = fixtures::copyFixture("plain", dir.path(), QStringLiteral("VTS_01_1.VOB"));
    ASSERT_FALSE(target.isEmpty());
    // mkfifo fails if the name exists, so this also shows that the copy was made without that VOB.
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(target + QStringLiteral("/VTS_01_1.VOB")).constData(), 0644), 0);
    control->setDVDDirectory(target);
    control->Play(); // returns at once: the reader finds out
    ASSERT_TRUE(opened());
    EXPECT_FALSE(control->engine());
    EXPECT_EQ(control->errorLine(), QStringLiteral("Cannot read VTS_01_1.VOB: not a regular file"));
}

// Pictures are made at the size the video area shows them at (painting is then a copy, and the
// letterbox is the display aspect's), and follow the area when it is resized; a sink that names
// no size gets them at that same size, with the display size the disc's aspect.
TEST_F(PlayingControl, PicturesAreMadeAtTheSizeTheAreaShowsThemAt)
{
    play("plain");
    ASSERT_TRUE(showsColour(fixtures::plain::chapters[0].colour));
    struct Case {
        QSize widget;
        QSize picture; // 4:3 letterboxed into the widget
    };
    // The smaller scale decides. At 900x400 the height limits: 400 * 4 / 3 is 533 wide. At 300x500
    // the width does: 300 * 3 / 4 is 225 high. 640x480 is 4:3 already and has no bars.
    for (const Case c : {Case{{640, 480}, {640, 480}}, Case{{900, 400}, {533, 400}}, Case{{300, 500}, {300, 225}}}) {
        control->resize(c.widget);
        const auto madeAtItsSize = [&] {
            control->grab(); // paints, as a shown widget would
            const State s = sink.state();
            return s.picture.image.size() == c.picture;
        };
        // Polled because pictures of the old size may still arrive after the resize; each try
        // paints again.
        EXPECT_TRUE(eventually(madeAtItsSize, std::chrono::seconds(5))) << c.widget.width() << "x" << c.widget.height();
        const State s = sink.state();
        // The display size gives the disc's shape, 768:576 being 4:3, and stays the same whatever
        // size the picture is made at.
        EXPECT_EQ(s.picture.displaySize, QSize(768, 576));
        // Playback goes on during the resizes and may cross into the second chapter, so either
        // colour is right.
        EXPECT_TRUE(mediacheck::near(mediacheck::centre(s.picture.image), fixtures::plain::chapters[0].colour)
                    || mediacheck::near(mediacheck::centre(s.picture.image), fixtures::plain::chapters[1].colour));
        const QImage shown = control->grab().toImage();
        // The widget's middle lies inside the picture in all three shapes, as the bars are at the
        // edges.
        EXPECT_TRUE(mediacheck::near(shown.pixel(c.widget.width() / 2, c.widget.height() / 2), fixtures::plain::chapters[0].colour)
                    || mediacheck::near(shown.pixel(c.widget.width() / 2, c.widget.height() / 2), fixtures::plain::chapters[1].colour));
    }
}
