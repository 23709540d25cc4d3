// What each key of the video area asks of the engine, in each state the viewer can be in: a
// title, a disc menu that shows buttons (the basic fixture's title menu, its PCI as the disc
// delivers it), a paused title, and a title whose disc prohibits the operation.

#include "dvd/disc/useroperations.h"
#include "basicmenustate.h"
#include "dvd/interactive/keycommands.h"

#include <gtest/gtest.h>

namespace {

using interactive::AreaAction;
using Kind = AreaAction::Kind;
using engine::Ticks90k;
using dvd::UserOperation;

// Whole seconds become 90 kHz ticks, so 100_s is 9000000. The operator takes an integer literal,
// which is why times off the whole second are written out further down, such as Ticks90k(45000)
// for half a second.
constexpr Ticks90k operator""_s(unsigned long long s) { return Ticks90k(std::int64_t(s) * 90000); }

// Title 2 of a disc, chapter 2 of 3, 100 s into its 600 s.
interactive::KeyContext inTitle()
{
    // The tests start from this context and change a field or two, so the expected values follow
    // from these numbers: 10 s on is 110_s, a minute back is 40_s, and the neighbouring chapters
    // are 1 and 3. Changing a value here means reworking the tables.
    interactive::KeyContext context;
    context.playing = true;
    context.state.domain = engine::NavDomain::Title;
    context.state.title = 2;
    context.state.chapter = 2;
    context.state.titleTime = 100_s;
    context.state.titleLength = 600_s;
    // The chapter count sits on the context, not in the navigation state. It is what makes chapter
    // 3 the last one, where Page Down gives a message instead of a chapter.
    context.chapters = 3;
    return context;
}

AreaAction seek(int title, Ticks90k to)
{
    // The builders for expected actions fill in just the members their kind needs and leave the
    // rest at AreaAction's defaults. A result is compared as a whole through its operator==, not
    // member by member in the tests.
    AreaAction a;
    a.kind = Kind::Seek;
    a.title = title;
    a.time = to;
    return a;
}

AreaAction chapter(int title, int number)
{
    AreaAction a;
    a.kind = Kind::Chapter;
    a.title = title;
    a.chapter = number;
    return a;
}

AreaAction kind(Kind k)
{
    AreaAction a;
    a.kind = k;
    return a;
}

AreaAction message(const QString &text)
{
    AreaAction a = kind(Kind::Message);
    a.message = text;
    return a;
}

AreaAction volume(int steps)
{
    AreaAction a = kind(Kind::Volume);
    a.steps = steps;
    return a;
}

AreaAction button(dvd::ButtonAction::Kind k, int number)
{
    AreaAction a = kind(Kind::Button);
    // The number is the button to select or activate. Zero stands for no button, as in the rows
    // where Enter ends a still that shows none.
    a.button = {k, number};
    return a;
}

AreaAction press(int key, const interactive::KeyContext &context)
{
    // Runs the two halves in sequence: keyMeaning turns the key into a command without knowing the
    // playback state, then decideKey weighs that command against the context. The false says the
    // viewer is not in full screen, which matters for Escape.
    return interactive::decideKey(interactive::keyMeaning(key, Qt::NoModifier, false), context);
}

TEST(VideoAreaKeyCommands, EachKeyInEachState)
{
    // The cases below hold references to these contexts, so each must be a named object that
    // outlives the table. A temporary bound in a row would be easy to get wrong, and a later
    // change to a context would show in every row that uses it.
    const interactive::KeyContext title = inTitle();
    interactive::KeyContext paused = inTitle();
    paused.paused = true;
    interactive::KeyContext prohibited = inTitle();
    // Two operations are needed to cover the keys: the search one refuses the arrows, Home and the
    // chapter keys, and PauseOn refuses Space. Volume and the screenshot depend on neither, so
    // their rows expect the usual action.
    for (const UserOperation op : {UserOperation::TimeOrChapterSearch, UserOperation::PauseOn})
        dvd::setProhibited(prohibited.state.restrictions, int(op));
    interactive::KeyContext menu;
    menu.playing = true;
    // Button 1 is the selected one, hence the rows where Right selects button 2 and Return
    // activates button 1.
    menu.state = basicTitleMenu(1);
    // Stops the test at once if the fixture brought no PCI. Without it there are no buttons to
    // decide on, and the menu rows would fail for a reason that has nothing to do with the keys.
    ASSERT_TRUE(menu.state.hasPci);
    interactive::KeyContext lastChapter = inTitle();
    lastChapter.state.chapter = 3;
    // Left at its defaults on purpose: nothing is playing and there is no title. Mute still works
    // here, while a seek or a screenshot has nothing to act on.
    interactive::KeyContext stopped;
    interactive::KeyContext nearEnd = inTitle();
    // Seeks stop one second short of the end. From 595 s, Right asks for 605 s and Up for 655 s,
    // and both land on 599 s; Left is not limited and gives 585 s.
    nearEnd.state.titleTime = 595_s;
    interactive::KeyContext atEnd = inTitle();
    // Already at the furthest place a seek may reach, so Right would not move at all. The result
    // is then a message alone, with no seek, while Down still goes back a minute to 539 s.
    atEnd.state.titleTime = 599_s;
    interactive::KeyContext nearStart = inTitle();
    // Ten seconds back from here would be -6 s, which is held at 0.
    nearStart.state.titleTime = 4_s;
    interactive::KeyContext heldStill = inTitle(); // a title's last picture, held for ever
    // With no buttons on the picture, Enter becomes an activation of button 0 so the viewer can
    // get past the still. The arrows keep their meaning in a title and seek.
    heldStill.state.inStill = true;
    heldStill.state.stillIndefinite = true;
    interactive::KeyContext stillMenu = menu; // a menu's still: Enter is its button's
    stillMenu.state.inStill = true;
    stillMenu.state.stillIndefinite = true;
    // A seek that was cut short still is a seek, but it also carries the text that tells the
    // viewer why it moved less than asked. Compare the last-second case, which has the text and no
    // seek.
    AreaAction heldShort = seek(2, 599_s);
    heldShort.message = interactive::kEndOfTitle;

    using dvd::ButtonAction;
    const QString notAllowed = interactive::kNotAllowed;
    struct Case {
        const char *state;
        const interactive::KeyContext &context;
        int key;
        AreaAction want;
    };
    // Each row is decided afresh from a const context, so the order of rows does not matter and no
    // action is carried out. Left and Right move 10 s, Up and Down 60 s. Note the difference
    // between Unhandled and None in the wanted kinds: with nothing playing, Right gives the first
    // and Page Down the second.
    const Case cases[] = {
        {"title", title, Qt::Key_Right, seek(2, 110_s)},
        {"title", title, Qt::Key_Left, seek(2, 90_s)},
        {"title", title, Qt::Key_Up, seek(2, 160_s)},
        {"title", title, Qt::Key_Down, seek(2, 40_s)},
        {"title", title, Qt::Key_Home, seek(2, 0_s)},
        {"title", title, Qt::Key_PageUp, chapter(2, 1)},
        {"title", title, Qt::Key_PageDown, chapter(2, 3)},
        {"title", title, Qt::Key_Space, kind(Kind::Pause)},
        {"title", title, Qt::Key_Return, kind(Kind::Unhandled)},
        {"title", title, Qt::Key_Plus, volume(1)},
        {"title", title, Qt::Key_0, volume(1)},
        {"title", title, Qt::Key_Minus, volume(-1)},
        {"title", title, Qt::Key_9, volume(-1)},
        {"title", title, Qt::Key_M, kind(Kind::ToggleMute)},
        {"title", title, Qt::Key_O, kind(Kind::ShowInfo)},
        {"title", title, Qt::Key_I, kind(Kind::ShowInfo)},
        {"title", title, Qt::Key_F1, kind(Kind::ToggleKeyList)},
        {"title", title, Qt::Key_Question, kind(Kind::ToggleKeyList)},
        {"title", title, Qt::Key_F, kind(Kind::ToggleFullScreen)},
        {"title", title, Qt::Key_A, kind(Kind::Unhandled)},
        {"title", title, Qt::Key_S, kind(Kind::Screenshot)},
        {"last chapter", lastChapter, Qt::Key_PageDown, message(QStringLiteral("Last chapter"))},
        {"last chapter", lastChapter, Qt::Key_PageUp, chapter(2, 2)},
        {"menu with buttons", menu, Qt::Key_Right, button(ButtonAction::Kind::Select, 2)},
        {"menu with buttons", menu, Qt::Key_Return, button(ButtonAction::Kind::Activate, 1)},
        {"menu with buttons", menu, Qt::Key_PageDown, message(notAllowed)},
        {"menu with buttons", menu, Qt::Key_Home, message(notAllowed)},
        {"menu with buttons", menu, Qt::Key_Space, kind(Kind::Pause)},
        {"menu with buttons", menu, Qt::Key_Plus, volume(1)},
        {"menu with buttons", menu, Qt::Key_S, kind(Kind::None)},
        {"still without buttons", heldStill, Qt::Key_Return, button(ButtonAction::Kind::Activate, 0)},
        {"still without buttons", heldStill, Qt::Key_Enter, button(ButtonAction::Kind::Activate, 0)},
        {"still without buttons", heldStill, Qt::Key_Right, seek(2, 110_s)},
        {"menu's still", stillMenu, Qt::Key_Return, button(ButtonAction::Kind::Activate, 1)},
        {"paused", paused, Qt::Key_Right, seek(2, 110_s)},
        {"paused", paused, Qt::Key_PageDown, chapter(2, 3)},
        {"paused", paused, Qt::Key_Space, kind(Kind::Resume)},
        {"paused", paused, Qt::Key_S, kind(Kind::Screenshot)},
        {"prohibited", prohibited, Qt::Key_Right, message(notAllowed)},
        {"prohibited", prohibited, Qt::Key_Down, message(notAllowed)},
        {"prohibited", prohibited, Qt::Key_Home, message(notAllowed)},
        {"prohibited", prohibited, Qt::Key_PageUp, message(notAllowed)},
        {"prohibited", prohibited, Qt::Key_PageDown, message(notAllowed)},
        {"prohibited", prohibited, Qt::Key_Space, message(notAllowed)},
        {"prohibited", prohibited, Qt::Key_Minus, volume(-1)},
        {"prohibited", prohibited, Qt::Key_S, kind(Kind::Screenshot)},
        {"5 s before the end", nearEnd, Qt::Key_Right, heldShort},
        {"5 s before the end", nearEnd, Qt::Key_Up, heldShort},
        {"5 s before the end", nearEnd, Qt::Key_Left, seek(2, 585_s)},
        {"in the last second", atEnd, Qt::Key_Right, message(interactive::kEndOfTitle)},
        {"in the last second", atEnd, Qt::Key_Down, seek(2, 539_s)},
        {"4 s in", nearStart, Qt::Key_Left, seek(2, 0_s)},
        {"stopped", stopped, Qt::Key_Right, kind(Kind::Unhandled)},
        {"stopped", stopped, Qt::Key_PageDown, kind(Kind::None)},
        {"stopped", stopped, Qt::Key_M, kind(Kind::ToggleMute)},
        {"stopped", stopped, Qt::Key_S, kind(Kind::None)},
    };
    for (const Case &c : cases) {
        const AreaAction got = press(c.key, c.context);
        // std::hex stays in force for the rest of the stream, so the kind is printed in
        // hexadecimal too, not just the key.
        EXPECT_EQ(got, c.want) << c.state << " key " << std::hex << c.key << ": kind " << int(got.kind) << " "
                               << got.message.toStdString();
    }
}

TEST(VideoAreaKeyCommands, OnlyTheProhibitedOperationIsRefused)
{
    // Previous and next chapter are also the disc's program searches (6, 7), each on its own.
    interactive::KeyContext noPrevious = inTitle();
    // The earlier table shows that prohibiting the time or chapter search refuses both chapter
    // keys. Here that search is allowed, so the program search decides alone: Page Up is refused,
    // while Page Down and the arrows still work.
    dvd::setProhibited(noPrevious.state.restrictions, int(UserOperation::PrevOrTopProgramSearch));
    EXPECT_EQ(press(Qt::Key_PageUp, noPrevious).kind, Kind::Message);
    EXPECT_EQ(press(Qt::Key_PageDown, noPrevious), chapter(2, 3));
    EXPECT_EQ(press(Qt::Key_Right, noPrevious), seek(2, 110_s));

    // A fresh context, because prohibitions add up: setting this one on noPrevious would refuse
    // both chapter keys and prove nothing about each.
    interactive::KeyContext noNext = inTitle();
    dvd::setProhibited(noNext.state.restrictions, int(UserOperation::NextProgramSearch));
    EXPECT_EQ(press(Qt::Key_PageDown, noNext).kind, Kind::Message);
    EXPECT_EQ(press(Qt::Key_PageUp, noNext), chapter(2, 1));

    // A disc that forbids pausing still lets a paused playback go on.
    interactive::KeyContext pausedNoPause = inTitle();
    // Space means resume once paused, and PauseOn is asked about only when Space would pause. If
    // the check came before that choice, a viewer could be stuck in a pause the disc no longer
    // allows.
    pausedNoPause.paused = true;
    dvd::setProhibited(pausedNoPause.state.restrictions, int(UserOperation::PauseOn));
    EXPECT_EQ(press(Qt::Key_Space, pausedNoPause).kind, Kind::Resume);
}

TEST(VideoAreaKeyCommands, SeeksStayInsideTheTitle)
{
    // These cases call the arithmetic directly, without keys or restrictions. The upper bound is
    // the length less one second, so 550 s + 60 s = 610 s becomes 599 s. For a title of half a
    // second that bound would be negative, and the start wins: the target is 0. A length of zero
    // sets no upper bound.
    struct Case {
        Ticks90k from;
        int seconds;
        Ticks90k length;
        Ticks90k want;
    };
    const Case cases[] = {
        {5_s, -10, 600_s, 0_s},      // never before the start
        {595_s, 10, 600_s, 599_s},   // never into the last second
        {598_s, -10, 600_s, 588_s},
        {550_s, 60, 600_s, 599_s},
        {0_s, 10, Ticks90k(0), 10_s}, // length unknown: only the start bounds it
        {Ticks90k(45000), 60, Ticks90k(45000), 0_s}, // a title shorter than a second
    };
    // A failure prints the starting point in raw ticks, so 595 s appears as 53550000.
    for (const Case &c : cases)
        EXPECT_EQ(interactive::seekTarget(c.from, c.seconds, c.length), c.want) << c.from.count() << " " << c.seconds;
}

TEST(VideoAreaKeyCommands, SeeksFromOutsideTheArea)
{
    // The desktop's seeks (by an offset, to a place) take the same checks as the arrows, and
    // move in the title where an arrow would be a menu's.
    const interactive::KeyContext title = inTitle();
    interactive::KeyContext prohibited = inTitle();
    dvd::setProhibited(prohibited.state.restrictions, int(UserOperation::TimeOrChapterSearch));
    interactive::KeyContext menu;
    menu.playing = true;
    menu.state = basicTitleMenu(1);
    // A title with the menu's buttons laid over it: the domain stays Title, but there is a PCI
    // with buttons. An arrow key could belong to the buttons here, while a seek by command must
    // still move to 110 s.
    interactive::KeyContext buttonsInTitle = inTitle();
    buttonsInTitle.state.hasPci = menu.state.hasPci;
    buttonsInTitle.state.pci = menu.state.pci;
    const interactive::KeyContext stopped;
    using interactive::VideoAreaCommand;
    using std::chrono::milliseconds;
    struct Case {
        const char *state;
        const interactive::KeyContext &context;
        VideoAreaCommand command;
        // An offset for SeekBy, which may be negative, and a place counted from the title's start
        // for SeekTo. One millisecond is 90 ticks, so -2500 ms is 225000 ticks back from 9000000,
        // that is to 97.5 s; rounding to whole seconds would fail that row.
        milliseconds time;
        AreaAction want;
    };
    // The bounds are those of the arrows: 100 s - 200 s is held at 0, and 100 s + 900 s at 599 s.
    // The rows held at 599 s want a plain seek, without the end-of-title text that the arrow rows
    // carry. A menu refuses with a message, while a stopped viewer gets None.
    const Case cases[] = {
        {"title", title, VideoAreaCommand::SeekBy, milliseconds(-2500), seek(2, Ticks90k(9000000 - 225000))},
        {"title", title, VideoAreaCommand::SeekBy, milliseconds(-200000), seek(2, 0_s)},
        {"title", title, VideoAreaCommand::SeekBy, milliseconds(900000), seek(2, 599_s)},
        {"title", title, VideoAreaCommand::SeekTo, milliseconds(42000), seek(2, 42_s)},
        {"title", title, VideoAreaCommand::SeekTo, milliseconds(700000), seek(2, 599_s)},
        {"buttons over a title", buttonsInTitle, VideoAreaCommand::SeekBy, milliseconds(10000), seek(2, 110_s)},
        {"prohibited", prohibited, VideoAreaCommand::SeekBy, milliseconds(10000), message(interactive::kNotAllowed)},
        {"prohibited", prohibited, VideoAreaCommand::SeekTo, milliseconds(0), message(interactive::kNotAllowed)},
        {"menu", menu, VideoAreaCommand::SeekTo, milliseconds(1000), message(interactive::kNotAllowed)},
        {"stopped", stopped, VideoAreaCommand::SeekBy, milliseconds(1000), kind(Kind::None)},
    };
    for (const Case &c : cases) {
        // Filled in by hand, since these commands come with a time and from no key. Only the
        // deciding half is under test here.
        interactive::KeyMeaning meaning;
        meaning.command = c.command;
        meaning.time = c.time;
        const AreaAction got = interactive::decideKey(meaning, c.context);
        EXPECT_EQ(got, c.want) << c.state << " " << c.time.count() << " ms: kind " << int(got.kind) << " at " << got.time.count();
    }
}

TEST(VideoAreaKeyCommands, ModifiersAndTheKeyListsEscape)
{
    // Control takes the key away from the area, so its meaning is None, but Shift and the keypad
    // flag must not: a plus sign is typed with Shift on many keyboards, and the one on the keypad
    // carries the keypad flag.
    EXPECT_EQ(interactive::keyMeaning(Qt::Key_Right, Qt::ControlModifier, false).command, interactive::VideoAreaCommand::None);
    EXPECT_EQ(interactive::keyMeaning(Qt::Key_Plus, Qt::ShiftModifier | Qt::KeypadModifier, false).command,
              interactive::VideoAreaCommand::VolumeUp);
    // The third argument is full screen and the fourth the open key list. With both true the list
    // wins, so one Escape never undoes two things.
    EXPECT_EQ(interactive::keyMeaning(Qt::Key_Escape, Qt::NoModifier, true, true).command, interactive::VideoAreaCommand::CloseKeyList)
        << "the key list goes first, full screen with the next Escape";
    EXPECT_EQ(interactive::keyMeaning(Qt::Key_Escape, Qt::NoModifier, true, false).command,
              interactive::VideoAreaCommand::LeaveFullScreen);
}

TEST(VideoAreaKeyCommands, WheelCountsWholeNotches)
{
    // The remainder lives with the caller and is passed by reference, so the same variable must
    // serve every call. A notch is 120 units: the first 60 gives no step and leaves 60 pending,
    // the second makes 120, which gives one step and leaves 0.
    int pending = 0;
    EXPECT_EQ(interactive::wheelSteps(120, pending), 1);
    EXPECT_EQ(interactive::wheelSteps(-240, pending), -2);
    EXPECT_EQ(interactive::wheelSteps(60, pending), 0) << "half a notch of a smooth wheel";
    EXPECT_EQ(interactive::wheelSteps(60, pending), 1);
    EXPECT_EQ(pending, 0);
}

} // namespace

namespace {

AreaAction speedAction(double rate, bool backward = false)
{
    AreaAction a = kind(Kind::Speed);
    a.speed = {rate, backward};
    // The text comes from the same function the code under test offers, so the rows tie a message
    // to its speed without fixing its wording.
    a.message = interactive::speedText(a.speed);
    return a;
}

AreaAction pressWith(int key, Qt::KeyboardModifiers modifiers, const interactive::KeyContext &context)
{
    // Like press, but with modifiers, which the speed keys need: Shift turns the left bracket from
    // slower into backward.
    return interactive::decideKey(interactive::keyMeaning(key, modifiers, false), context);
}

} // namespace

TEST(VideoAreaKeyCommands, TheSpeedKeysStepThroughTheSpeedsAndHoldAtTheEnds)
{
    using interactive::VideoAreaCommand;
    using engine::Speed;
    struct Case {
        Speed from;
        VideoAreaCommand command;
        Speed want;
    };
    const Speed normal{};
    // Forward the steps are 0.5, normal, 2, 4, 8 and 16; backward they are 2, 4, 8 and 16.
    // Backward from a forward speed starts at 2 whatever that speed was, so 8 gives 2 back. While
    // going back, Slower walks down to normal, and Faster leaves for normal at once instead of
    // easing off.
    const Case cases[] = {
        {normal, VideoAreaCommand::Faster, {2}},
        {{2}, VideoAreaCommand::Faster, {4}},
        {{4}, VideoAreaCommand::Faster, {8}},
        {{8}, VideoAreaCommand::Faster, {16}},
        {{16}, VideoAreaCommand::Faster, {16}},
        {{16}, VideoAreaCommand::Slower, {8}},
        {{2}, VideoAreaCommand::Slower, normal},
        {normal, VideoAreaCommand::Slower, {0.5}},
        {{0.5}, VideoAreaCommand::Slower, {0.5}},
        {{0.5}, VideoAreaCommand::Faster, normal},
        {normal, VideoAreaCommand::Backward, {2, true}},
        {{8}, VideoAreaCommand::Backward, {2, true}},
        {{2, true}, VideoAreaCommand::Backward, {4, true}},
        {{8, true}, VideoAreaCommand::Backward, {16, true}},
        {{16, true}, VideoAreaCommand::Backward, {16, true}},
        {{16, true}, VideoAreaCommand::Slower, {8, true}},
        {{2, true}, VideoAreaCommand::Slower, normal},
        {{8, true}, VideoAreaCommand::Faster, normal},
        {{3}, VideoAreaCommand::Faster, {2}}, // not one of the list: stepped from the normal speed
    };
    for (const Case &c : cases) {
        const Speed got = interactive::nextSpeed(c.from, c.command);
        EXPECT_EQ(got, c.want) << "from " << c.from.rate << (c.from.backward ? " back" : "") << " command " << int(c.command)
                               << ": got " << got.rate << (got.backward ? " back" : "");
    }
}

TEST(VideoAreaKeyCommands, SpeedKeysInEachState)
{
    const interactive::KeyContext title = inTitle();
    interactive::KeyContext fast = inTitle();
    fast.speed = {8};
    interactive::KeyContext paused = inTitle();
    paused.paused = true;
    interactive::KeyContext noForward = inTitle();
    // Slow motion is covered by this operation too: the rows refuse both 2 and 0.5, while scanning
    // backward stays free.
    dvd::setProhibited(noForward.state.restrictions, int(UserOperation::ForwardScan));
    interactive::KeyContext noBackward = inTitle();
    dvd::setProhibited(noBackward.state.restrictions, int(UserOperation::BackwardScan));
    // The disc may forbid backward scanning when the viewer is already doing it. Returning to
    // normal speed has to work even then, or there would be no way out of the scan.
    interactive::KeyContext noBackwardScanning = noBackward;
    noBackwardScanning.speed = {4, true};
    interactive::KeyContext noPause = inTitle();
    // The period key pauses a running title and steps one frame in a paused one, so while the
    // title runs it falls under the pause prohibition.
    dvd::setProhibited(noPause.state.restrictions, int(UserOperation::PauseOn));
    interactive::KeyContext menu;
    menu.playing = true;
    menu.state = basicTitleMenu(1);
    // Playing, but in the disc's opening part and not in a title. Speed keys are refused with a
    // message here, whereas in a menu with buttons they quietly do nothing.
    interactive::KeyContext firstPlay;
    firstPlay.playing = true;
    firstPlay.state.domain = engine::NavDomain::FirstPlay;
    interactive::KeyContext stopped;

    const QString notAllowed = interactive::kNotAllowed;
    struct Case {
        const char *state;
        const interactive::KeyContext &context;
        int key;
        Qt::KeyboardModifiers modifiers;
        AreaAction want;
    };
    // The opening brace and Shift with the left bracket must give the same action, since the key
    // code reported for that press can be either. Backspace at normal speed is None because there
    // is nothing to restore; at 8x it gives speed 1. With Control the key is Unhandled, not None,
    // though a title is playing.
    const Case cases[] = {
        {"title", title, Qt::Key_BracketRight, Qt::NoModifier, speedAction(2)},
        {"title", title, Qt::Key_BracketLeft, Qt::NoModifier, speedAction(0.5)},
        {"title", title, Qt::Key_BraceLeft, Qt::ShiftModifier, speedAction(2, true)},
        {"title", title, Qt::Key_BracketLeft, Qt::ShiftModifier, speedAction(2, true)},
        {"title", title, Qt::Key_Backspace, Qt::NoModifier, kind(Kind::None)},
        {"title", title, Qt::Key_Period, Qt::NoModifier, kind(Kind::Pause)},
        {"8x", fast, Qt::Key_Backspace, Qt::NoModifier, speedAction(1)},
        {"8x", fast, Qt::Key_BracketRight, Qt::NoModifier, speedAction(16)},
        {"paused", paused, Qt::Key_Period, Qt::NoModifier, kind(Kind::StepFrame)},
        {"paused", paused, Qt::Key_BracketRight, Qt::NoModifier, speedAction(2)},
        {"no forward scan", noForward, Qt::Key_BracketRight, Qt::NoModifier, message(notAllowed)},
        {"no forward scan", noForward, Qt::Key_BracketLeft, Qt::NoModifier, message(notAllowed)},
        {"no forward scan", noForward, Qt::Key_BraceLeft, Qt::ShiftModifier, speedAction(2, true)},
        {"no backward scan", noBackward, Qt::Key_BraceLeft, Qt::ShiftModifier, message(notAllowed)},
        {"no backward scan", noBackward, Qt::Key_BracketRight, Qt::NoModifier, speedAction(2)},
        {"no backward scan, scanning back", noBackwardScanning, Qt::Key_Backspace, Qt::NoModifier, speedAction(1)},
        {"no pause", noPause, Qt::Key_Period, Qt::NoModifier, message(notAllowed)},
        {"menu with buttons", menu, Qt::Key_BracketRight, Qt::NoModifier, kind(Kind::None)},
        {"menu with buttons", menu, Qt::Key_BraceLeft, Qt::ShiftModifier, kind(Kind::None)},
        {"menu with buttons", menu, Qt::Key_Period, Qt::NoModifier, kind(Kind::None)},
        {"first play", firstPlay, Qt::Key_BracketRight, Qt::NoModifier, message(notAllowed)},
        {"stopped", stopped, Qt::Key_BracketRight, Qt::NoModifier, kind(Kind::None)},
        {"title, with Control", title, Qt::Key_BracketRight, Qt::ControlModifier, kind(Kind::Unhandled)},
    };
    for (const Case &c : cases) {
        const AreaAction got = pressWith(c.key, c.modifiers, c.context);
        EXPECT_EQ(got, c.want) << c.state << " key " << std::hex << c.key << ": kind " << int(got.kind) << " "
                               << got.message.toStdString() << " " << got.speed.rate;
    }
}
