// The navigation popup: its rebuild from the control, every click on it, and disc-menu availability.

#include "player/navigationmenu.h"
#include "player/player.h"
#include "tests/support/menutext.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/scriptedcontrol.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// In this notation "!" marks a disabled item, "~" a hidden one and "*" a checked one, with a
// header's children in brackets. The runs of spaces belong to the item texts and have to match
// exactly. A rebuild leaves this branch as it was.
const QString FixedBranch = QStringLiteral(
    "Select Menu[!Title           Menu; !Root          Menu; ~!Subpicture Menu; ~!Audio         Menu; "
    "~!Angle         Menu; ~!Chapter     Menu]");

// A disc with 3 titles (title 2 playing, 4 chapters, chapter 3), two audio and two subpicture
// streams, 3 angles.
void aDisc(ScriptedControl &c)
{
    c.titleCount = 3;
    c.currentTitle = 2;
    // The map goes from title number to chapter count, so the current title 2 gives the four
    // chapters the cases expect.
    c.chapterCounts = {{1, 2}, {2, 4}, {3, 1}};
    c.currentChapter = 3;
    c.audioCount = 2;
    // Streams are numbered from 0, unlike titles, chapters and angles, which start at 1. Current
    // audio 1 therefore means the second stream, French.
    c.audioEnabled = {0, 1};
    c.audioLanguages = {{0, QStringLiteral("English (AC-3 5.1)")}, {1, QStringLiteral("French (MPEG 2.0)")}};
    c.currentAudio = 1;
    c.subpictureCount = 2;
    c.subpictureEnabled = {0, 1};
    c.subpictureLanguages = {{0, QStringLiteral("English")}, {1, QStringLiteral("German")}};
    c.currentSubpicture = 0;
    c.subpictureOn = DvdTrue;
    c.angleCount = 3;
    c.currentAngle = 2;
}

// The members depend on their order: the control is created as a child of `owner`, and the menu
// takes a reference to it. Destruction runs backwards, so the menu goes first and `owner` then
// deletes the control.
struct Fixture {
    QWidget owner;
    ScriptedControl *control = new ScriptedControl(&owner);
    NavigationMenu menu{&owner, *control};

    // Text of the five rebuilt headers (positions 1-5).
    QString lower() const
    {
        QStringList parts;
        const QList<QAction *> all = menu.PopupMenu1->actions();
        // Position 0 is the fixed branch, which is compared on its own.
        for (int i = 1; i < all.size(); ++i)
            parts << actionText(all[i]);
        return parts.join(QStringLiteral(" | "));
    }
    QAction *item(QMenu *header, int position) const { return header->actions().at(position); }
};

// `setUp` scripts the control before the popup is rebuilt; `expected` is what lower() must then
// return, marks included.
struct RebuildCase {
    const char *name;
    std::function<void(ScriptedControl &)> setUp;
    const char *expected;
};

} // namespace

TEST(NavigationMenuRebuild, MenuFollowsTheControlState)
{
    // Most rows start from aDisc and change one thing, so the difference from the "a disc" row
    // shows its effect. Even when every call fails, the five headers are there, empty and enabled.
    // A zero subpicture count still leaves the display item, disabled but with its check mark.
    const RebuildCase cases[] = {
        {"no disc: every call fails", [](ScriptedControl &c) { c.failAll = true; },
         "Title[] | Chapter[] | Audio[] | Subtitle[] | Angles[]"},
        {"a disc", aDisc,
         "Title[Title 1; Title 2*; Title 3] | Chapter[Chapter1; Chapter2; Chapter3*; Chapter4] | "
         "Audio[English (AC-3 5.1); French (MPEG 2.0)*] | Subtitle[Display Subtitles*; English*; German] | "
         "Angles[Angle 1; Angle 2*; Angle 3]"},
        {"current chapter 0 checks none",
         [](ScriptedControl &c) { aDisc(c); c.currentChapter = 0; },
         "Title[Title 1; Title 2*; Title 3] | Chapter[Chapter1; Chapter2; Chapter3; Chapter4] | "
         "Audio[English (AC-3 5.1); French (MPEG 2.0)*] | Subtitle[Display Subtitles*; English*; German] | "
         "Angles[Angle 1; Angle 2*; Angle 3]"},
        {"audio stream 0 disabled",
         [](ScriptedControl &c) {
             aDisc(c);
             // A count of 3 covers streams 0 to 2, of which only 1 and 2 are enabled. The menu
             // then has two entries, and the mark has to be matched by stream number: current
             // stream 2 is the second entry, at position 1.
             c.audioCount = 3;
             c.audioEnabled = {1, 2};
             c.audioLanguages = {{1, QStringLiteral("French")}, {2, QStringLiteral("Japanese")}};
             c.currentAudio = 2;
         },
         "Title[Title 1; Title 2*; Title 3] | Chapter[Chapter1; Chapter2; Chapter3*; Chapter4] | "
         "Audio[French; Japanese*] | Subtitle[Display Subtitles*; English*; German] | "
         "Angles[Angle 1; Angle 2*; Angle 3]"},
        {"subpicture count 0",
         [](ScriptedControl &c) { aDisc(c); c.subpictureCount = 0; c.subpictureEnabled = {}; },
         "Title[Title 1; Title 2*; Title 3] | Chapter[Chapter1; Chapter2; Chapter3*; Chapter4] | "
         "Audio[English (AC-3 5.1); French (MPEG 2.0)*] | Subtitle[!Display Subtitles*] | "
         "Angles[Angle 1; Angle 2*; Angle 3]"},
        {"chapter search prohibited",
         [](ScriptedControl &c) { aDisc(c); c.prohibitedOperations = {5}; },
         "Title[Title 1; Title 2*; Title 3] | !Chapter[Chapter1; Chapter2; Chapter3*; Chapter4] | "
         "Audio[English (AC-3 5.1); French (MPEG 2.0)*] | Subtitle[Display Subtitles*; English*; German] | "
         "Angles[Angle 1; Angle 2*; Angle 3]"},
        {"every operation prohibited",
         [](ScriptedControl &c) { aDisc(c); c.prohibitedOperations = {2, 5, 20, 21, 22}; },
         "!Title[Title 1; Title 2*; Title 3] | !Chapter[Chapter1; Chapter2; Chapter3*; Chapter4] | "
         "!Audio[English (AC-3 5.1); French (MPEG 2.0)*] | !Subtitle[Display Subtitles*; English*; German] | "
         "!Angles[Angle 1; Angle 2*; Angle 3]"},
        {"failures inside blocks keep what was built",
         [](ScriptedControl &c) {
             aDisc(c);
             // Each failure hits a different block. Stream 1 fails after English was added, so
             // that entry stays and the list ends there, for audio and subtitles alike. The
             // unreadable current angle costs only the check mark; all three angles are still
             // listed.
             c.failing = {QStringLiteral("AudioStreamEnabled(1)"), QStringLiteral("SubpictureLanguage(1)"),
                          QStringLiteral("CurrentAngle")};
         },
         "Title[Title 1; Title 2*; Title 3] | Chapter[Chapter1; Chapter2; Chapter3*; Chapter4] | "
         "Audio[English (AC-3 5.1)] | Subtitle[Display Subtitles*; English*] | Angles[Angle 1; Angle 2; Angle 3]"},
        {"a failing availability check leaves the later headers enabled",
         [](ScriptedControl &c) {
             aDisc(c);
             c.prohibitedOperations = {2, 5, 20, 21, 22};
             // The checks for 2 and 5 have already disabled Title and Chapter when the one for 20
             // fails. The remaining headers stay enabled although their operations are prohibited
             // as well.
             c.failing = {QStringLiteral("OperationAllowed(20)")};
         },
         "!Title[Title 1; Title 2*; Title 3] | !Chapter[Chapter1; Chapter2; Chapter3*; Chapter4] | "
         "Audio[English (AC-3 5.1); French (MPEG 2.0)*] | Subtitle[Display Subtitles*; English*; German] | "
         "Angles[Angle 1; Angle 2*; Angle 3]"},
        {"a disc menu: no title, so no chapters to list",
         [](ScriptedControl &c) {
             aDisc(c);
             c.currentTitle = 0;
             c.currentChapter = 0;
             // Title 0 matches no entry, so no title is checked, and asking for its chapters
             // fails. The empty Chapter header is disabled although no operation is prohibited
             // here; the next row gets the same result from a count of zero.
             c.failing = {QStringLiteral("ChapterCount(0)")};
         },
         "Title[Title 1; Title 2; Title 3] | !Chapter[] | "
         "Audio[English (AC-3 5.1); French (MPEG 2.0)*] | Subtitle[Display Subtitles*; English*; German] | "
         "Angles[Angle 1; Angle 2*; Angle 3]"},
        {"a title the disc gives no chapters",
         [](ScriptedControl &c) { aDisc(c); c.chapterCounts = {{1, 2}, {2, 0}, {3, 1}}; },
         "Title[Title 1; Title 2*; Title 3] | !Chapter[] | "
         "Audio[English (AC-3 5.1); French (MPEG 2.0)*] | Subtitle[Display Subtitles*; English*; German] | "
         "Angles[Angle 1; Angle 2*; Angle 3]"},
        {"subpicture display state unreadable",
         [](ScriptedControl &c) { aDisc(c); c.failing = {QStringLiteral("SubpictureOn")}; },
         "Title[Title 1; Title 2*; Title 3] | Chapter[Chapter1; Chapter2; Chapter3*; Chapter4] | "
         "Audio[English (AC-3 5.1); French (MPEG 2.0)*] | Subtitle[] | Angles[Angle 1; Angle 2*; Angle 3]"},
    };
    for (const RebuildCase &rebuild : cases) {
        // A new fixture for each case keeps scripted failures and earlier rebuilds out of the next
        // one.
        Fixture f;
        rebuild.setUp(*f.control);
        // The handler is called directly, so the rebuild is tested without showing a popup.
        f.menu.PopupMenu1Popup();
        EXPECT_EQ(f.lower(), QString::fromUtf8(rebuild.expected)) << rebuild.name;
        EXPECT_EQ(actionText(f.menu.PopupMenu1->actions().at(0)), FixedBranch) << rebuild.name;
        // Six is the fixed branch plus five headers; an old header left behind by the rebuild
        // would raise it.
        EXPECT_EQ(f.menu.PopupMenu1->actions().size(), 6) << rebuild.name;
    }
}

TEST(NavigationMenuRebuild, AsksOneStreamMoreThanTheCountAndInTheBlockOrder)
{
    Fixture f;
    aDisc(*f.control);
    // With a count of 3 the menu asks about streams 0, 1, 2 and 3, which makes the four calls
    // expected below. By the same rule a subpicture count of 0 still asks once, about stream 0.
    f.control->audioCount = 3;
    f.control->audioEnabled = {1, 2};
    f.control->subpictureCount = 0;
    f.control->subpictureEnabled = {};
    f.menu.PopupMenu1Popup();
    const QStringList calls = f.control->calls;
    auto countOf = [&](const QString &prefix) {
        // The prefixes include the opening bracket, so calls are counted whatever their argument.
        return std::count_if(calls.begin(), calls.end(), [&](const QString &c) { return c.startsWith(prefix); });
    };
    EXPECT_EQ(countOf(QStringLiteral("AudioStreamEnabled(")), 4);
    EXPECT_TRUE(calls.contains(QStringLiteral("AudioStreamEnabled(3)")));
    EXPECT_TRUE(calls.contains(QStringLiteral("SubpictureStreamEnabled(0)")));
    EXPECT_EQ(countOf(QStringLiteral("SubpictureStreamEnabled(")), 1);
    // The language is asked with the format flag set.
    EXPECT_TRUE(calls.contains(QStringLiteral("AudioLanguage(1, -1)")));
    // CurrentTitle is read again for every title item.
    EXPECT_EQ(calls.mid(0, 7), (QStringList{"TitleCount", "CurrentTitle", "CurrentTitle", "CurrentTitle",
                                            "CurrentTitle", "ChapterCount(2)", "CurrentChapter"}));
    // Availability is asked only after all the blocks are built, which is why a failure there can
    // affect a header's enabled state but not its entries.
    EXPECT_EQ(calls.mid(calls.size() - 5),
              (QStringList{"OperationAllowed(2)", "OperationAllowed(5)", "OperationAllowed(20)",
                           "OperationAllowed(21)", "OperationAllowed(22)"}));
}

TEST(NavigationMenuRebuild, LongListsAreBuiltWhole)
{
    Fixture f;
    f.control->titleCount = 99;
    f.control->currentTitle = 99;
    f.control->chapterCounts = {{99, 999}};
    f.control->currentChapter = 999;
    f.menu.PopupMenu1Popup();
    // The last entry is both the current one and the end of the list, so its text and mark show
    // that the loop reached the full count and numbered to the end.
    ASSERT_EQ(f.menu.Title->actions().size(), 99);
    EXPECT_EQ(actionText(f.menu.Title->actions().last()), QStringLiteral("Title 99*"));
    ASSERT_EQ(f.menu.Chapter->actions().size(), 999);
    EXPECT_EQ(actionText(f.menu.Chapter->actions().last()), QStringLiteral("Chapter999*"));
}

TEST(NavigationMenuRebuild, HeadersAreReplacedAndOnlyItemsGetTheClickHandler)
{
    Fixture f;
    aDisc(*f.control);
    // Kept only to be compared: the rebuild replaces the header, so the old pointer must not be
    // dereferenced afterwards.
    QMenu *firstTitle = f.menu.Title;
    f.menu.PopupMenu1Popup();
    EXPECT_NE(f.menu.Title, firstTitle);
    // The menu's own pointers have to follow the replacement, or later code would work on headers
    // that are no longer in the popup.
    EXPECT_EQ(f.menu.PopupMenu1->actions().at(1), f.menu.Title->menuAction());
    EXPECT_EQ(f.menu.PopupMenu1->actions().at(5), f.menu.Angles->menuAction());

    // Opening a rebuilt header calls nothing; opening the fixed branch runs the pre-select step.
    f.control->preSelectValue = 1;
    f.control->calls.clear();
    // The signal is emitted by hand in place of a real opening. The pre-select value is positive
    // here, so if this header ran the pre-select step, both of its calls would show up in the log.
    emit f.menu.Title->aboutToShow();
    EXPECT_TRUE(f.control->calls.isEmpty());
    emit f.menu.SelectMenu1->aboutToShow();
    EXPECT_EQ(f.control->calls, (QStringList{"PreSelectValue", "PreSelectCall"}));
}

namespace {

// The item is given as a function because the rebuild replaces the headers; a pointer taken when
// the table is set up would refer to an old entry. The expected calls are compared as a whole
// list, so an extra call or another order fails too.
struct ClickCase {
    const char *name;
    std::function<void(ScriptedControl &)> setUp;
    std::function<QAction *(NavigationMenu &)> item;
    QStringList expectedCalls;
};

// Counts entries from 0. Disabled streams have no entry, so a position is not a stream number.
QAction *child(QMenu *header, int position)
{
    return header->actions().at(position);
}

} // namespace

TEST(NavigationMenuClicks, EachItemTurnsIntoItsControlCalls)
{
    // Both stream lists have a gap, so position and stream number differ. Audio entry 1 is stream
    // 2, because stream 0 is left out. Subtitle entry 0 is the display item, entry 1 is stream 0
    // and entry 2 is stream 2.
    auto gapDisc = [](ScriptedControl &c) {
        aDisc(c);
        c.audioCount = 3;
        c.audioEnabled = {1, 2};
        c.subpictureCount = 3;
        c.subpictureEnabled = {0, 2};
    };
    // Every click reads PreSelectValue first, and only a positive value adds PreSelectCall; a
    // failure in either does not stop the click's own call. Title entry 2 plays title 3, as
    // numbering starts at 1. A chapter click asks for the current title when it is clicked, and
    // the display item reads the state and writes the opposite, 0 or -1. The root menu is shown
    // even if its extra call before it fails.
    const ClickCase cases[] = {
        {"title 3", aDisc, [](NavigationMenu &m) { return child(m.Title, 2); }, {"PreSelectValue", "PlayTitle(3)"}},
        {"chapter 5 of the current title",
         [](ScriptedControl &c) { aDisc(c); c.chapterCounts[2] = 6; },
         [](NavigationMenu &m) { return child(m.Chapter, 4); },
         {"PreSelectValue", "CurrentTitle", "PlayChapterInTitle(2, 5)"}},
        {"second audio item after a disabled stream selects its own stream", gapDisc,
         [](NavigationMenu &m) { return child(m.AudioLang, 1); }, {"PreSelectValue", "setCurrentAudioStream(2)"}},
        {"subpicture item after a disabled stream selects its own stream", gapDisc,
         [](NavigationMenu &m) { return child(m.Subtitles, 2); },
         {"PreSelectValue", "setCurrentSubpictureStream(2)"}},
        {"first subpicture item", aDisc, [](NavigationMenu &m) { return child(m.Subtitles, 1); },
         {"PreSelectValue", "setCurrentSubpictureStream(0)"}},
        {"display subtitles while on", aDisc, [](NavigationMenu &m) { return child(m.Subtitles, 0); },
         {"PreSelectValue", "SubpictureOn", "setSubpictureOn(0)"}},
        {"display subtitles while off", [](ScriptedControl &c) { aDisc(c); c.subpictureOn = DvdFalse; },
         [](NavigationMenu &m) { return child(m.Subtitles, 0); },
         {"PreSelectValue", "SubpictureOn", "setSubpictureOn(-1)"}},
        {"angle 2", aDisc, [](NavigationMenu &m) { return child(m.Angles, 1); }, {"PreSelectValue", "setCurrentAngle(2)"}},
        {"title menu", aDisc, [](NavigationMenu &m) { return m.TitleMenu; }, {"PreSelectValue", "ShowMenu(2)"}},
        {"root menu", aDisc, [](NavigationMenu &m) { return m.RootMenu; },
         {"PreSelectValue", "PreRootMenuCall(1)", "ShowMenu(3)"}},
        {"root menu with a failing pre-call",
         [](ScriptedControl &c) { aDisc(c); c.failing = {QStringLiteral("PreRootMenuCall")}; },
         [](NavigationMenu &m) { return m.RootMenu; }, {"PreSelectValue", "PreRootMenuCall(1)", "ShowMenu(3)"}},
        {"subpicture menu", aDisc, [](NavigationMenu &m) { return m.Subpicture; }, {"PreSelectValue", "ShowMenu(4)"}},
        {"audio menu", aDisc, [](NavigationMenu &m) { return m.Audio; }, {"PreSelectValue", "ShowMenu(5)"}},
        {"angle menu", aDisc, [](NavigationMenu &m) { return m.AngleMenu; }, {"PreSelectValue", "ShowMenu(6)"}},
        {"chapter menu", aDisc, [](NavigationMenu &m) { return m.ChapterMenu; }, {"PreSelectValue", "ShowMenu(7)"}},
        {"positive pre-select value runs the pre-select call first",
         [](ScriptedControl &c) { aDisc(c); c.preSelectValue = 3; },
         [](NavigationMenu &m) { return child(m.Title, 0); }, {"PreSelectValue", "PreSelectCall", "PlayTitle(1)"}},
        {"negative pre-select value does not",
         [](ScriptedControl &c) { aDisc(c); c.preSelectValue = -1; },
         [](NavigationMenu &m) { return child(m.Title, 0); }, {"PreSelectValue", "PlayTitle(1)"}},
        {"a failing pre-select value does not stop the item's own step",
         [](ScriptedControl &c) { aDisc(c); c.failing = {QStringLiteral("PreSelectValue")}; },
         [](NavigationMenu &m) { return child(m.Angles, 2); }, {"PreSelectValue", "setCurrentAngle(3)"}},
        {"a failing pre-select call neither",
         [](ScriptedControl &c) { aDisc(c); c.preSelectValue = 1; c.failing = {QStringLiteral("PreSelectCall")}; },
         [](NavigationMenu &m) { return child(m.Title, 1); }, {"PreSelectValue", "PreSelectCall", "PlayTitle(2)"}},
    };
    for (const ClickCase &click : cases) {
        Fixture f;
        click.setUp(*f.control);
        f.menu.PopupMenu1Popup();
        // Looked up only after the rebuild, when the entries that will receive the click exist.
        QAction *item = click.item(f.menu);
        item->setEnabled(true);  // the disc-menu items start disabled; a click on them is what we test
        // A checkable QAction flips its own mark when triggered, so the mark is remembered to show
        // that the menu keeps it as the last rebuild set it.
        const bool checkedBefore = item->isChecked();
        // Drops the calls made by the rebuild, so that only those of the click are compared.
        f.control->calls.clear();
        item->trigger();
        EXPECT_EQ(f.control->calls, click.expectedCalls) << click.name;
        EXPECT_EQ(item->isChecked(), checkedBefore) << click.name << ": a click changes no check mark";
    }
}

TEST(NavigationMenuClicks, DisplaySubtitlesTwiceFlipsTwiceAndTheMarkFollowsAtTheNextOpening)
{
    Fixture f;
    aDisc(*f.control);
    f.control->subpictureOn = DvdFalse;
    f.menu.PopupMenu1Popup();
    child(f.menu.Subtitles, 0)->trigger();
    EXPECT_EQ(f.control->subpictureOn, DvdTrue);
    // The control is already on, but the mark still shows the state read at the last rebuild. The
    // second click must nevertheless switch off, so it has to go by the control and not by the
    // mark.
    EXPECT_FALSE(child(f.menu.Subtitles, 0)->isChecked());
    child(f.menu.Subtitles, 0)->trigger();
    EXPECT_EQ(f.control->subpictureOn, DvdFalse);
    // Two clicks have brought the state back to off, the value the mark already shows. Setting it
    // on directly makes the next rebuild change something visible.
    f.control->subpictureOn = DvdTrue;
    f.menu.PopupMenu1Popup();
    EXPECT_TRUE(child(f.menu.Subtitles, 0)->isChecked());
}

TEST(NavigationMenuAvailability, OnShowMenuDrivesTheDiscMenuItemsEnabledStateOnly)
{
    Fixture f;
    // The order matters: the item at index i belongs to menu id i + 2, from 2 for the title menu
    // to 7 for the chapter menu. The loop below relies on this.
    QAction *items[] = {f.menu.TitleMenu, f.menu.RootMenu, f.menu.Subpicture,
                        f.menu.Audio, f.menu.AngleMenu, f.menu.ChapterMenu};
    auto state = [&] {
        QStringList out;
        for (QAction *item : items)
            out << QStringLiteral("%1%2").arg(f.menu.isDiscMenuEnabled(item) ? "on" : "off", item->isVisible() ? "" : "~");
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(state(), QStringLiteral("off off off~ off~ off~ off~"));
    // Ids 1, 8 and 0 lie just outside 2 to 7 or at zero, and must leave all six items as they
    // were.
    emit f.control->OnShowMenu(1, DvdTrue);
    emit f.control->OnShowMenu(8, DvdTrue);
    emit f.control->OnShowMenu(0, DvdTrue);
    EXPECT_EQ(state(), QStringLiteral("off off off~ off~ off~ off~"));

    // The items are enabled one after another and stay so: after id 4, ids 2, 3 and 4 are on while
    // 5, 6 and 7 are still off. An id that reached the wrong item would fail in its own round.
    for (int id = 2; id <= 7; ++id) {
        emit f.control->OnShowMenu(id, DvdTrue);
        for (int other = 2; other <= 7; ++other)
            EXPECT_EQ(f.menu.isDiscMenuEnabled(items[other - 2]), other <= id) << "after enabling id " << id;
    }
    emit f.control->OnShowMenu(3, DvdFalse);
    emit f.control->OnShowMenu(5, DvdFalse);
    // Item 4 is already on, so a handler that accepted only DvdTrue would switch it off here. The
    // hidden marks are the same as at the start, since the signal does not touch visibility.
    emit f.control->OnShowMenu(4, 1);  // any non-zero value is true
    EXPECT_EQ(state(), QStringLiteral("on off on~ off~ on~ on~"));
    // What the user sees: the visible items' enabled state.
    EXPECT_EQ(menuText(f.menu.SelectMenu1).section(QStringLiteral("; ~"), 0, 0),
              QStringLiteral("Title           Menu; !Root          Menu"));
}

namespace {

// The form is declared last and so destroyed first, while the dialog recorder and the temporary
// directory still exist. The settings file lies in that directory, which keeps the user's own
// settings out of the test.
struct Window {
    QTemporaryDir dir;
    RecordingDialogs dialogs;
    ScriptedControl *control = nullptr;
    std::unique_ptr<TForm1> form;
    Window()
    {
        // The form calls this factory for its control, and the pointer is kept on the way through;
        // it is therefore set before aDisc uses it.
        form = std::make_unique<TForm1>(
            [this](QWidget *parent) { return control = new ScriptedControl(parent); },
            dir.filePath(QStringLiteral("Cordalune.ini")), dir.path() + QLatin1Char('/'));
        aDisc(*control);
        form->show();
        // The tests compare screen positions, so the window must be on screen before a point is
        // mapped.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    QMenu *popup() { return form->PopupMenu1; }
};

} // namespace

TEST(NavigationMenuPopup, RightClickOnTheVideoAndShowMenuOpenItRebuiltEachTime)
{
    Window w;
    const QPoint click = w.control->rect().center();
    // The event carries both the local and the global point, and the popup is expected at the
    // global one.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, click, w.control->mapToGlobal(click));
    QApplication::sendEvent(w.control, &rightClick);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.popup()->isVisible(); }, 2000));
    EXPECT_EQ(actionText(w.popup()->actions().at(1)), QStringLiteral("Title[Title 1; Title 2*; Title 3]"));
    const QPoint anchor = w.control->mapToGlobal(click);
    // The popup hangs from the click with its top edge at that height and is centred on it
    // sideways. One pixel of tolerance covers the rounding of the centre.
    EXPECT_EQ(w.popup()->geometry().top(), anchor.y());
    EXPECT_LE(std::abs(w.popup()->geometry().center().x() - anchor.x()), 1);
    // Without hiding it, the next wait for visibility would succeed at once on the popup that is
    // already open.
    w.popup()->hide();

    // Changed between the two openings, so the star moving from title 2 to title 3 proves that the
    // second one was rebuilt.
    w.control->currentTitle = 3;
    QCursor::setPos(300, 400);
    // Read back because not every platform lets a program move the cursor; the expected place
    // follows from where it really is.
    const QPoint cursor = QCursor::pos();
    w.form->SBtnShowMenyu->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.popup()->isVisible(); }, 2000));
    EXPECT_EQ(actionText(w.popup()->actions().at(1)), QStringLiteral("Title[Title 1; Title 2; Title 3*]"));
    // The button opens the popup relative to the cursor: at (300, 400) its top is at 390 and its
    // centre near 350.
    EXPECT_EQ(w.popup()->geometry().top(), cursor.y() - 10);
    EXPECT_LE(std::abs(w.popup()->geometry().center().x() - (cursor.x() + 50)), 1);
    w.popup()->hide();
}
