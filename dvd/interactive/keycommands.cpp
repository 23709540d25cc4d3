/*
 * Turns one key meaning and the playback state into a single AreaAction value. Nothing here
 * touches the player, so the caller has to carry the action out. decideKey sorts the keys: first
 * those that work without a disc, then the case where nothing plays, and after that the menu's
 * buttons, withinTitle and speedKey. Those two check the domain before the disc's restrictions and
 * answer a refusal with a Message action. SeekBy, SeekTo and arrow seeks are clamped by seekTarget
 * and speeds are stepped by nextSpeed. No state is kept between calls.
 */
#include "dvd/interactive/keycommands.h"

#include "dvd/disc/useroperations.h"
#include "dvd/interactive/buttoninput.h"

#include <algorithm>
#include <array>

namespace interactive {

namespace {

using Kind = AreaAction::Kind;
using dvd::UserOperation;

// The other helpers start from this one, so fields a kind does not use keep their defaults and the
// defaulted == compares two decisions by what they really carry.
AreaAction of(Kind kind)
{
    AreaAction action;
    action.kind = kind;
    return action;
}

AreaAction message(const QString &text)
{
    AreaAction action = of(Kind::Message);
    action.message = text;
    return action;
}

AreaAction seek(int title, engine::Ticks90k time)
{
    AreaAction action = of(Kind::Seek);
    action.title = title;
    action.time = time;
    return action;
}

AreaAction chapter(int title, int number)
{
    AreaAction action = of(Kind::Chapter);
    action.title = title;
    action.chapter = number;
    return action;
}

AreaAction button(const dvd::ButtonAction &press)
{
    AreaAction action = of(Kind::Button);
    action.button = press;
    return action;
}

AreaAction volume(int steps)
{
    AreaAction action = of(Kind::Volume);
    action.steps = steps;
    return action;
}

// One prohibited operation in the list is enough to refuse, so a key that needs several operations
// names them all.
bool forbids(const engine::NavSnapshot &state, std::initializer_list<UserOperation> operations)
{
    return std::any_of(operations.begin(), operations.end(), [&](UserOperation op) { return dvd::prohibited(state.restrictions, op); });
}

// 90 ticks make a millisecond: 1500 ms gives 135000 ticks, which is one and a half times the 90000
// of a second.
engine::Ticks90k ticksOf(std::chrono::milliseconds time) { return engine::Ticks90k(time.count() * 90); }

// An absolute seek is treated as a step from zero and a relative one as a step from the current
// time, so both get the same clamping to the title's length.
engine::Ticks90k seekPlace(const KeyMeaning &meaning, const engine::NavSnapshot &state)
{
    switch (meaning.command) {
    case VideoAreaCommand::TitleStart: return engine::Ticks90k(0);
    case VideoAreaCommand::SeekBy: return seekTarget(state.titleTime, ticksOf(meaning.time), state.titleLength);
    case VideoAreaCommand::SeekTo: return seekTarget(engine::Ticks90k(0), ticksOf(meaning.time), state.titleLength);
    default: return seekTarget(state.titleTime, meaning.seconds, state.titleLength);
    }
}

// The keys that move within the title: in a title only, and only where the disc allows it.
AreaAction withinTitle(const KeyMeaning &meaning, const KeyContext &context)
{
    const engine::NavSnapshot &state = context.state;
    // The domain alone is not enough: a title number below 1 is refused too, because the actions
    // built below carry that number as their target.
    if (state.domain != engine::NavDomain::Title || state.title < 1)
        return message(kNotAllowed);
    switch (meaning.command) {
    case VideoAreaCommand::SeekBy:
    case VideoAreaCommand::SeekTo:
        if (forbids(state, {UserOperation::TimeOrChapterSearch}))
            return message(kNotAllowed);
        return seek(state.title, seekPlace(meaning, state));
    case VideoAreaCommand::TitleStart:
        if (forbids(state, {UserOperation::TimeOrChapterSearch}))
            return message(kNotAllowed);
        return seek(state.title, engine::Ticks90k(0));
    case VideoAreaCommand::Arrow: {
        if (forbids(state, {UserOperation::TimeOrChapterSearch}))
            return message(kNotAllowed);
        const engine::Ticks90k to = seekTarget(state.titleTime, meaning.seconds, state.titleLength);
        // The unclamped target, kept to tell whether seekTarget shortened the step. The product is
        // made in 64 bits since a 32-bit one would overflow past about 23860 seconds.
        const engine::Ticks90k wanted = state.titleTime + engine::Ticks90k(std::int64_t(meaning.seconds) * 90000);
        // With a title of 100 s, 10 s forward from 95 s gives 99 s instead of 105 s: a seek with
        // the end message. From 99 s the target is 99 s again, so only the message is sent. With
        // an unknown length nothing is shortened and this branch is not taken. Backward steps skip
        // it as well; they stop at zero without a message.
        if (meaning.seconds > 0 && to < wanted) {
            // Held short of the end: said, since the title may end (and the disc move on to a
            // menu) before the place shown could tell; nothing ahead to go to is no seek at all.
            if (to <= state.titleTime)
                return message(kEndOfTitle);
            AreaAction action = seek(state.title, to);
            action.message = kEndOfTitle;
            return action;
        }
        return seek(state.title, to);
    }
    case VideoAreaCommand::PreviousChapter:
        if (forbids(state, {UserOperation::TimeOrChapterSearch, UserOperation::PrevOrTopProgramSearch}))
            return message(kNotAllowed);
        // In chapter 1 this starts chapter 1 again instead of asking for chapter 0.
        return chapter(state.title, std::max(1, state.chapter - 1));
    case VideoAreaCommand::NextChapter:
        if (forbids(state, {UserOperation::TimeOrChapterSearch, UserOperation::NextProgramSearch}))
            return message(kNotAllowed);
        // A chapter count of 0, the default in KeyContext, also ends here, so no chapter is
        // requested that the count does not cover.
        if (state.chapter >= context.chapters)
            return message(QStringLiteral("Last chapter"));
        return chapter(state.title, state.chapter + 1);
    default: return of(Kind::None);
    }
}

// Both lists must stay in ascending order, as nextSpeed moves through them by index. Index 1 here
// has to remain the normal speed, because nextSpeed falls back to it.
constexpr std::array<double, 6> ForwardRates{0.5, 1, 2, 4, 8, 16};
constexpr std::array<double, 4> BackwardRates{2, 4, 8, 16};

template <std::size_t N>
int indexOf(const std::array<double, N> &rates, double rate)
{
    // Exact comparison of doubles works here because the listed rates are powers of two, which a
    // double holds without rounding.
    const auto at = std::find(rates.begin(), rates.end(), rate);
    return at == rates.end() ? -1 : int(at - rates.begin());
}

engine::Speed forward(double rate) { return {rate, false}; }
engine::Speed backward(double rate) { return {rate, true}; }

// The speed keys: in a title, where the disc does not show buttons, and as far as the disc allows.
AreaAction speedKey(const KeyMeaning &meaning, const KeyContext &context)
{
    const engine::NavSnapshot &state = context.state;
    // Tested before the domain, so over a menu's buttons these keys are swallowed silently and do
    // not bring up the refusal message.
    if (ButtonInput(state).showsButtons())
        return of(Kind::None);
    if (state.domain != engine::NavDomain::Title || state.title < 1)
        return message(kNotAllowed);
    if (meaning.command == VideoAreaCommand::StepFrame) {
        if (context.paused)
            return of(Kind::StepFrame);
        // The first press stops the picture where it is; each one after steps.
        if (dvd::prohibited(state.restrictions, UserOperation::PauseOn))
            return message(kNotAllowed);
        return of(Kind::Pause);
    }
    const engine::Speed to = meaning.command == VideoAreaCommand::NormalSpeed ? engine::Speed{} : nextSpeed(context.speed, meaning.command);
    // At the ends of the lists nextSpeed returns the speed it was given: Faster at 16× changes
    // nothing, so no action and no message follow.
    if (to == context.speed)
        return of(Kind::None);
    // Half speed counts as a forward scan here too. The normal speed skips the check, so a viewer
    // can get back to it whatever the disc prohibits.
    if (!to.normal() && forbids(state, {to.backward ? UserOperation::BackwardScan : UserOperation::ForwardScan}))
        return message(kNotAllowed);
    AreaAction action = of(Kind::Speed);
    action.speed = to;
    action.message = speedText(to);
    return action;
}

} // namespace

engine::Speed nextSpeed(engine::Speed now, VideoAreaCommand command)
{
    if (now.backward) {
        // A backward rate that is not in the list is treated as the slowest one, 2×.
        const int at = std::max(0, indexOf(BackwardRates, now.rate));
        switch (command) {
        case VideoAreaCommand::Faster: return {};
        // From backward 4× the first press gives backward 2× and the second the normal speed.
        // Forward slow motion takes a further press, handled by the forward list below.
        case VideoAreaCommand::Slower: return at == 0 ? engine::Speed{} : backward(BackwardRates[std::size_t(at - 1)]);
        // The explicit int is needed because at + 1 is an int and size() - 1 is unsigned, which
        // std::min would not accept together. At 16× the index stays at the last entry.
        case VideoAreaCommand::Backward: return backward(BackwardRates[std::size_t(std::min<int>(at + 1, BackwardRates.size() - 1))]);
        default: return now;
        }
    }
    int at = indexOf(ForwardRates, now.rate);
    if (at < 0)
        at = 1; // not one of ours: step from the normal speed
    switch (command) {
    case VideoAreaCommand::Faster: return forward(ForwardRates[std::size_t(std::min<int>(at + 1, ForwardRates.size() - 1))]);
    case VideoAreaCommand::Slower: return forward(ForwardRates[std::size_t(std::max(at - 1, 0))]);
    case VideoAreaCommand::Backward: return backward(BackwardRates.front());
    default: return now;
    }
}

QString speedText(engine::Speed speed)
{
    const QString rate = speed.rate == 0.5 ? QStringLiteral("\u00bd") : QString::number(speed.rate);
    return (speed.backward ? QStringLiteral("Backward ") : QStringLiteral("Speed ")) + rate + QStringLiteral("\u00d7");
}

// Widens to 64 bits before multiplying, then leaves the clamping to the overload that takes ticks.
engine::Ticks90k seekTarget(engine::Ticks90k from, int seconds, engine::Ticks90k length)
{
    return seekTarget(from, engine::Ticks90k(std::int64_t(seconds) * 90000), length);
}

engine::Ticks90k seekTarget(engine::Ticks90k from, engine::Ticks90k by, engine::Ticks90k length)
{
    engine::Ticks90k to = from + by;
    // The upper limit comes first and the lower one last, so zero wins when they conflict. A title
    // of half a second has 45000 ticks; less one second that is negative, the inner max makes it
    // 0, and the seek lands at the start. A length of 0 means no upper limit.
    if (length.count() > 0)
        to = std::min(to, std::max(engine::Ticks90k(0), length - engine::Ticks90k(90000)));
    return std::max(engine::Ticks90k(0), to);
}

AreaAction decideKey(const KeyMeaning &meaning, const KeyContext &context)
{
    // These keys concern the window, the sound and the display, so they are settled before
    // anything looks at whether a disc plays.
    switch (meaning.command) {
    case VideoAreaCommand::None: return of(Kind::Unhandled);
    case VideoAreaCommand::ToggleFullScreen: return of(Kind::ToggleFullScreen);
    case VideoAreaCommand::LeaveFullScreen: return of(Kind::LeaveFullScreen);
    case VideoAreaCommand::VolumeUp: return volume(1);
    case VideoAreaCommand::VolumeDown: return volume(-1);
    case VideoAreaCommand::ToggleMute: return of(Kind::ToggleMute);
    case VideoAreaCommand::ShowInfo: return of(Kind::ShowInfo);
    case VideoAreaCommand::ToggleKeyList: return of(Kind::ToggleKeyList);
    case VideoAreaCommand::CloseKeyList: return of(Kind::CloseKeyList);
    default: break;
    }
    // Without playback, arrows and Enter are passed on so the parents can use them. The remaining
    // disc keys are taken and do nothing.
    if (!context.playing)
        return meaning.command == VideoAreaCommand::Arrow || meaning.command == VideoAreaCommand::Activate ? of(Kind::Unhandled)
                                                                                                          : of(Kind::None);
    const ButtonInput buttons(context.state);
    switch (meaning.command) {
    case VideoAreaCommand::Arrow:
        // Menu buttons take the arrows before withinTitle sees them, so here the restriction mask
        // is not consulted for a seek.
        if (buttons.showsButtons())
            return button(buttons.arrow(meaning.arrow));
        return withinTitle(meaning, context);
    case VideoAreaCommand::Activate:
        if (buttons.showsButtons())
            return button(buttons.enter());
        // A still without buttons (a title's last picture held for ever, a warning page) waits
        // for the viewer: Enter moves on to what the disc does next. Button 0 is no button.
        if (context.state.inStill)
            return button({dvd::ButtonAction::Kind::Activate, 0});
        // Enter over a moving picture without buttons has no meaning here and goes to the parents.
        return of(Kind::Unhandled);
    case VideoAreaCommand::PreviousChapter:
    case VideoAreaCommand::NextChapter:
    case VideoAreaCommand::TitleStart:
    case VideoAreaCommand::SeekBy:
    case VideoAreaCommand::SeekTo: return withinTitle(meaning, context);
    case VideoAreaCommand::Faster:
    case VideoAreaCommand::Slower:
    case VideoAreaCommand::Backward:
    case VideoAreaCommand::NormalSpeed:
    case VideoAreaCommand::StepFrame: return speedKey(meaning, context);
    case VideoAreaCommand::TogglePause:
        // Leaving a pause needs no permission from the disc; otherwise a restriction that came
        // into force while paused could leave playback stuck.
        if (context.paused)
            return of(Kind::Resume);
        if (dvd::prohibited(context.state.restrictions, UserOperation::PauseOn))
            return message(kNotAllowed);
        return of(Kind::Pause);
    case VideoAreaCommand::Screenshot:
        if (buttons.showsButtons())
            return of(Kind::None);
        return of(Kind::Screenshot);
    default: return of(Kind::None);
    }
}

} // namespace interactive
