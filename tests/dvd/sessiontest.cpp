// The session behind the video area, with no widget anywhere: the states it goes through, what
// each lets the contract ask, the menus it reports, and the resume point it keeps.

#include "tests/support/controlfixture.h"
#include "dvd/discoperations.h"
#include "dvd/dvdsession.h"

#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using State = DvdSession::State;

// The factory is handed the feed and gives back an output in Silent mode, so these tests run
// without a sound device. The session takes its output from this factory, which is how a test can
// put in another one, as the sound trouble test does.
DvdSession::Options silentOptions()
{
    DvdSession::Options options;
    options.audioOutput = [](engine::AudioFeed &feed) -> std::unique_ptr<engine::AudioOutput> {
        return std::make_unique<engine::PacedAudioOutput>(feed, engine::PacedAudioOutput::Mode::Silent);
    };
    return options;
}

// The DvdError text `call` fails with; nothing when it answers.
std::optional<std::string> failure(const std::function<void()> &call)
{
    try {
        // An exception of another type is not caught here and fails the test, so a wrong kind of
        // error cannot pass for an answer.
        call();
    } catch (const DvdError &error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

// True means that opening has ended, not that it succeeded: a folder without a disc gets here too.
// Callers therefore check the state or the error line next.
bool opened(DvdSession &session) { return eventually([&] { return !session.opening(); }); }

using Step = std::function<void(DvdSession &)>;

const Step setBasic = [](DvdSession &s) { s.setDirectory(fixtures::fixtureDir("basic") + QLatin1Char('/')); };
const Step setPlain = [](DvdSession &s) { s.setDirectory(fixtures::fixtureDir("plain") + QLatin1Char('/')); };
// Choosing the folder does not fail by itself. The missing disc comes to light after play, which
// is why the row using this step also plays and waits.
const Step setMissing = [](DvdSession &s) { s.setDirectory(QStringLiteral("/nonexistent/VIDEO_TS/")); };
const Step play = [](DvdSession &s) { s.play(); };
// A failed ASSERT leaves just this lambda. The row's remaining steps and checks still run, so one
// timeout here can bring further failures after it.
const Step waitOpened = [](DvdSession &s) { ASSERT_TRUE(opened(s)); };
const Step stop = [](DvdSession &s) { s.stop(); };

// One row: the steps run in order on a new session, and the other fields are what that session
// must then answer.
struct Lifecycle {
    const char *name;
    std::vector<Step> steps;
    State state;
    const char *discFails;    // requireDisc's words; nullptr: the disc's facts answer
    const char *playingFails; // requirePlaying's words; nullptr: the place answers
    // Whether an engine exists after the last step. It does from play on, while the disc is still
    // opening, and is gone after a stop or a failed opening.
    bool engine;
};

// Two differences matter here. A stop after the disc was opened keeps its facts but not a place,
// while a stop during opening leaves no disc at all. Choosing another folder drops the disc,
// playing or stopped, but choosing the same folder again changes nothing. The Opening row has no
// waitOpened on purpose, as it checks the state straight after play.
const Lifecycle kLifecycles[] = {
    {"Fresh", {}, State::NoDisc, "No disc loaded", "No disc loaded", false},
    {"FolderChosenNotPlayed", {setBasic}, State::NoDisc, "No disc loaded", "No disc loaded", false},
    {"Opening", {setBasic, play}, State::Opening, "The disc is still being read", "The disc is still being read", true},
    {"Playing", {setBasic, play, waitOpened}, State::Playing, nullptr, nullptr, true},
    {"PlayAgainKeepsTheDisc", {setBasic, play, waitOpened, play}, State::Playing, nullptr, nullptr, true},
    {"SameFolderAgainKeepsTheDisc", {setBasic, play, waitOpened, setBasic}, State::Playing, nullptr, nullptr, true},
    {"Stopped", {setBasic, play, waitOpened, stop}, State::Stopped, nullptr, "Playback is stopped", false},
    {"StoppedWhileOpening", {setBasic, play, stop}, State::NoDisc, "No disc loaded", "No disc loaded", false},
    {"AnotherFolderWhilePlaying", {setBasic, play, waitOpened, setPlain}, State::NoDisc, "No disc loaded", "No disc loaded", false},
    {"AnotherFolderAfterStop", {setBasic, play, waitOpened, stop, setPlain}, State::NoDisc, "No disc loaded", "No disc loaded", false},
    {"NoDiscInTheFolder", {setMissing, play, waitOpened}, State::NoDisc, "No disc loaded", "No disc loaded", false},
    {"StopWithoutADisc", {stop}, State::NoDisc, "No disc loaded", "No disc loaded", false},
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Lifecycle. Without
// it a failing row would be printed as raw bytes.
void PrintTo(const Lifecycle &row, std::ostream *out) { *out << row.name; }

class SessionLifecycle : public ::testing::TestWithParam<Lifecycle> {};

} // namespace

TEST_P(SessionLifecycle, AnswersWhatItsStateAllows)
{
    const Lifecycle &c = GetParam();
    DvdSession session(silentOptions());
    for (const Step &step : c.steps)
        step(session);
    EXPECT_EQ(session.state(), c.state);
    EXPECT_EQ(session.engine() != nullptr, c.engine);
    // Turns a row's nullptr into the nullopt that failure() gives for a call that answers, so one
    // comparison covers both success and the exact words of an error.
    const auto want = [](const char *text) { return text ? std::optional<std::string>(text) : std::nullopt; };
    EXPECT_EQ(failure([&] { session.requireDisc(); }), want(c.discFails));
    EXPECT_EQ(failure([&] { session.requirePlaying(); }), want(c.playingFails));
    DiscOperations operations(session);
    // The rows whose disc answers all end on the basic disc, which has two titles. Stopped is
    // among them, so the count must come without an engine.
    if (!c.discFails) {
        EXPECT_EQ(operations.titleCount(), 2);
    }
}

// GoogleTest builds test names from these strings, so a new row needs a unique name of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Steps, SessionLifecycle, ::testing::ValuesIn(kLifecycles),
                         [](const ::testing::TestParamInfo<Lifecycle> &info) { return std::string(info.param.name); });

TEST(Session, PlayWithoutAFolderFailsAndLeavesNoDisc)
{
    DvdSession session(silentOptions());
    // With no folder play() throws at once, and the attempt does not count as having played.
    EXPECT_EQ(failure([&] { session.play(); }), std::optional<std::string>("No DVD directory set"));
    EXPECT_EQ(session.state(), State::NoDisc);
    EXPECT_FALSE(session.everPlayed());
}

TEST(Session, AFolderThatIsNoDiscSaysWhyOnTheSlot)
{
    DvdSession session(silentOptions());
    setMissing(session);
    session.play();
    ASSERT_TRUE(opened(session));
    EXPECT_EQ(session.errorLine(), QStringLiteral("Not a DVD-Video folder: VIDEO_TS.IFO is missing"));
    // Unlike a play without a folder, this one was started, so it counts although the opening
    // failed.
    EXPECT_TRUE(session.everPlayed());
}

TEST(Session, ReportsEveryMenuAtTheLoadAndTheirEndAtStop)
{
    DvdSession session(silentOptions());
    // Reports are kept in order for each menu id, so back() is the latest word on that menu. The
    // size counts ids, not reports.
    std::map<int, std::vector<bool>> heard;
    QObject::connect(&session, &DvdSession::menuAvailability, [&](int id, bool available) { heard[id].push_back(available); });
    setBasic(session);
    session.play();
    ASSERT_TRUE(opened(session));
    ASSERT_TRUE(eventually([&] { return heard.size() == 6; })) << "all six ids at the load";
    bool anyAvailable = false;
    for (const auto &[id, reports] : heard)
        anyAvailable = anyAvailable || reports.back();
    // Without one available menu at the load, the check after Stop would prove nothing.
    ASSERT_TRUE(anyAvailable) << "the disc has a title menu";
    session.stop();
    // There is no waiting here: the reports that the menus are gone must have arrived by the time
    // stop() returns.
    for (const auto &[id, reports] : heard)
        EXPECT_FALSE(reports.back()) << "menu " << id << " still available after Stop";
}

TEST(Session, AStopInATitleIsWhereTheNextPlayGoesOn)
{
    DvdSession session(silentOptions());
    DiscOperations operations(session);
    const auto inTitle = [&](int title) {
        return eventually([&] {
            try {
                // This throws while there is no place to tell, which counts as not there yet, so
                // the polling goes on.
                return operations.currentTitle() == title;
            } catch (const DvdError &) {
                return false;
            }
        });
    };
    setBasic(session);
    session.play();
    session.postStart();
    ASSERT_TRUE(opened(session));
    // Title 2 is not where the disc starts by itself, so finding it again after the next play can
    // only come from the place kept.
    operations.playTitle(2);
    ASSERT_TRUE(inTitle(2));
    // This has to come before stop(), while the session can still tell its place; once stopped,
    // requirePlaying fails.
    session.preStop();
    session.stop();

    session.play();
    session.postStart();
    ASSERT_TRUE(opened(session));
    EXPECT_TRUE(inTitle(2)) << "resumed in the title it stopped in";

    // Without preStop nothing is kept: the disc starts at its first play (the title menu).
    session.stop();
    session.play();
    session.postStart();
    ASSERT_TRUE(opened(session));
    // Title 2 was playing at this stop as well, so the menu also shows that the place kept by the
    // earlier preStop is not used a second time.
    ASSERT_TRUE(eventually([&] { return session.requirePlaying().domain == engine::NavDomain::VmgMenu; }));
}

TEST(Session, PauseAndVolumeGoToTheEngineAndAreReported)
{
    DvdSession session(silentOptions());
    int reports = 0;
    QObject::connect(&session, &DvdSession::factsChanged, [&] { ++reports; });
    // No disc is set yet: the session itself holds volume and mute, and reports the change before
    // the call returns.
    session.setVolume(40, true);
    EXPECT_EQ(session.volumePercent(), 40);
    EXPECT_TRUE(session.muted());
    EXPECT_GT(reports, 0);
    session.setPaused(true); // nothing plays: nothing to pause
    EXPECT_FALSE(session.paused());

    setBasic(session);
    session.play();
    ASSERT_TRUE(opened(session));
    session.setPaused(true);
    EXPECT_TRUE(session.paused());
    EXPECT_TRUE(session.engine()->paused());
    // Zeroed so that the next check counts the repeated call alone. It is still zero before play()
    // below, so the report expected there is that of the pause ending.
    reports = 0;
    session.setPaused(true);
    EXPECT_EQ(reports, 0) << "no change, no report";
    session.play(); // Play on the disc playing goes on from the pause
    EXPECT_FALSE(session.paused());
    EXPECT_GT(reports, 0);
}

// A sound output that loses its device while the disc plays (it reports so, and plays on
// silently): the viewer gets the line in words once, through the session, and playback goes on.
TEST(Session, TroubleWithTheSoundReachesTheViewerAndPlaybackGoesOn)
{
    // A silent output does the real work of taking the sound, so playback keeps its pace while a
    // second thread reports the trouble.
    class LosesItsDevice final : public engine::AudioOutput {
    public:
        explicit LosesItsDevice(engine::AudioFeed &feed) : m_silent(feed, engine::PacedAudioOutput::Mode::Silent) {}
        QString name() const override { return QStringLiteral("loses its device"); }
        void start() override
        {
            m_silent.start();
            m_reporter = std::thread([this] { reportTrouble(QStringLiteral("The sound device could not be opened again")); });
        }
        void stop() override
        {
            // stop() may run twice, from its caller and again from the destructor, or without a
            // start; joinable() covers both. Destroying a std::thread that was not joined would
            // end the program.
            if (m_reporter.joinable())
                m_reporter.join();
            m_silent.stop();
        }
        ~LosesItsDevice() override { stop(); }

    private:
        engine::PacedAudioOutput m_silent;
        std::thread m_reporter;
    };
    DvdSession::Options options;
    options.audioOutput = [](engine::AudioFeed &feed) -> std::unique_ptr<engine::AudioOutput> {
        return std::make_unique<LosesItsDevice>(feed);
    };
    DvdSession session(options);
    std::vector<QString> heard;
    QObject::connect(&session, &DvdSession::engineNotice, [&](const QString &text) { heard.push_back(text); });
    setBasic(session);
    session.play();
    ASSERT_TRUE(opened(session));
    ASSERT_TRUE(eventually([&] { return !heard.empty(); }));
    // Comparing the whole list means that a second notice heard by now fails the test too.
    EXPECT_EQ(heard, std::vector<QString>{QStringLiteral("The sound device could not be opened again")});
    EXPECT_EQ(session.state(), State::Playing);
    // Trouble with the sound goes out as a notice and must not turn into a playback error.
    EXPECT_TRUE(session.errorLine().isEmpty());
    session.stop();
}
