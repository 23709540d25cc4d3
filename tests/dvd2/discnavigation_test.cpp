// Walks of a disc whose navigation is laid out like a commercial one's (the `navigation` folder):
// a first play of commands only and a menu without cells that loops on a register, jumps
// between title sets and their menus, a chapter menu looping over motion video, an audio menu's
// SetSTN, titles that leave for another set from a post or a cell command, a set without menus,
// a still held for ever at a title's end. Each row is one walk from first play, step by step, to
// where the disc leads; the popup is rebuilt from the control where a step says so.

#include "tests/support/controlfixture.h"
#include "player/navigationmenu.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace nav = fixtures::navigation;

enum class Place {
    TitleMenu,   // grey, two buttons
    RootMenu,    // title set 1's root menu: brown, three buttons
    ChapterMenu, // navy, looping
    AudioMenu,   // purple
    Title1Red,
    Title1Green,
    Title2Yellow,
    Title3Blue,
};

enum class Do {
    Expect,       // the place shows (within a few seconds)
    ExpectLong,   // the place shows, after what is left of a title has played
    Hold,         // the place shows and stays for `arg` ms
    Key,          // a key click (Qt key code in `arg`)
    Click,        // a click at the centre of button `arg` of the menu on screen
    Menu,         // ShowMenu(arg): it succeeds
    MenuRefused,  // ShowMenu(arg) fails at once, and the place stays
    PopupTitle,   // the popup's item "Title arg"
    PopupChapter, // the popup's item "Chapter<arg>" of the current title
    Pause,        // Space; the control says it is paused
    Popup,        // the popup rebuilt now: `arg` chapters listed for the current title
    MenuItem,     // the popup's disc-menu item for menu id `arg / 10` is enabled when arg % 10 is 1
    AudioIs,      // CurrentAudioStream is `arg`, and its tone is what is heard
    TitleIs,      // CurrentTitle is `arg`
};

struct Step {
    Do what;
    int arg = 0;
    Place place = Place::TitleMenu; // for Expect, ExpectLong and Hold
};

struct Walk {
    const char *name;
    std::vector<Step> steps;
    bool withoutFirstPlay = false; // on a copy whose VMG has no first-play PGC (VMGI_MAT +0x84 = 0)
};

Step expect(Place p) { return {Do::Expect, 0, p}; }
Step expectLong(Place p) { return {Do::ExpectLong, 0, p}; }
Step hold(Place p, int ms) { return {Do::Hold, ms, p}; }
Step key(int k) { return {Do::Key, k}; }
Step click(int button) { return {Do::Click, button}; }
Step menu(int id) { return {Do::Menu, id}; }
Step refused(int id) { return {Do::MenuRefused, id}; }
Step popupTitle(int t) { return {Do::PopupTitle, t}; }
Step popupChapter(int c) { return {Do::PopupChapter, c}; }
Step pause() { return {Do::Pause}; }
Step popup(int chapters) { return {Do::Popup, chapters}; }
Step menuItem(int id, bool enabled) { return {Do::MenuItem, id * 10 + (enabled ? 1 : 0)}; }
Step audioIs(int stream) { return {Do::AudioIs, stream}; }
Step titleIs(int t) { return {Do::TitleIs, t}; }

const Walk kWalks[] = {
    {"first play's counting loop ends in the title menu, whose root menu call has no set yet",
     {expect(Place::TitleMenu), hold(Place::TitleMenu, 1500), menuItem(2, true), menuItem(3, false), refused(3), popup(0)}},
    {"title menu to the first set's root menu and back",
     {expect(Place::TitleMenu), key(Qt::Key_Return), expect(Place::RootMenu), menuItem(3, true), menu(2), expect(Place::TitleMenu),
      menuItem(3, true), menu(3), expect(Place::RootMenu)}},
    {"root menu to the looping chapter menu, whose button plays chapter 2",
     {expect(Place::TitleMenu), click(1), expect(Place::RootMenu), click(2), expect(Place::ChapterMenu),
      hold(Place::ChapterMenu, 2500), key(Qt::Key_Right), key(Qt::Key_Return), expect(Place::Title1Green), titleIs(1),
      popup(2)}},
    {"the audio menu's SetSTN holds in the title it plays",
     {expect(Place::TitleMenu), click(1), expect(Place::RootMenu), key(Qt::Key_Left), key(Qt::Key_Return),
      expect(Place::AudioMenu), click(2), expect(Place::Title1Red), audioIs(1)}},
    {"a title's post command leaves for the other set's title",
     {expect(Place::TitleMenu), popupTitle(1), expect(Place::Title1Red), popupChapter(2), expect(Place::Title1Green),
      expectLong(Place::Title3Blue), titleIs(3), popup(1)}},
    {"a cell command leaves for the other set before the title's second chapter",
     {expect(Place::TitleMenu), popupTitle(2), expect(Place::Title2Yellow), popup(2), expectLong(Place::Title3Blue),
      titleIs(3)}},
    {"a pause in a title's last second, then on into the other set",
     {expect(Place::TitleMenu), popupTitle(1), expect(Place::Title1Red), popupChapter(2), expect(Place::Title1Green),
      hold(Place::Title1Green, 2200), pause(), hold(Place::Title1Green, 2000), key(Qt::Key_Space), expectLong(Place::Title3Blue)}},
    {"the set without menus refuses the root menu and calls the title menu",
     {expect(Place::TitleMenu), key(Qt::Key_Right), key(Qt::Key_Return), expect(Place::Title3Blue), menuItem(3, false),
      refused(3), refused(7), hold(Place::Title3Blue, 500), menuItem(2, true), menu(2), expect(Place::TitleMenu), key(Qt::Key_Return),
      expect(Place::RootMenu)}},
    {"the still held at a title's end gives way to Enter, and the disc calls its title menu",
     {expect(Place::TitleMenu), click(2), expect(Place::Title3Blue), hold(Place::Title3Blue, 4500), key(Qt::Key_Return),
      expect(Place::TitleMenu)}},
    {"the chapter and audio menus from within a title",
     {expect(Place::TitleMenu), popupTitle(1), expect(Place::Title1Red), menuItem(7, true), menuItem(5, true), menu(7),
      expect(Place::ChapterMenu), click(1), expect(Place::Title1Red), menu(5), expect(Place::AudioMenu), click(2),
      expect(Place::Title1Red), audioIs(1)}},
    {"the root menu from the second set's title goes nowhere, the first set's menus come back after its title",
     {expect(Place::TitleMenu), popupTitle(3), expect(Place::Title3Blue), refused(3), popupTitle(1), expect(Place::Title1Red),
      menu(3), expect(Place::RootMenu)}},
    // libdvdnav then plays the VMGM's first PGC (the title menu), still in the first-play domain.
    {"a disc without first play starts in its first VMGM menu, whose buttons work",
     {expect(Place::TitleMenu), hold(Place::TitleMenu, 500), key(Qt::Key_Return), expect(Place::RootMenu), menu(2),
      expect(Place::TitleMenu)},
     true},
    {"a disc without first play plays the title chosen from the popup",
     {expect(Place::TitleMenu), popup(0), popupTitle(1), expect(Place::Title1Red), popup(2)},
     true},
    {"a title that prohibits the menu calls refuses them, the title after it allows them again",
     {expect(Place::TitleMenu), popupTitle(2), expect(Place::Title2Yellow), menuItem(2, false), menuItem(3, false), refused(2),
      refused(3), menuItem(7, true), expectLong(Place::Title3Blue), menuItem(2, true), menu(2), expect(Place::TitleMenu)}},
};

class DiscNavigation : public ControlHarness, public ::testing::WithParamInterface<Walk> {
protected:
    struct Look {
        fixtures::Rgb background;
        std::span<const fixtures::Rect> buttons;
    };

    static Look menuLook(Place p)
    {
        switch (p) {
        case Place::TitleMenu: return {fixtures::kMenuGrey, nav::twoButtons};
        case Place::RootMenu: return {nav::kRootBrown, nav::rootButtons};
        case Place::ChapterMenu: return {nav::kChapterNavy, nav::twoButtons};
        case Place::AudioMenu: return {nav::kAudioPurple, nav::twoButtons};
        default: return {};
        }
    }

    static bool isMenu(Place p) { return p <= Place::AudioMenu; }

    static int titleOf(Place p)
    {
        switch (p) {
        case Place::Title1Red:
        case Place::Title1Green: return 1;
        case Place::Title2Yellow: return 2;
        case Place::Title3Blue: return 3;
        default: return 0;
        }
    }

    static fixtures::Rgb colourOf(Place p)
    {
        switch (p) {
        case Place::Title1Red: return fixtures::kRed;
        case Place::Title1Green: return fixtures::kGreen;
        case Place::Title2Yellow: return fixtures::kYellow;
        case Place::Title3Blue: return fixtures::kBlue;
        default: return menuLook(p).background;
        }
    }

    // The menu shows with its buttons drawn (one of them selected), or the title plays its colour.
    bool at(Place p)
    {
        if (isMenu(p)) {
            const Look look = menuLook(p);
            if (!shows(kMenuBackground, look.background))
                return false;
            int drawn = 0, selected = 0;
            for (const fixtures::Rect &r : look.buttons) {
                drawn += shows(centre(r), kNormal) || shows(centre(r), kSelected);
                selected += shows(centre(r), kSelected);
            }
            return drawn == int(look.buttons.size()) && selected == 1;
        }
        return playing(titleOf(p)) && shows(kPictureCentre, colourOf(p));
    }

    // What shows, for a failure's message.
    std::string describeScreen()
    {
        const auto colour = [&](QPoint at) {
            const QRgb c = shownAt(at);
            return "(" + std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," + std::to_string(qBlue(c)) + ")";
        };
        std::string text = "background " + colour(kMenuBackground) + " centre " + colour(kPictureCentre) + " title ";
        try {
            text += std::to_string(control->CurrentTitle()) + " chapter " + std::to_string(control->CurrentChapter());
        } catch (const DvdError &e) {
            text += std::string("fails: ") + e.what();
        }
        return text + " error line: " + control->errorLine().toStdString();
    }

    // The menu last seen, for Click.
    Place m_lastMenu = Place::TitleMenu;
    Place m_lastPlace = Place::TitleMenu;

    QTemporaryDir m_copy;
    QWidget m_owner;
    std::unique_ptr<NavigationMenu> m_popup;

    void SetUp() override
    {
        ControlHarness::SetUp();
        m_popup = std::make_unique<NavigationMenu>(&m_owner, *control); // follows OnShowMenu from the start
    }
    void TearDown() override
    {
        m_popup.reset();
        ControlHarness::TearDown();
    }

    QAction *discMenuItem(int id) const
    {
        switch (id) {
        case 2: return m_popup->TitleMenu;
        case 3: return m_popup->RootMenu;
        case 4: return m_popup->Subpicture;
        case 5: return m_popup->Audio;
        case 6: return m_popup->AngleMenu;
        default: return m_popup->ChapterMenu;
        }
    }

    int toneNow()
    {
        static constexpr int tones[] = {440, 550, 880};
        return mediacheck::dominantTone(listen(300), tones);
    }

    // From first play, every step in turn; the first that cannot go on ends the walk.
    void walk(const Walk &walk)
    {
        if (walk.withoutFirstPlay) {
            ASSERT_TRUE(m_copy.isValid());
            const QString dir = fixtures::copyFixture("navigation", m_copy.path());
            ASSERT_FALSE(dir.isEmpty());
            for (const char *name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP"}) {
                QFile ifo(QDir(dir).filePath(QLatin1String(name)));
                ASSERT_TRUE(ifo.open(QIODevice::ReadWrite));
                ASSERT_TRUE(ifo.seek(0x84));
                ASSERT_EQ(ifo.write(QByteArray(4, '\0')), 4);
            }
            control->setDVDDirectory(dir + QLatin1Char('/'));
            control->Play();
            control->PostStartCall();
            ASSERT_TRUE(opened());
        } else {
            play("navigation");
        }
        for (std::size_t i = 0; i < walk.steps.size(); ++i) {
            run(walk.steps[i], int(i));
            if (HasFatalFailure())
                return;
        }
        EXPECT_TRUE(control->errorLine().isEmpty()) << control->errorLine().toStdString();
    }

    void run(const Step &step, int index)
    {
        SCOPED_TRACE("step " + std::to_string(index + 1));
        switch (step.what) {
        case Do::Expect:
        case Do::ExpectLong:
            ASSERT_TRUE(eventually([&] { return at(step.place); }, step.what == Do::Expect ? 6s : 15s))
                << "place " << int(step.place) << " does not show; " << describeScreen();
            m_lastPlace = step.place;
            if (isMenu(step.place))
                m_lastMenu = step.place;
            break;
        case Do::Hold: {
            ASSERT_TRUE(eventually([&] { return at(step.place); }, 6s)) << "place " << int(step.place) << " does not show; " << describeScreen();
            QElapsedTimer timer;
            timer.start();
            int away = 0;
            while (timer.elapsed() < step.arg) {
                away += !at(step.place);
                QTest::qWait(50);
            }
            EXPECT_EQ(away, 0) << "place " << int(step.place) << " left while held; " << describeScreen();
            break;
        }
        case Do::Key: QTest::keyClick(control.get(), Qt::Key(step.arg)); break;
        case Do::Click: clickAt(centre(menuLook(m_lastMenu).buttons[std::size_t(step.arg - 1)])); break;
        case Do::Menu: ASSERT_NO_THROW(control->ShowMenu(step.arg)); break;
        case Do::MenuRefused: {
            EXPECT_THROW(control->ShowMenu(step.arg), DvdError) << "menu " << step.arg;
            EXPECT_TRUE(at(m_lastPlace)) << "the place stays after the refusal";
            break;
        }
        case Do::PopupTitle:
        case Do::PopupChapter: {
            m_popup->PopupMenu1Popup();
            QMenu *list = step.what == Do::PopupTitle ? m_popup->Title : m_popup->Chapter;
            ASSERT_GE(list->actions().size(), step.arg);
            m_popup->SelectMenu1Click(list->actions()[step.arg - 1]);
            break;
        }
        case Do::Pause:
            QTest::keyClick(control.get(), Qt::Key_Space);
            EXPECT_EQ(control->PreSelectValue(), 1);
            break;
        case Do::Popup: {
            m_popup->PopupMenu1Popup();
            EXPECT_EQ(m_popup->Title->actions().size(), qsizetype(nav::titles.size()));
            EXPECT_EQ(m_popup->Chapter->actions().size(), qsizetype(step.arg)) << "chapters listed";
            const int t = titleOf(m_lastPlace);
            if (t > 0) {
                EXPECT_TRUE(m_popup->Title->actions()[t - 1]->isChecked());
                const auto &audio = nav::titles[std::size_t(t - 1)].audio;
                EXPECT_EQ(m_popup->AudioLang->actions().size(), qsizetype(audio.size())) << "audio streams listed";
            }
            break;
        }
        case Do::MenuItem: {
            const int id = step.arg / 10;
            const bool enabled = step.arg % 10 == 1;
            EXPECT_TRUE(eventually([&] { return m_popup->isDiscMenuEnabled(discMenuItem(id)) == enabled; }, 3s))
                << "menu " << id << " should be " << (enabled ? "enabled" : "disabled");
            break;
        }
        case Do::AudioIs: {
            EXPECT_TRUE(eventually([&] { return control->CurrentAudioStream() == step.arg; }, 3s)) << control->CurrentAudioStream();
            const int want = nav::set1Audio[std::size_t(step.arg)].toneHz;
            int heard = 0;
            for (int i = 0; i < 4 && heard != want; ++i)
                heard = toneNow();
            EXPECT_EQ(heard, want);
            break;
        }
        case Do::TitleIs: EXPECT_EQ(control->CurrentTitle(), step.arg); break;
        }
    }
};

TEST_P(DiscNavigation, WalksToWhereTheDiscLeads)
{
    walk(GetParam());
}

std::string walkName(const ::testing::TestParamInfo<Walk> &info)
{
    std::string name;
    bool wordStart = true;
    for (const char *c = info.param.name; *c; ++c) {
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (ch == '\'')
            continue;
        if (!std::isalnum(ch)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? char(std::toupper(ch)) : char(ch);
        wordStart = false;
    }
    return name;
}

void PrintTo(const Walk &walk, std::ostream *out) { *out << walk.name; }

INSTANTIATE_TEST_SUITE_P(Walks, DiscNavigation, ::testing::ValuesIn(kWalks), walkName);

// The same walks with the reader on a thread of this process instead of its own process.
class DiscNavigationInProcess : public DiscNavigation {
protected:
    void adjust(DvdEngineControl::Options &options) override { options.readerProgram.clear(); }
};

TEST_P(DiscNavigationInProcess, WalksToWhereTheDiscLeads)
{
    walk(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Walks, DiscNavigationInProcess, ::testing::ValuesIn(kWalks), walkName);

} // namespace
