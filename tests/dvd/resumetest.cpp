// Resume across runs through the real engine: a run is a new control reading the resume store
// from the settings file the run before wrote. The place left at Stop is offered when the same
// disc comes back, Enter resumes there with the streams chosen, any other key or the patience
// running out plays from the start, a disc whose IFOs differ by one byte is another disc, and a
// title watched to its end leaves nothing to resume.

#include "dvd/dvdenginecontrol.h"
#include "dvd/engine/audiooutput.h"
#include "dvd/engine/discinfo.h"
#include "dvd/engine/engine.h"
#include "dvd/engine/videosink.h"
#include "dvd/interactive/buttoninput.h"
#include "dvd/rememberedplaces.h"
#include "fixtures.h"
#include "settings/resumestore.h"
#include "tests/support/eventually.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <memory>

namespace {

using engine::NavDomain;
using engine::Ticks90k;

// What the viewer is asked, worked out here from the place stored rather than by the player.
QString offerFor(std::int64_t ms)
{
    const std::int64_t s = ms / 1000;
    return QStringLiteral("Resume at %1:%2:%3 \u2014 Enter; any other key or 10 s: from the start")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// A copy of fixture `name` in `into`; with `changeIfo`, one byte of VIDEO_TS.IFO's provider
// name (which nothing plays by) is changed.
QString copyOfFixture(std::string_view name, const QString &into, bool changeIfo)
{
    const QString to = fixtures::copyFixture(name, into);
    EXPECT_FALSE(to.isEmpty());
    if (changeIfo) {
        QFile ifo(to + QStringLiteral("/VIDEO_TS.IFO"));
        EXPECT_TRUE(ifo.open(QIODevice::ReadWrite));
        EXPECT_TRUE(ifo.seek(0x40));
        const char before = ifo.peek(1).at(0);
        EXPECT_TRUE(ifo.putChar(char(before ^ 0x5A)));
    }
    return to + QLatin1Char('/');
}

enum class Reader { Thread, Process };

class ResumeAcrossRuns : public ::testing::TestWithParam<Reader> {
protected:
    void TearDown() override { endRun(false); }

    QString iniPath() const { return m_dir.filePath(QStringLiteral("Cordalune.ini")); }

    // A new run: the store as the settings file holds it, and a control that has never played.
    void startRun(std::int64_t patienceMs = interactive::ResumeOffer::PatienceMs)
    {
        endRun(false);
        store = std::make_shared<ResumeStore>(ResumeStore::readFrom(IniFile(iniPath())));
        DvdEngineControl::Options options;
        options.observer = &sink;
        options.audioOutput = [](engine::AudioFeed &feed) -> std::unique_ptr<engine::AudioOutput> {
            return std::make_unique<engine::PacedAudioOutput>(feed, engine::PacedAudioOutput::Mode::Silent);
        };
        options.readerProgram = GetParam() == Reader::Process ? QStringLiteral(CORDALUNE_READER_PROGRAM) : QString();
        options.resumeOfferPatienceMs = patienceMs;
        control = std::make_unique<DvdEngineControl>(nullptr, options);
        control->resize(640, 480);
        control->setResumeStore(store);
    }

    // The end of a run as the window makes it: Stop (when asked), then the store written.
    void endRun(bool stop = true)
    {
        if (!control)
            return;
        if (stop) {
            control->PreStopCall();
            control->Stop();
        }
        IniFile file(iniPath());
        store->writeTo(file);
        control.reset();
    }

    void playFolder(const QString &directory)
    {
        control->setDVDDirectory(directory);
        control->Play();
        control->PostStartCall();
        ASSERT_TRUE(eventually([&] { return !control->opening(); }));
        ASSERT_TRUE(control->errorLine().isEmpty()) << control->errorLine().toStdString();
    }
    void play(std::string_view fixture) { playFolder(fixtures::fixtureDir(fixture) + QLatin1Char('/')); }

    engine::NavSnapshot shown() const { return control->engine()->snapshot(); }

    bool playing(int title, int chapter = 0)
    {
        try {
            return control->CurrentTitle() == title && (chapter == 0 || control->CurrentChapter() == chapter);
        } catch (const DvdError &) {
            return false;
        }
    }

    bool menuWithButtons()
    {
        if (!control->engine())
            return false;
        const engine::NavSnapshot state = shown();
        return state.domain == NavDomain::VmgMenu && interactive::ButtonInput(state).showsButtons();
    }

    // Plays title 1 of the basic disc with its second audio and subtitle streams and stops
    // inside chapter `chapter`, 1.5 s in; returns where the store says the disc was left.
    ResumePlace leaveBasicIn(int chapter)
    {
        play("basic");
        control->PlayChapterInTitle(1, chapter);
        EXPECT_TRUE(eventually([&] { return playing(1, chapter); }));
        control->setCurrentAudioStream(1);
        control->setCurrentSubpictureStream(1);
        control->setSubpictureOn(DvdTrue);
        const Ticks90k chapterStart(std::int64_t(chapter - 1) * 3 * 90000);
        EXPECT_TRUE(eventually([&] { return shown().titleTime >= chapterStart + Ticks90k(135000); }));
        EXPECT_TRUE(eventually([&] { return control->CurrentAudioStream() == 1 && control->SubpictureOn() != 0; }));
        const QString id = control->discId();
        endRun();
        EXPECT_TRUE(store->place(id).has_value());
        return store->place(id).value_or(ResumePlace{});
    }

    // Title 1 from its start, not from the place left in chapter 2.
    static void expectTheStartOfTitle1(const engine::NavSnapshot &first)
    {
        EXPECT_EQ(first.title, 1);
        EXPECT_EQ(first.chapter, 1);
        EXPECT_LT(first.titleTime, Ticks90k(3 * 90000)) << first.titleTime.count();
    }

    QTemporaryDir m_dir;
    engine::LatestFrameSink sink;
    std::shared_ptr<ResumeStore> store;
    std::unique_ptr<DvdEngineControl> control;
};

} // namespace

TEST_P(ResumeAcrossRuns, TheDiscIdTravelsFromTheReader)
{
    startRun();
    play("basic");
    const engine::DiscInfo direct = engine::DiscInfo::load(fixtures::fixtureDir("basic") + QLatin1Char('/'));
    EXPECT_TRUE(ResumeStore::isDiscId(direct.discId)) << direct.discId.toStdString();
    EXPECT_EQ(control->discId(), direct.discId);
}

TEST_P(ResumeAcrossRuns, AcceptedItResumesWithTheStreamsChosen)
{
    startRun();
    const ResumePlace left = leaveBasicIn(2);
    EXPECT_EQ(left.title, 1);
    EXPECT_EQ(left.chapter, 2);
    EXPECT_GE(left.timeMs, 4500);
    EXPECT_EQ(left.audio, 1);
    EXPECT_EQ(left.subpicture, 1);
    EXPECT_TRUE(left.subpictureOn);

    startRun();
    play("basic");
    EXPECT_EQ(control->resumeOfferLine(), offerFor(left.timeMs));
    EXPECT_TRUE(control->osdFrame().lines.contains(offerFor(left.timeMs)));
    // Meanwhile the disc plays from its start.
    ASSERT_TRUE(eventually([&] { return menuWithButtons(); }));
    QTest::keyClick(control.get(), Qt::Key_Return);
    EXPECT_TRUE(control->resumeOfferLine().isEmpty());
    ASSERT_TRUE(eventually([&] { return shown().domain == NavDomain::Title; }));
    EXPECT_EQ(shown().title, 1);
    // The first picture of the title is already the place left: the start of its VOBU (the
    // fixtures' VOBUs are 0.6 s), never later than the place. Until that picture shows, the
    // state is the reader's, ahead of it: the earliest time seen is the picture's. Before the
    // title's first navigation pack its time is not known (zero).
    std::optional<Ticks90k> earliest;
    ASSERT_TRUE(eventually([&] {
        const engine::NavSnapshot state = shown();
        if (state.domain != NavDomain::Title || state.titleTime <= Ticks90k(0))
            return false;
        earliest = std::min(earliest.value_or(state.titleTime), state.titleTime);
        return state.titleTime > *earliest + Ticks90k(90000);
    }));
    const std::int64_t early = left.timeMs * 90 - earliest->count();
    EXPECT_GE(early, -3600) << earliest->count();
    EXPECT_LE(early, 54000) << earliest->count();
    EXPECT_TRUE(eventually([&] {
        return control->CurrentAudioStream() == 1 && control->CurrentSubpictureStream() == 1 && control->SubpictureOn() != 0;
    }));
}

TEST_P(ResumeAcrossRuns, AnyOtherKeyPlaysFromTheStart)
{
    startRun();
    const ResumePlace left = leaveBasicIn(2);
    startRun();
    play("basic");
    ASSERT_EQ(control->resumeOfferLine(), offerFor(left.timeMs));
    ASSERT_TRUE(eventually([&] { return menuWithButtons(); }));
    QTest::keyClick(control.get(), Qt::Key_X);
    EXPECT_TRUE(control->resumeOfferLine().isEmpty());
    // Enter is the menu's again: its first button plays title 1 from its start.
    QTest::keyClick(control.get(), Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return shown().domain == NavDomain::Title; }));
    expectTheStartOfTitle1(shown());
    // Asked and refused: the place stays until the viewer leaves another.
    EXPECT_TRUE(store->place(control->discId()).has_value());
}

TEST_P(ResumeAcrossRuns, UnansweredItGoesAndPlaysFromTheStart)
{
    startRun();
    const ResumePlace left = leaveBasicIn(2);
    startRun(300);
    play("basic");
    ASSERT_EQ(control->resumeOfferLine(), offerFor(left.timeMs));
    EXPECT_TRUE(eventually([&] { return control->resumeOfferLine().isEmpty(); }));
    EXPECT_FALSE(control->osdFrame().lines.contains(offerFor(left.timeMs)));
    ASSERT_TRUE(eventually([&] { return menuWithButtons(); }));
    QTest::keyClick(control.get(), Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return shown().domain == NavDomain::Title; }));
    expectTheStartOfTitle1(shown());
}

TEST_P(ResumeAcrossRuns, ADiscWithOneIfoByteChangedIsAnotherDisc)
{
    startRun();
    const QString same = copyOfFixture("basic", m_dir.filePath(QStringLiteral("same")), false);
    const QString changed = copyOfFixture("basic", m_dir.filePath(QStringLiteral("changed")), true);
    const ResumePlace left = leaveBasicIn(2);

    startRun();
    playFolder(changed);
    EXPECT_TRUE(ResumeStore::isDiscId(control->discId()));
    EXPECT_NE(control->discId(), engine::DiscInfo::load(fixtures::fixtureDir("basic")).discId);
    EXPECT_TRUE(control->resumeOfferLine().isEmpty());
    EXPECT_TRUE(eventually([&] { return menuWithButtons(); })) << "the changed disc still plays";

    startRun();
    playFolder(same);
    EXPECT_EQ(control->resumeOfferLine(), offerFor(left.timeMs)) << "a copy is the same disc";
}

TEST_P(ResumeAcrossRuns, ATitleWatchedToItsEndLeavesNothingToResume)
{
    startRun();
    leaveBasicIn(3); // 1.5 s before the title's end
    startRun();
    play("basic");
    ASSERT_FALSE(control->resumeOfferLine().isEmpty());
    const QString id = control->discId();
    QTest::keyClick(control.get(), Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return playing(1, 3); }));
    // Title 1 ends in the title menu.
    ASSERT_TRUE(eventually([&] { return shown().domain == NavDomain::VmgMenu; }));
    EXPECT_TRUE(eventually([&] { return !store->place(id).has_value(); }));
    endRun();
    startRun();
    play("basic");
    EXPECT_TRUE(control->resumeOfferLine().isEmpty());
}

TEST_P(ResumeAcrossRuns, AStopInThisRunResumesWithoutAsking)
{
    startRun();
    const ResumePlace left = leaveBasicIn(2);
    startRun();
    play("basic");
    ASSERT_EQ(control->resumeOfferLine(), offerFor(left.timeMs));
    QTest::keyClick(control.get(), Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return playing(1); }));
    control->PreStopCall();
    control->Stop();
    play("basic");
    EXPECT_TRUE(control->resumeOfferLine().isEmpty());
    EXPECT_TRUE(eventually([&] { return playing(1, 2); }));
}

TEST_P(ResumeAcrossRuns, AnotherDiscPlayedWithoutAStopKeepsThePlaceOfTheFirst)
{
    startRun();
    play("basic");
    control->PlayChapterInTitle(1, 2);
    ASSERT_TRUE(eventually([&] { return playing(1, 2); }));
    const QString basic = control->discId();
    play("plain");
    ASSERT_TRUE(store->place(basic).has_value());
    EXPECT_EQ(store->place(basic)->title, 1);
    EXPECT_EQ(store->place(basic)->chapter, 2);
}

TEST_P(ResumeAcrossRuns, TheVolumeIsKept)
{
    startRun();
    play("plain");
    control->setTransportVolume(40);
    endRun();
    startRun();
    EXPECT_EQ(control->volumePercent(), 40);
}

INSTANTIATE_TEST_SUITE_P(Readers, ResumeAcrossRuns, ::testing::Values(Reader::Thread, Reader::Process),
                         [](const auto &info) { return info.param == Reader::Thread ? "Thread" : "Process"; });

namespace {

// The places as the session feeds them, without an engine: the looks are what the engine can
// answer, in the order it can answer them.
class PlacesAtATitlesEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_store = std::make_shared<ResumeStore>(ResumeStore::readFrom(IniFile(m_dir.filePath(QStringLiteral("Cordalune.ini")))));
        m_disc.discId = QStringLiteral("0123456789abcdef0123456789abcdef");
        m_disc.titles.resize(1);
        m_places.setStore(m_store);
        m_store->remember(m_disc.discId, ResumePlace{});
    }

    static engine::NavSnapshot title1At(double seconds)
    {
        engine::NavSnapshot state;
        state.domain = NavDomain::Title;
        state.title = 1;
        state.chapter = 1;
        state.titleTime = Ticks90k(std::int64_t(seconds * 90000));
        state.titleLength = Ticks90k(9 * 90000);
        return state;
    }
    static engine::NavSnapshot menu()
    {
        engine::NavSnapshot state;
        state.domain = NavDomain::VmgMenu;
        return state;
    }
    void stopIn(const engine::NavSnapshot &state) { m_places.remember(m_disc, state, std::nullopt, Ticks90k(0), 0); }
    bool placeKept() const { return m_store->place(m_disc.discId).has_value(); }

    QTemporaryDir m_dir;
    std::shared_ptr<ResumeStore> m_store;
    engine::DiscInfo m_disc;
    RememberedPlaces m_places;
};

TEST_F(PlacesAtATitlesEnd, ALookAtTheTitleAfterItsEndIsNoPlaceToKeep)
{
    // The reader reached the menu while the picture on screen was still the title's first.
    m_places.follow(m_disc, title1At(7.8));
    m_places.follow(m_disc, title1At(8.9));
    m_places.follow(m_disc, menu());
    ASSERT_FALSE(placeKept()) << "watched to its end";
    stopIn(title1At(7.8));
    EXPECT_FALSE(placeKept());
}

TEST_F(PlacesAtATitlesEnd, TheTitlePlayedAgainIsKeptAgain)
{
    m_places.follow(m_disc, title1At(8.9));
    m_places.follow(m_disc, menu());
    ASSERT_FALSE(placeKept());
    for (int picture = 0; picture < 50; ++picture)
        m_places.follow(m_disc, title1At(picture / 25.0));
    stopIn(title1At(2.0));
    ASSERT_TRUE(placeKept());
    EXPECT_EQ(m_store->place(m_disc.discId)->timeMs, 2000);
}

} // namespace
