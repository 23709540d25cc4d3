// DvdEngineControl's transport for the desktop (PlaybackTransport): the facts the session's media
// controls and the screen saver see, and their commands, decided by the video area's own key
// decisions (decideKey) so that the disc's prohibitions hold for them as for a key.

#include "dvd/dvdenginecontrol.h"

#include "dvd/engine/engine.h"

#include <QDir>
#include <algorithm>

using namespace engine;

namespace {

std::chrono::microseconds microsecondsOf(Ticks90k ticks) { return std::chrono::microseconds(ticks.count() * 100 / 9); }

// Works by exclusion: a refusal shown as a Message counts as not done, while a kind added later
// counts as done unless it is named here.
bool actedOn(const interactive::AreaAction &action)
{
    using Kind = interactive::AreaAction::Kind;
    return action.kind != Kind::Unhandled && action.kind != Kind::None && action.kind != Kind::Message;
}

} // namespace

// "/discs/Holiday/VIDEO_TS/" gives "Holiday": empty parts are skipped, so a trailing slash makes
// no difference, and VIDEO_TS matches in upper or lower case. A bare "VIDEO_TS" or an empty path
// gives an empty string.
QString DvdEngineControl::discNameOf(const QString &directory)
{
    // A disc folder is named for the film; its VIDEO_TS folder is the format's.
    QStringList parts = QDir::fromNativeSeparators(directory).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.last().compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0)
        parts.removeLast();
    return parts.isEmpty() ? QString() : parts.last();
}

// Gathers what decideKey needs from the engine in one go. Callers have to test playing before they
// use the rest, since a default context comes back both when nothing plays and when the engine
// throws.
interactive::KeyContext DvdEngineControl::keyContext() const
{
    interactive::KeyContext context;
    try {
        if (m_engine && m_state == State::Playing) {
            context.playing = true;
            context.state = m_engine->snapshot();
            context.paused = m_engine->paused();
            // Titles count from 1 but the list from 0, so title 3 reads entry 2. In a menu, or
            // with a number outside the list, chapters keeps its default.
            if (context.state.domain == NavDomain::Title && context.state.title >= 1 && context.state.title <= int(m_disc->titles.size()))
                context.chapters = m_disc->titles[std::size_t(context.state.title - 1)].chapters;
        }
    } catch (...) {
        // playing was set before the calls that can throw, so the whole context is reset;
        // otherwise a half-filled one would pass as playing.
        context = {};
    }
    return context;
}

TransportFacts DvdEngineControl::transportFacts()
{
    TransportFacts facts;
    facts.volumePercent = m_muted ? 0 : m_volumePercent;
    facts.album = discNameOf(m_engine ? m_discDirectory : m_directory);
    if (!m_engine || (m_state != State::Playing && m_state != State::Opening))
        return facts;
    const bool paused = m_engine->paused();
    facts.status = paused ? TransportFacts::Status::Paused : TransportFacts::Status::Playing;
    interactive::KeyContext context = keyContext();
    if (!context.playing)
        return facts; // the disc is still being read: nothing on screen yet
    const NavSnapshot &state = context.state;
    // Status and moving can differ: a menu held at an indefinite still reads Playing, yet nothing
    // moves.
    facts.moving = !paused && state.domain != NavDomain::Starting && state.domain != NavDomain::Stopped && !state.stillIndefinite;
    if (state.domain == NavDomain::Title) {
        facts.title = state.title;
        facts.position = microsecondsOf(state.titleTime);
        facts.length = microsecondsOf(state.titleLength);
    }
    using Command = interactive::VideoAreaCommand;
    using Kind = interactive::AreaAction::Kind;
    // Asks what a key would do without doing it. A fact is true only if the answer is exactly the
    // expected kind, so a refusal or a message makes it false.
    const auto decides = [&](Command command, Kind kind) {
        interactive::KeyMeaning meaning;
        meaning.command = command;
        return interactive::decideKey(meaning, context).kind == kind;
    };
    facts.canSeek = decides(Command::SeekBy, Kind::Seek);
    facts.canGoNext = decides(Command::NextChapter, Kind::Chapter);
    facts.canGoPrevious = decides(Command::PreviousChapter, Kind::Chapter);
    context.paused = false; // whether a playing disc may be paused, paused or not now
    facts.canPause = decides(Command::TogglePause, Kind::Pause);
    return facts;
}

// Decides and acts on one context taken at the start, so the check for playing, the pause
// comparison and decideKey all see the same state.
bool DvdEngineControl::runTransport(TransportCommand command, std::chrono::microseconds time)
{
    const interactive::KeyContext context = keyContext();
    if (!context.playing)
        return false;
    interactive::KeyMeaning meaning;
    switch (command) {
    case TransportCommand::Pause:
    case TransportCommand::Resume:
        // Both sides are true for Resume while paused and both false for Pause while playing; only
        // then is the toggle the right step. Otherwise a second Pause would start playback again.
        if (context.paused == (command == TransportCommand::Resume))
            meaning.command = interactive::VideoAreaCommand::TogglePause;
        break;
    case TransportCommand::TogglePause: meaning.command = interactive::VideoAreaCommand::TogglePause; break;
    case TransportCommand::NextChapter: meaning.command = interactive::VideoAreaCommand::NextChapter; break;
    case TransportCommand::PreviousChapter: meaning.command = interactive::VideoAreaCommand::PreviousChapter; break;
    case TransportCommand::SeekBy:
    case TransportCommand::SeekTo:
        meaning.command = command == TransportCommand::SeekBy ? interactive::VideoAreaCommand::SeekBy : interactive::VideoAreaCommand::SeekTo;
        // Cut toward zero to whole milliseconds: 1,999 microseconds become 1, and -1,999 become
        // -1.
        meaning.time = std::chrono::duration_cast<std::chrono::milliseconds>(time);
        break;
    }
    if (meaning.command == interactive::VideoAreaCommand::None)
        return false; // already as asked
    const interactive::AreaAction action = interactive::decideKey(meaning, context);
    // Run even when the disc refuses, because the action then carries the message for the video
    // area; the result is still false.
    runAreaAction(action);
    return actedOn(action);
}

// Takes out-of-range values to the nearest end, 130 to 100 and -5 to 0. Mute is lifted even at 0,
// and both fields are set before applyVolume runs.
void DvdEngineControl::setTransportVolume(int percent)
{
    m_volumePercent = std::clamp(percent, 0, 100);
    m_muted = false;
    applyVolume();
}

void DvdEngineControl::reportTransport()
{
    TransportFacts facts = transportFacts();
    // Cleared before comparing and storing alike, so playback merely running on does not count as
    // a change.
    facts.position = {}; // moves all the time; the desktop asks for it
    if (m_reportedFacts == facts)
        return;
    m_reportedFacts = facts;
    emit m_transportSignals.changed();
}
