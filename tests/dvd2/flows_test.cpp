// What a viewer does in the first minutes, on the folders authored like real discs, one table per
// kind of flow: calling a disc menu from anywhere, a chosen stream holding to the end and across
// the changes the disc makes, the transport buttons in every state, the popup's titles while a
// menu shows. Every row is a test of its own, on a fresh control.

#include "angles.h"
#include "tests/support/controlfixture.h"
#include "player/navigationmenu.h"
#include "tests/support/mediacheck.h"

#include <QMenu>
#include <atomic>
#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace flows = fixtures::flows;

constexpr int kTones[] = {440, 550, 880, 1320};

// A sound device that plays in real time until it is told to hang, and then never asks for
// sound again (a driver that stopped): what is queued for it never plays out.
class HangingSoundDevice final : public engine::AudioOutput {
public:
    explicit HangingSoundDevice(engine::AudioFeed &feed) : m_feed(feed) {}
    ~HangingSoundDevice() override { stop(); }
    QString name() const override { return QStringLiteral("hanging"); }
    void start() override
    {
        m_thread = std::thread([this] {
            std::vector<std::int16_t> buffer(std::size_t(engine::OutputRate / 100 * engine::OutputChannels));
            auto next = std::chrono::steady_clock::now();
            while (!m_stopping) {
                if (!hung)
                    m_feed.fill(buffer, std::chrono::microseconds(0));
                next += 10ms;
                std::this_thread::sleep_until(next);
            }
        });
    }
    void stop() override
    {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::atomic<bool> hung{false};

private:
    engine::AudioFeed &m_feed;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

class Flows : public ControlHarness {
protected:
    // Set before SetUp runs again (a fresh control): what this test's control takes otherwise.
    std::function<void(DvdEngineControl::Options &)> adjustOptions;
    void adjust(DvdEngineControl::Options &options) override
    {
        if (adjustOptions)
            adjustOptions(options);
    }

    // A control of the test's own, made with `change`, whose engine measures its waits on a time
    // the test moves on (moveTimeOn) instead of waiting. The reader runs on a thread of this
    // process: the reader program's time is its own.
    void remakeOnMovableTime(std::function<void(DvdEngineControl::Options &)> change = {})
    {
        adjustOptions = [offset = m_timeOffset, change](DvdEngineControl::Options &options) {
            options.readerProgram.clear();
            options.time = [offset] { return std::chrono::steady_clock::now() + std::chrono::nanoseconds(offset->load()); };
            if (change)
                change(options);
        };
        control.reset();
        capture = nullptr;
        SetUp();
    }
    void moveTimeOn(std::chrono::nanoseconds by)
    {
        *m_timeOffset += by.count();
        control->engine()->timeMoved();
    }
    std::shared_ptr<std::atomic<std::int64_t>> m_timeOffset = std::make_shared<std::atomic<std::int64_t>>(0); // the engine's threads read it

    // First play ends in the root menu, a still with button 1 selected.
    bool atRootMenu()
    {
        play("flows");
        return eventually([&] { return shows(kMenuBackground, fixtures::kMenuGrey) && shows(centre(flows::menuButtons[0].rect), kSelected); });
    }

    const fixtures::Title &title(int number) const { return flows::titles[std::size_t(number - 1)]; }

    bool showsChapter(int t, int chapter, std::chrono::milliseconds timeout = 10s)
    {
        const fixtures::Rgb colour = title(t).chapters[std::size_t(chapter - 1)].colour;
        return eventually([&] { return playing(t) && shows(kPictureCentre, colour); }, timeout);
    }

    bool playChapter(int t, int chapter)
    {
        control->PlayChapterInTitle(t, chapter);
        return showsChapter(t, chapter);
    }

    // The capture goes with the engine: at the disc's end, or at Stop, there is none.
    bool hearing() const { return control->engine() != nullptr && capture != nullptr; }

    // Lets `ms` of sound be heard (the paced output runs in real time), the UI loop running;
    // without sound, `ms` of the UI loop.
    void hear(int ms)
    {
        if (!hearing()) {
            QTest::qWait(ms);
            return;
        }
        const std::size_t until = capture->capturedFrames() + std::size_t(ms) * 48;
        eventually([&] { return !hearing() || capture->capturedFrames() >= until; }, std::chrono::milliseconds(ms) + 10s);
    }

    // The dominant tone of the next `ms` of sound; -1 when there is no sound to hear.
    int toneOfNext(int ms)
    {
        if (!hearing())
            return -1;
        const std::size_t from = capture->capturedFrames();
        const std::size_t frames = std::size_t(ms) * 48;
        if (!eventually([&] { return !hearing() || capture->capturedFrames() >= from + frames; }, 10s) || !hearing())
            return -1;
        const std::vector<std::int16_t> all = capture->captured();
        const std::span<const std::int16_t> window(all.data() + from * 2, frames * 2);
        return mediacheck::dominantTone(window, kTones);
    }

    // The tones of 200 ms windows, heard until `done` holds (at most `limit`).
    std::vector<int> tonesUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = 15s)
    {
        std::vector<int> tones;
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < limit.count())
            tones.push_back(toneOfNext(200));
        return tones;
    }

    static std::string describe(const std::vector<int> &tones)
    {
        std::string text;
        for (int t : tones)
            text += std::to_string(t) + ' ';
        return text;
    }

    bool stillPlaying()
    {
        try {
            control->AngleCount();
            return true;
        } catch (const DvdError &) {
            return false;
        }
    }

    int titleNow()
    {
        try {
            return control->CurrentTitle();
        } catch (const DvdError &) {
            return -1;
        }
    }

    // Pixels of the picture area (the widget less its black bars) that are not `colour`.
    int pixelsOtherThan(fixtures::Rgb colour)
    {
        const QImage shot = control->grab().toImage();
        const QRectF area = QRectF(dvd::letterboxRect(control->size(), QSize(4, 3)));
        int other = 0;
        for (int y = int(area.top()) + 2; y < int(area.bottom()) - 2; ++y)
            for (int x = int(area.left()) + 2; x < int(area.right()) - 2; ++x)
                if (!near(shot.pixel(x, y), colour))
                    ++other;
        return other;
    }

    int pictureArea() const
    {
        const QRectF area = QRectF(dvd::letterboxRect(control->size(), QSize(4, 3)));
        return int(area.width() * area.height());
    }
};

// One table of flows: every row is a test of its own (a fresh control, run in parallel with the
// others), named after the row's words.
template <typename Row>
class FlowsTable : public Flows, public ::testing::WithParamInterface<Row> {};

template <typename Row>
std::string rowName(const ::testing::TestParamInfo<Row> &info)
{
    std::string name;
    bool wordStart = true;
    for (const char *c = info.param.name; *c; ++c) {
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (ch == '\'')
            continue; // "disc's" is one word
        if (!std::isalnum(ch)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? char(std::toupper(ch)) : char(ch);
        wordStart = false;
    }
    return name;
}

template <typename Row>
    requires requires(const Row &row) { row.name; }
void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

// ---------------------------------------------------------------------------------------------
// Every menu call from every place: the menu shows and its buttons work.

enum class From { RootMenuStill, TitleMenuStill, FirstChapter, LastChapter, LastSecond, PausedTitle, RightAfterJump };

struct MenuRow {
    const char *name;
    int title; // where the call is made from (0: a menu)
    From from;
    int menu;  // 2 title menu (VMGM), 3 root menu (title set 1)
};

const MenuRow kMenuCallFlowsRows[] = {
    {"title menu from a first chapter", 1, From::FirstChapter, 2},
    {"root menu from a first chapter", 1, From::FirstChapter, 3},
    {"root menu from the last chapter", 1, From::LastChapter, 3},
    {"title menu from the last chapter", 1, From::LastChapter, 2},
    {"root menu in a title's last second", 1, From::LastSecond, 3},
    {"root menu from the last chapter of the set's last title", 2, From::LastChapter, 3},
    {"title menu in the last second of the set's last title", 2, From::LastSecond, 2},
    {"root menu in the last second of the set's last title", 2, From::LastSecond, 3},
    {"title menu from the root menu's still", 0, From::RootMenuStill, 2},
    {"root menu from the title menu's still", 0, From::TitleMenuStill, 3},
    {"root menu from a paused title", 1, From::PausedTitle, 3},
    {"title menu from a paused last chapter", 2, From::PausedTitle, 2},
    {"root menu right after a chapter jump", 1, From::RightAfterJump, 3},
};

using MenuCallFlows = FlowsTable<MenuRow>;

TEST_P(MenuCallFlows, ShowsTheMenuAndItsButtonsWork)
{
    const MenuRow &row = GetParam();
    ASSERT_TRUE(atRootMenu());
    const int last = row.title > 0 ? int(title(row.title).chapters.size()) : 0;
    switch (row.from) {
    case From::RootMenuStill:
        break;
    case From::TitleMenuStill:
        control->ShowMenu(2);
        ASSERT_TRUE(eventually([&] { return shows(centre(flows::menuButtons[0].rect), kSelected); }));
        hear(300);
        break;
    case From::FirstChapter:
        ASSERT_TRUE(playChapter(row.title, 1));
        break;
    case From::LastChapter: // about the time it takes to open the popup and pick the menu
        ASSERT_TRUE(playChapter(row.title, last));
        hear(1000);
        break;
    case From::LastSecond:
        ASSERT_TRUE(playChapter(row.title, last));
        hear(2200);
        break;
    case From::PausedTitle:
        ASSERT_TRUE(playChapter(row.title, last));
        hear(1500);
        QTest::keyClick(control.get(), Qt::Key_Space);
        ASSERT_EQ(control->PreSelectValue(), 1);
        hear(2500); // longer than what was left of the title
        break;
    case From::RightAfterJump:
        control->PlayChapterInTitle(row.title, 3);
        break;
    }
    EXPECT_NO_THROW(control->ShowMenu(row.menu));
    EXPECT_TRUE(eventually([&] { return shows(kMenuBackground, fixtures::kMenuGrey); }, 5s)) << "the menu shows";
    EXPECT_TRUE(eventually([&] { return shows(centre(flows::menuButtons[0].rect), kSelected); }, 5s)) << "with its buttons";
    EXPECT_TRUE(stillPlaying());
    // The menu is live: its selected button plays title 1.
    QTest::keyClick(control.get(), Qt::Key_Return);
    EXPECT_TRUE(showsChapter(1, 1, 5s)) << "the menu's button plays its title";
}

INSTANTIATE_TEST_SUITE_P(EveryPlace, MenuCallFlows, ::testing::ValuesIn(kMenuCallFlowsRows), rowName<MenuRow>);

// ---------------------------------------------------------------------------------------------
// A chosen stream holds to the end of the title and across the changes the disc makes.

enum class Kind { Audio, Subpicture, DisplayOff, Angle };
enum class Across { DiscChapterChange, TitleEndIntoMenu, TitleEndIntoNextTitle, UserChapterJump, UserTitleJumpAndBack, TitleEnd };

struct StreamRow {
    const char *name;
    std::string_view disc;
    Kind kind;
    int value;
    Across across;
};

const StreamRow kChosenStreamFlowsRows[] = {
    {"audio 2 across a chapter change the disc makes", "flows", Kind::Audio, 2, Across::DiscChapterChange},
    {"audio 1 (MPEG) to the end of a title that calls the title menu", "basic", Kind::Audio, 1, Across::TitleEndIntoMenu},
    {"audio 2 (LPCM) to the end of a title that calls the title menu", "basic", Kind::Audio, 2, Across::TitleEndIntoMenu},
    {"audio 2 to the end of a title the disc runs on into the next", "flows", Kind::Audio, 2, Across::TitleEndIntoNextTitle},
    {"audio 1 to the end of a title the disc runs on into the next", "flows", Kind::Audio, 1, Across::TitleEndIntoNextTitle},
    {"audio 1 after a chapter jump", "flows", Kind::Audio, 1, Across::UserChapterJump},
    {"audio 2 into a title without it and back", "flows", Kind::Audio, 2, Across::UserTitleJumpAndBack},
    {"audio 1 into another title set's title without it and back", "basic", Kind::Audio, 1, Across::UserTitleJumpAndBack},
    {"subpicture 1 across a chapter change the disc makes", "flows", Kind::Subpicture, 1, Across::DiscChapterChange},
    {"subpicture 1 to the end of the title", "flows", Kind::Subpicture, 1, Across::TitleEnd},
    {"display off across a chapter change the disc makes", "flows", Kind::DisplayOff, 0, Across::DiscChapterChange},
    {"angle 2 to the end of the title", "angles", Kind::Angle, 2, Across::TitleEnd},
};

using ChosenStreamFlows = FlowsTable<StreamRow>;

TEST_P(ChosenStreamFlows, HoldsToTheEndAndAcrossTheDiscsChanges)
{
    const StreamRow &row = GetParam();
    const bool angles = row.disc == "angles";
    if (angles) {
        control->setDVDDirectory(fixtures::angles::dir() + QLatin1Char('/'));
        control->Play();
        ASSERT_TRUE(eventually([&] { return playing(fixtures::angles::kTitle) && control->AngleCount() == 2; }));
    } else {
        play(row.disc);
        ASSERT_TRUE(eventually([&] { return shows(kMenuBackground, fixtures::kMenuGrey); }));
    }
    const fixtures::Title &t = row.disc == "basic" ? fixtures::basic::titles[0] : flows::titles[0];
    const int last = int(t.chapters.size());
    const bool atEnd = row.across == Across::TitleEndIntoMenu || row.across == Across::TitleEndIntoNextTitle || row.across == Across::TitleEnd;
    if (!angles) {
        control->PlayChapterInTitle(1, atEnd ? last : 1);
        ASSERT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, t.chapters[std::size_t(atEnd ? last - 1 : 0)].colour); }));
    }
    switch (row.kind) {
    case Kind::Audio: control->setCurrentAudioStream(row.value); break;
    case Kind::Subpicture:
        control->setSubpictureOn(DvdTrue);
        control->setCurrentSubpictureStream(row.value);
        break;
    case Kind::DisplayOff:
        control->setSubpictureOn(DvdTrue);
        control->setSubpictureOn(DvdFalse);
        break;
    case Kind::Angle: control->setCurrentAngle(row.value); break;
    }

    if (row.kind == Kind::Audio) {
        const int chosen = t.audio[std::size_t(row.value)].toneHz;
        ASSERT_EQ(toneOfNext(600) == chosen || toneOfNext(300) == chosen, true) << "the chosen stream is heard";
        switch (row.across) {
        case Across::DiscChapterChange: {
            const std::vector<int> tones = tonesUntil([&] { return shows(kPictureCentre, t.chapters[1].colour); });
            const std::vector<int> after = tonesUntil([] { return false; }, 1500ms);
            for (int tone : tones)
                EXPECT_EQ(tone, chosen) << describe(tones);
            for (int tone : after)
                EXPECT_EQ(tone, chosen) << "after the change: " << describe(after);
            EXPECT_EQ(control->CurrentAudioStream(), row.value);
            break;
        }
        case Across::TitleEndIntoMenu: {
            const std::vector<int> tones = tonesUntil([&] { return shows(kMenuBackground, fixtures::kMenuGrey); });
            ASSERT_GE(tones.size(), 4u);
            // The last window may hold the menu's silence.
            for (std::size_t i = 0; i + 1 < tones.size(); ++i)
                EXPECT_EQ(tones[i], chosen) << "window " << i << ": " << describe(tones);
            break;
        }
        case Across::TitleEndIntoNextTitle: {
            // Title 2 carries only stream 0 (its own tone): that is what is heard there.
            const int fallback = flows::titles[1].audio[0].toneHz;
            const std::vector<int> tones = tonesUntil([&] { return showsChapter(2, 1, 0ms); });
            const std::vector<int> after = tonesUntil([] { return false; }, 2000ms);
            ASSERT_GE(tones.size(), 4u);
            for (std::size_t i = 0; i + 1 < tones.size(); ++i)
                EXPECT_EQ(tones[i], chosen) << "title 1, window " << i << ": " << describe(tones);
            for (std::size_t i = 1; i < after.size(); ++i)
                EXPECT_EQ(after[i], fallback) << "title 2, window " << i << ": " << describe(after);
            EXPECT_EQ(control->CurrentAudioStream(), row.value) << "the disc's choice is left as it was";
            break;
        }
        case Across::UserChapterJump:
            ASSERT_TRUE(playChapter(1, 3));
            toneOfNext(300);
            EXPECT_EQ(toneOfNext(400), chosen);
            EXPECT_EQ(control->CurrentAudioStream(), row.value);
            break;
        case Across::UserTitleJumpAndBack: {
            const fixtures::Title &other = row.disc == "basic" ? fixtures::basic::titles[1] : flows::titles[1];
            const int fallback = other.audio[0].toneHz;
            control->PlayTitle(2);
            ASSERT_TRUE(eventually([&] { return playing(2) && shows(kPictureCentre, other.chapters[0].colour); }));
            toneOfNext(300);
            EXPECT_EQ(toneOfNext(600), fallback) << "title 2 carries only its first stream";
            // Where the title set declares the stream the choice stays; where it has no such
            // stream at all, its own first one is the current one.
            EXPECT_EQ(control->CurrentAudioStream(), row.value < int(other.audio.size()) ? row.value : 0);
            control->PlayTitle(1);
            ASSERT_TRUE(eventually([&] { return playing(1) && shows(kPictureCentre, t.chapters[0].colour); }));
            toneOfNext(300);
            EXPECT_EQ(toneOfNext(400), chosen) << "the choice returns where the stream exists";
            EXPECT_EQ(control->CurrentAudioStream(), row.value);
            break;
        }
        case Across::TitleEnd: break;
        }
        return;
    }

    // Pictures: what shows until the place changes, sampled every few tens of milliseconds.
    const auto expectedShown = [&]() -> bool {
        switch (row.kind) {
        case Kind::Subpicture:
            return shows(centre(t.subpictures[1].rect), t.subpictures[1].colour) && !shows(centre(t.subpictures[0].rect), t.subpictures[0].colour);
        case Kind::DisplayOff:
            return !shows(centre(t.subpictures[1].rect), t.subpictures[1].colour) && !shows(centre(t.subpictures[0].rect), t.subpictures[0].colour);
        case Kind::Angle: return shows(kPictureCentre, fixtures::angles::kAngleColours[1]);
        case Kind::Audio: break;
        }
        return false;
    };
    ASSERT_TRUE(eventually(expectedShown, 3s)) << "the choice shows";
    const auto endReached = [&] {
        if (row.across == Across::DiscChapterChange)
            return shows(kPictureCentre, t.chapters[1].colour) && (hear(1500), true);
        return !stillPlaying() || (!angles && !playing(1));
    };
    int samples = 0, wrong = 0;
    while (!endReached() && samples < 500) {
        ++samples;
        if (!expectedShown() && playing(1))
            ++wrong;
        hear(40);
    }
    EXPECT_GT(samples, 5);
    EXPECT_EQ(wrong, 0) << "pictures without the choice, of " << samples;
    if (row.across == Across::DiscChapterChange) {
        EXPECT_TRUE(expectedShown()) << "after the chapter change";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryChange, ChosenStreamFlows, ::testing::ValuesIn(kChosenStreamFlowsRows), rowName<StreamRow>);

// ---------------------------------------------------------------------------------------------
// The transport in every state: Play, Space, a jump and Stop, playing and paused.

enum class InState { PlayingTitle, PausedTitle, PausedMenu, Stopped };
enum class Action { Play, Space, Jump, Stop };

struct TransportRow {
    const char *name;
    InState state;
    Action action;
};

const TransportRow kTransportFlowsRows[] = {
    {"Play while a title plays goes on playing", InState::PlayingTitle, Action::Play},
    {"Play resumes a paused title", InState::PausedTitle, Action::Play},
    {"Space resumes a paused title", InState::PausedTitle, Action::Space},
    {"a jump while paused shows the new place and stays paused", InState::PausedTitle, Action::Jump},
    {"Stop while paused stops, and Play plays again", InState::PausedTitle, Action::Stop},
    {"Play resumes a paused menu", InState::PausedMenu, Action::Play},
    {"Play after Stop plays", InState::Stopped, Action::Play},
};

using TransportFlows = FlowsTable<TransportRow>;

TEST_P(TransportFlows, Works)
{
    const TransportRow &row = GetParam();
    const auto programPlay = [&] {
        // The Play button's calls on the control.
        control->setDVDDirectory(fixtures::fixtureDir("flows") + QLatin1Char('/'));
        control->Play();
        control->PostStartCall();
    };
    const auto programStop = [&] {
        control->PreStopCall();
        control->Stop();
    };
    ASSERT_TRUE(atRootMenu());
    if (row.state != InState::PausedMenu) {
        ASSERT_TRUE(playChapter(1, 1));
    }
    const fixtures::Rgb red = title(1).chapters[0].colour;
    if (row.state == InState::PausedTitle || row.state == InState::PausedMenu) {
        QTest::keyClick(control.get(), Qt::Key_Space);
        ASSERT_EQ(control->PreSelectValue(), 1);
        hear(300);
        if (row.state == InState::PausedTitle) {
            // Paused: a mark shows over a corner of the picture, and only there.
            EXPECT_TRUE(control->osdFrame().lines.contains(QStringLiteral("Paused")));
            const int marked = pixelsOtherThan(red);
            EXPECT_GT(marked, 20) << "the video area shows that it is paused";
            EXPECT_LT(marked, pictureArea() / 10) << "the mark stays small";
            EXPECT_TRUE(shows(kPictureCentre, red)) << "the picture stays free";
        }
    }
    if (row.state == InState::Stopped)
        programStop();

    switch (row.action) {
    case Action::Play: programPlay(); break;
    case Action::Space: QTest::keyClick(control.get(), Qt::Key_Space); break;
    case Action::Jump: control->PlayChapterInTitle(1, 3); break;
    case Action::Stop: programStop(); break;
    }

    switch (row.action) {
    case Action::Play:
    case Action::Space:
        if (row.state == InState::Stopped) {
            // The disc is opened again first (off the UI thread).
            EXPECT_TRUE(showsChapter(1, 1)) << "plays from where it stopped";
            EXPECT_EQ(control->PreSelectValue(), 0) << "not paused";
            break;
        }
        EXPECT_EQ(control->PreSelectValue(), 0) << "not paused";
        if (row.state == InState::PausedMenu) {
            EXPECT_TRUE(eventually([&] { return shows(kMenuBackground, fixtures::kMenuGrey); }));
        } else {
            EXPECT_TRUE(showsChapter(1, 2)) << "playback goes on into chapter 2";
            EXPECT_FALSE(control->osdFrame().lines.contains(QStringLiteral("Paused"))) << "no pause mark";
        }
        break;
    case Action::Jump:
        EXPECT_TRUE(showsChapter(1, 3)) << "the new place's picture";
        EXPECT_EQ(control->PreSelectValue(), 1) << "still paused";
        hear(1000);
        EXPECT_TRUE(playing(1));
        EXPECT_EQ(control->CurrentChapter(), 3);
        break;
    case Action::Stop:
        EXPECT_THROW(control->PreSelectValue(), DvdError) << "stopped";
        programPlay();
        EXPECT_TRUE(showsChapter(1, 1)) << "plays again";
        EXPECT_EQ(control->PreSelectValue(), 0);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryState, TransportFlows, ::testing::ValuesIn(kTransportFlowsRows), rowName<TransportRow>);

// A pause in the disc's last seconds lasts as long as the viewer wants: the reader has read to
// the end long before, and what it waits for does not play out while paused. The minute that
// bounds the play-out is measured on the engine's time source, which the test moves on instead
// of waiting (in this process: the reader program's time is its own).
TEST_F(Flows, APauseAtTheDiscsEndHoldsForLongerThanAMinute)
{
    remakeOnMovableTime();
    ASSERT_TRUE(atRootMenu());
    ASSERT_TRUE(playChapter(2, 2)); // the disc's last chapter: Exit follows
    hear(2400); // the reader has met the end by now
    QTest::keyClick(control.get(), Qt::Key_Space);
    ASSERT_EQ(control->PreSelectValue(), 1);
    for (int minute = 0; minute < 3; ++minute) {
        moveTimeOn(65s);
        QTest::qWait(300); // the reader looks at the time again at once; an end would show by now
        ASSERT_TRUE(stillPlaying()) << "playback ended during the pause, after " << minute + 1 << " moves";
    }
    EXPECT_EQ(control->PreSelectValue(), 1);
    EXPECT_TRUE(showsChapter(2, 2, 1s)) << "the paused picture stays";
    QTest::keyClick(control.get(), Qt::Key_Space);
    const int loudest = loudestOfNext(200);
    EXPECT_GT(loudest, 1000) << "the sound left before the pause plays after it";
    EXPECT_TRUE(eventually([&] { return !stillPlaying(); }, 10s)) << "the rest plays and the disc ends";
    EXPECT_TRUE(control->errorLine().isEmpty()) << control->errorLine().toStdString();
}

// The minute is playing time on the same time source: where what is queued never plays out (a
// sound device that stopped asking for sound), playback ends a minute after the reader met the
// disc's end, and not before.
TEST_F(Flows, AnOutputThatNeverDrainsEndsPlaybackAMinuteAfterTheDiscsEnd)
{
    HangingSoundDevice *device = nullptr;
    remakeOnMovableTime([&device](DvdEngineControl::Options &options) {
        options.audioOutput = [&device](engine::AudioFeed &feed) -> std::unique_ptr<engine::AudioOutput> {
            auto output = std::make_unique<HangingSoundDevice>(feed);
            device = output.get();
            return output;
        };
    });
    ASSERT_TRUE(atRootMenu());
    ASSERT_TRUE(playChapter(2, 2)); // the disc's last chapter: Exit follows
    QTest::qWait(2400);             // the reader has met the end by now
    ASSERT_NE(device, nullptr);
    device->hung = true;
    ASSERT_TRUE(stillPlaying());
    moveTimeOn(30s);
    QTest::qWait(300); // the reader looks at the time again at once; an end would show by now
    EXPECT_TRUE(stillPlaying()) << "ended after half a minute";
    moveTimeOn(35s);
    EXPECT_TRUE(eventually([&] { return !stillPlaying(); }, 5s)) << "still playing more than a minute after the disc's end";
    EXPECT_TRUE(control->errorLine().isEmpty()) << control->errorLine().toStdString();
}

// ---------------------------------------------------------------------------------------------
// Title and chapter where the disc is, and the popup built from them.

enum class Place { RootMenu, TitleMenu, Title1Chapter2, Title2, Stopped };

struct PlaceRow {
    const char *name;
    Place place;
    int title;   // CurrentTitle; -1: fails
    int chapter; // CurrentChapter; -1: fails
    int titleItems;   // in the popup's Title list
    int checkedTitle; // of those; 0 none
    int chapterItems; // in the popup's Chapter list
};

const PlaceRow kPlaceFlowsRows[] = {
    {"the root menu of first play", Place::RootMenu, 0, 0, 2, 0, 0},
    {"the title menu", Place::TitleMenu, 0, 0, 2, 0, 0},
    {"title 1, chapter 2", Place::Title1Chapter2, 1, 2, 2, 1, 4},
    {"title 2", Place::Title2, 2, 1, 2, 2, 2},
    // Nothing plays: the list stops where the current title cannot be told.
    {"stopped at the disc's end", Place::Stopped, -1, -1, 0, 0, 0},
};

using PlaceFlows = FlowsTable<PlaceRow>;

TEST_P(PlaceFlows, TitleAndChapterAnswerAndThePopupListsTheTitles)
{
    const PlaceRow &row = GetParam();
    ASSERT_TRUE(atRootMenu());
    switch (row.place) {
    case Place::RootMenu: break;
    case Place::TitleMenu:
        control->ShowMenu(2);
        ASSERT_TRUE(eventually([&] { return shows(centre(flows::menuButtons[0].rect), kSelected); }));
        break;
    case Place::Title1Chapter2: ASSERT_TRUE(playChapter(1, 2)); break;
    case Place::Title2: ASSERT_TRUE(playChapter(2, 1)); break;
    case Place::Stopped:
        control->PlayChapterInTitle(2, 2);
        ASSERT_TRUE(eventually([&] { return !stillPlaying(); }, 15s));
        break;
    }
    const auto answer = [](const std::function<int()> &query) {
        try {
            return query();
        } catch (const DvdError &) {
            return -1;
        }
    };
    EXPECT_EQ(answer([&] { return control->CurrentTitle(); }), row.title);
    EXPECT_EQ(answer([&] { return control->CurrentChapter(); }), row.chapter);

    QWidget owner;
    NavigationMenu menu(&owner, *control);
    menu.PopupMenu1Popup();
    const QList<QAction *> titles = menu.Title->actions();
    ASSERT_EQ(titles.size(), qsizetype(row.titleItems));
    int checked = 0;
    for (qsizetype i = 0; i < titles.size(); ++i)
        if (titles[i]->isChecked())
            checked = int(i + 1);
    EXPECT_EQ(checked, row.checkedTitle);
    EXPECT_EQ(menu.Chapter->actions().size(), qsizetype(row.chapterItems));
    if (row.place == Place::RootMenu || row.place == Place::TitleMenu) {
        // Choosing a title from the popup plays it.
        menu.SelectMenu1Click(titles[1]);
        EXPECT_TRUE(showsChapter(2, 1)) << "title 2 plays";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPlace, PlaceFlows, ::testing::ValuesIn(kPlaceFlowsRows), rowName<PlaceRow>);

} // namespace
