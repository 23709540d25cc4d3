// What the disc is told about the player, through the real engine: discs authored to branch on
// each register the way commercial first-play programs do (tests/fixtures: region1, region2,
// regionfree, languages, menulanguages, parental, display); the title that plays, or the menu's
// colour, names the branch the disc took.

#include "app/playbacksettings.h"
#include "tests/support/controlfixture.h"
#include "dvd/engine/playerregisters.h"
#include "settings/inifile.h"

#include <QTemporaryDir>

namespace {

struct Row {
    const char *name;
    const char *fixture;
    const char *locale;          // QLocale name; "C" for C/POSIX
    engine::PlayerSettings settings;
    int title;                   // the branch: the title that plays; 0 for a menu (see colour)
    fixtures::Rgb colour{0, 0, 0}; // the menu's colour, when title is 0
    bool needsOwnLibdvdnav = false; // registers 12..15
};

void PrintTo(const Row &row, std::ostream *out) { *out << row.name; }

engine::PlayerSettings region(int r) { engine::PlayerSettings s; s.region = r; return s; }
engine::PlayerSettings languages(const char *menu, const char *audio, const char *subtitle)
{
    engine::PlayerSettings s;
    s.menuLanguage = QString::fromLatin1(menu);
    s.audioLanguage = QString::fromLatin1(audio);
    s.subtitleLanguage = QString::fromLatin1(subtitle);
    return s;
}
engine::PlayerSettings parental(int level) { engine::PlayerSettings s; s.parentalLevel = level; return s; }
engine::PlayerSettings display(engine::DisplayPreference d) { engine::PlayerSettings s; s.display = d; return s; }

constexpr fixtures::Rgb Blue{20, 20, 220}, Yellow{220, 220, 20}, Magenta{220, 20, 220};

const Row rows[] = {
    // Region: one bit, the first the disc is for, unless the viewer fixed one.
    {"RegionOneDisc", "region1", "C", {}, 1},
    {"RegionTwoDisc", "region2", "C", {}, 2},
    {"AllRegionsDisc", "regionfree", "C", {}, 1},
    {"AllRegionsDiscFixedToTwo", "regionfree", "C", region(2), 2},
    {"RegionTwoDiscFixedToTwo", "region2", "C", region(2), 2},
    {"OutOfRangeRegionIsFromTheDisc", "region2", "C", region(9), 2},
    // Audio and subtitle languages from the locale, the settings over it.
    {"CLocaleIsEnglish", "languages", "C", {}, 1},
    {"GermanLocale", "languages", "de_DE", {}, 2},
    {"FrenchLocale", "languages", "fr_FR", {}, 3},
    {"JapaneseLocaleAsksForJapaneseSubtitles", "languages", "ja_JP", {}, 4},
    {"AudioSettingOverGermanLocale", "languages", "de_DE", languages("", "fr", ""), 3},
    {"SubtitleSettingOverFrenchLocale", "languages", "fr_FR", languages("", "", "ja"), 4},
    {"EnglishAudioSettingOverGermanLocale", "languages", "de_DE", languages("", "EN", ""), 1},
    {"GarbageSettingIsTheLocale", "languages", "de_DE", languages("xyz", "1", "ä"), 2},
    // The menu's language unit.
    {"MenuInEnglish", "menulanguages", "C", {}, 0, Blue},
    {"MenuInGerman", "menulanguages", "de_DE", {}, 0, Yellow},
    {"MenuInFrench", "menulanguages", "fr_FR", {}, 0, Magenta},
    {"MenuSettingOverGermanLocale", "menulanguages", "de_DE", languages("fr", "", ""), 0, Magenta},
    {"MenuLanguageTheDiscLacksIsItsFirst", "menulanguages", "ja_JP", {}, 0, Blue},
    // Parental level: none by default; the disc's family branch at 4 and stricter.
    {"NoParentalLevel", "parental", "C", {}, 1, {}, true},
    {"ParentalLevelEight", "parental", "C", parental(8), 1, {}, true},
    {"ParentalLevelFive", "parental", "C", parental(5), 1, {}, true},
    {"ParentalLevelFour", "parental", "C", parental(4), 2, {}, true},
    {"ParentalLevelOne", "parental", "C", parental(1), 2, {}, true},
    // Display (and the sound formats: a player claiming SDDS would get title 4).
    {"WideScreenByDefault", "display", "C", {}, 1, {}, true},
    {"FourThreeLetterbox", "display", "C", display(engine::DisplayPreference::Letterbox), 2, {}, true},
    {"FourThreePanScan", "display", "C", display(engine::DisplayPreference::PanScan), 3, {}, true},
};

class PlayerRegisters : public PlayingControl, public ::testing::WithParamInterface<Row> {
protected:
    virtual bool throughReaderProcess() const { return false; }

    void SetUp() override
    {
        const Row &row = GetParam();
        if (row.needsOwnLibdvdnav && !engine::playerRegistersSupported())
            GTEST_SKIP() << "built with the system's libdvdnav: registers 12 to 15 keep its defaults";
        DvdEngineControl::Options options;
        options.observer = &sink;
        options.audioOutput = [](engine::AudioFeed &feed) -> std::unique_ptr<engine::AudioOutput> {
            return std::make_unique<engine::PacedAudioOutput>(feed, engine::PacedAudioOutput::Mode::Silent);
        };
        options.playerSettings = [settings = row.settings] { return settings; };
        options.locale = QLocale(QString::fromLatin1(row.locale));
        // The reader process is the default; the rows run on the in-process reader too.
        options.readerProgram = throughReaderProcess() ? QStringLiteral(CORDALUNE_READER_PROGRAM) : QString();
        control = std::make_unique<DvdEngineControl>(nullptr, options);
        control->resize(640, 480);
    }

    // Plays the row's disc and checks the branch it took: its title, or its menu's colour.
    void expectTheRowsBranch()
    {
        const Row &row = GetParam();
        play(row.fixture);
        if (row.title > 0) {
            EXPECT_TRUE(eventually([&] { return playing(row.title); })) << "title " << row.title;
        } else {
            EXPECT_TRUE(showsColour(row.colour));
            EXPECT_FALSE(playing(1));
        }
    }
};

TEST_P(PlayerRegisters, TheDiscTakesTheBranchForWhatThePlayerAnnounces) { expectTheRowsBranch(); }

INSTANTIATE_TEST_SUITE_P(Discs, PlayerRegisters, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row> &info) { return std::string(info.param.name); });

// The same when the disc is read by the reader process: the settings and the locale travel with it.
class PlayerRegistersInTheReaderProcess : public PlayerRegisters {
protected:
    bool throughReaderProcess() const override { return true; }
};

TEST_P(PlayerRegistersInTheReaderProcess, TheDiscTakesTheSameBranch) { expectTheRowsBranch(); }

INSTANTIATE_TEST_SUITE_P(Discs, PlayerRegistersInTheReaderProcess, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row> &info) { return std::string(info.param.name); });

TEST(PlayerArguments, SettingsAndLocaleCrossToTheReaderAsTheyWere)
{
    engine::PlayerSettings settings;
    settings.region = 2;
    settings.menuLanguage = QStringLiteral("ja");
    settings.subtitleLanguage = QStringLiteral("en");
    settings.parentalLevel = 4;
    settings.country = QStringLiteral("DE");
    settings.display = engine::DisplayPreference::PanScan;
    QLocale locale = QLocale::c();
    const engine::PlayerSettings back =
        engine::playerSettingsFromArguments(engine::playerArguments(settings, QLocale(QStringLiteral("fr_FR"))), locale);
    EXPECT_EQ(back.region, 2);
    EXPECT_EQ(back.menuLanguage, QStringLiteral("ja"));
    EXPECT_EQ(back.audioLanguage, QString());
    EXPECT_EQ(back.subtitleLanguage, QStringLiteral("en"));
    EXPECT_EQ(back.parentalLevel, 4);
    EXPECT_EQ(back.country, QStringLiteral("DE"));
    EXPECT_EQ(back.display, engine::DisplayPreference::PanScan);
    EXPECT_EQ(engine::localeLanguageCode(locale), QStringLiteral("fr"));
}

// A region fixed by the viewer that the disc refuses: a line in words, and no lock-out loop.
TEST_F(PlayingControl, AFixedRegionTheDiscRefusesIsSaidInWordsAndNothingPlays)
{
    DvdEngineControl::Options options;
    options.observer = &sink;
    options.playerSettings = [] { return region(1); };
    control = std::make_unique<DvdEngineControl>(nullptr, options);
    control->setDVDDirectory(fixtures::fixtureDir("region2") + QLatin1Char('/'));
    control->Play();
    ASSERT_TRUE(eventually([&] { return !control->errorLine().isEmpty(); }));
    EXPECT_EQ(control->errorLine(), QStringLiteral("This disc is for region 2; the player is set to region 1"));
    EXPECT_FALSE(playing(1));
    EXPECT_FALSE(playing(2));
    EXPECT_EQ(control->engine(), nullptr);

    // Another disc plays as before.
    control->setDVDDirectory(fixtures::fixtureDir("region1") + QLatin1Char('/'));
    control->Play();
    EXPECT_TRUE(eventually([&] { return playing(1); }));
}

// The settings file's [Playback] section, as a person edits it.
TEST(PlaybackSettings, KeysAreReadAsAPersonWritesThemAndNonsenseIsTheDefault)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Cordalune.ini"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Form]\nTop=10\n[Playback]\nRegion=2\nMenuLanguage=ja\nAudioLanguage= de \n"
                   "SubtitleLanguage=\nParentalLevel=4\nCountry=fr\nDisplay=4:3 Pan-Scan\n");
    }
    const engine::PlayerSettings read = readPlaybackSettings(IniFile(path));
    EXPECT_EQ(read.region, 2);
    EXPECT_EQ(read.parentalLevel, 4);
    EXPECT_EQ(read.display, engine::DisplayPreference::PanScan);
    const engine::RegisterChoice choice = engine::resolvePlayerRegisters(read, 0x00, QLocale(QStringLiteral("en_GB")));
    EXPECT_EQ(choice.registers.menuLanguage, QStringLiteral("ja"));
    EXPECT_EQ(choice.registers.audioLanguage, QStringLiteral("de"));
    EXPECT_EQ(choice.registers.subtitleLanguage, QStringLiteral("en")); // empty: the locale's
    EXPECT_EQ(choice.registers.country, ('F' << 8) | 'R');
    EXPECT_EQ(choice.registers.regionMask(), 0x02);

    // A missing file, and one of nonsense: every default.
    for (const QByteArray &text : {QByteArray(), QByteArray("[Playback]\nRegion=abc\nParentalLevel=99\nDisplay=square\n")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        const engine::PlayerSettings defaults = readPlaybackSettings(IniFile(path));
        const engine::RegisterChoice resolved = engine::resolvePlayerRegisters(defaults, 0x00, QLocale::c());
        EXPECT_EQ(resolved.registers.region, 1);
        EXPECT_EQ(resolved.registers.parentalLevel, 15);
        EXPECT_EQ(resolved.registers.display, 0x0C00);
        EXPECT_TRUE(resolved.refusal.isEmpty());
    }
}

TEST(PlaybackSettings, TheScalerIsReadAsWrittenAndAnythingElseIsTheDefault)
{
    using F = engine::YuvToRgbScaler::Filter;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Cordalune.ini"));
    struct Case {
        const char *text;
        F filter;
    };
    const Case cases[] = {
        {"[Playback]\nScaler=bilinear\n", F::Bilinear},
        {"[Playback]\nScaler= Bilinear \n", F::Bilinear},
        {"[Playback]\nScaler=bicubic\n", F::Bicubic},
        {"[Playback]\nScaler=lanczos\n", DefaultPictureScaler},
        {"[Playback]\nScaler=\n", DefaultPictureScaler},
        {"[Form]\nScaler=bilinear\n", DefaultPictureScaler}, // another section's key
        {"", DefaultPictureScaler},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        EXPECT_EQ(readPictureScaler(IniFile(path)), c.filter);
    }
}

// The register values themselves, where a disc could not tell two of them apart.
TEST(PlayerRegisterValues, RegionIsOneBitAndTheRefusalNamesTheDiscsRegions)
{
    struct Case {
        std::uint8_t refused;
        int fixed;
        int region;
        const char *refusal;
    };
    const Case cases[] = {
        {0x00, 0, 1, ""},
        {0xFE, 0, 1, ""},
        {0xFD, 0, 2, ""},
        {0x7F, 0, 8, ""},
        {0xF3, 0, 3, ""},   // regions 3 and 4: the first
        {0xFF, 0, 1, ""},   // names no region: nothing to follow
        {0xFD, 1, 1, "This disc is for region 2; the player is set to region 1"},
        {0xF5, 1, 1, "This disc is for regions 2, 4; the player is set to region 1"},
        {0xFD, 2, 2, ""},
    };
    for (const Case &c : cases) {
        engine::PlayerSettings settings;
        settings.region = c.fixed;
        const engine::RegisterChoice choice = engine::resolvePlayerRegisters(settings, c.refused, QLocale::c());
        EXPECT_EQ(choice.registers.region, c.region) << int(c.refused);
        EXPECT_EQ(choice.registers.regionMask(), 1u << (c.region - 1));
        EXPECT_EQ(choice.refusal, QString::fromLatin1(c.refusal)) << int(c.refused);
    }
}

// Run by CTest under LANG, LANGUAGE and LC_ALL of its own (tests/dvd/CMakeLists.txt): the
// locale as the system gives it, and the disc's branch for it through the real engine.
TEST(PlayerLocaleFromTheEnvironment, TheSystemLocaleGivesTheLanguageAndTheDiscFollows)
{
    const QByteArray expected = qgetenv("CORDALUNE_EXPECTED_LANGUAGE");
    const int expectedTitle = qEnvironmentVariableIntValue("CORDALUNE_EXPECTED_TITLE");
    if (expected.isEmpty())
        GTEST_SKIP() << "run by CTest with a locale of its own";
    EXPECT_EQ(engine::localeLanguageCode(QLocale::system()), QString::fromLatin1(expected));

    engine::LatestFrameSink sink;
    DvdEngineControl::Options options;
    options.observer = &sink;
    DvdEngineControl control(nullptr, options);
    control.setDVDDirectory(fixtures::fixtureDir("languages") + QLatin1Char('/'));
    control.Play();
    EXPECT_TRUE(eventually([&] {
        try {
            return control.CurrentTitle() == expectedTitle;
        } catch (const DvdError &) {
            return false;
        }
    }));
}

} // namespace
