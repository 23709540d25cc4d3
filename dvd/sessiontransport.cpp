/*
 * Turns the session's state into the facts the desktop shows, and a desktop command into the
 * action a key in the video area would give. Both ask decideKey with the session's key context, so
 * what is advertised as possible and what a command yields follow the same rules. actionFor only
 * decides; carrying the action out is left to the caller, who can ask actedOn whether it counts as
 * done. report compares fresh facts with those last told.
 */
#include "dvd/sessiontransport.h"

#include "dvd/engine/engine.h"

#include <QDir>
#include <algorithm>

using namespace engine;

namespace {

// Ticks run at 90,000 a second, so one lasts 100/9 microseconds. Multiplying first keeps the
// precision: 90,000 ticks give 1,000,000, and 1 tick gives 11, the fraction dropped.
std::chrono::microseconds microsecondsOf(Ticks90k ticks) { return std::chrono::microseconds(ticks.count() * 100 / 9); }

} // namespace

bool SessionTransport::actedOn(const interactive::AreaAction &action)
{
    using Kind = interactive::AreaAction::Kind;
    return action.kind != Kind::Unhandled && action.kind != Kind::None && action.kind != Kind::Message;
}

QString SessionTransport::discNameOf(const QString &directory)
{
    // A disc folder is named for the film; its VIDEO_TS folder is the format's.
    QStringList parts = QDir::fromNativeSeparators(directory).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.last().compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0)
        parts.removeLast();
    return parts.isEmpty() ? QString() : parts.last();
}

TransportFacts SessionTransport::facts() const
{
    TransportFacts facts;
    facts.volumePercent = m_session.muted() ? 0 : m_session.volumePercent();
    Engine *const engine = m_session.engine();
    facts.album = discNameOf(engine ? m_session.discDirectory() : m_session.directory());
    const DvdSession::State state = m_session.state();
    // Opening passes as well, so the status already reads Playing or Paused while the title, the
    // place and the can-facts still hold their defaults.
    if (!engine || (state != DvdSession::State::Playing && state != DvdSession::State::Opening))
        return facts;
    const bool paused = engine->paused();
    facts.status = paused ? TransportFacts::Status::Paused : TransportFacts::Status::Playing;
    interactive::KeyContext context = m_session.keyContext();
    if (!context.playing)
        return facts; // the disc is still being read: nothing on screen yet
    const NavSnapshot &shown = context.state;
    facts.moving = !paused && shown.domain != NavDomain::Starting && shown.domain != NavDomain::Stopped && !shown.stillIndefinite;
    if (shown.domain == NavDomain::Title) {
        facts.title = shown.title;
        facts.position = microsecondsOf(shown.titleTime);
        facts.length = microsecondsOf(shown.titleLength);
    }
    using Command = interactive::VideoAreaCommand;
    using Kind = interactive::AreaAction::Kind;
    // The context is captured by reference, so clearing paused further down reaches just the
    // canPause question. That step has to stay behind the other three.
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

std::optional<interactive::AreaAction> SessionTransport::actionFor(TransportCommand command, std::chrono::microseconds time) const
{
    const interactive::KeyContext context = m_session.keyContext();
    if (!context.playing)
        return std::nullopt;
    interactive::KeyMeaning meaning;
    switch (command) {
    case TransportCommand::Pause:
    case TransportCommand::Resume:
        // Pause while playing compares false with false and toggles; Pause while paused compares
        // true with false and leaves the command at None.
        if (context.paused == (command == TransportCommand::Resume))
            meaning.command = interactive::VideoAreaCommand::TogglePause;
        break;
    case TransportCommand::TogglePause: meaning.command = interactive::VideoAreaCommand::TogglePause; break;
    case TransportCommand::NextChapter: meaning.command = interactive::VideoAreaCommand::NextChapter; break;
    case TransportCommand::PreviousChapter: meaning.command = interactive::VideoAreaCommand::PreviousChapter; break;
    case TransportCommand::SeekBy:
    case TransportCommand::SeekTo:
        meaning.command = command == TransportCommand::SeekBy ? interactive::VideoAreaCommand::SeekBy : interactive::VideoAreaCommand::SeekTo;
        meaning.time = std::chrono::duration_cast<std::chrono::milliseconds>(time);
        break;
    }
    if (meaning.command == interactive::VideoAreaCommand::None)
        return std::nullopt; // already as asked
    return interactive::decideKey(meaning, context);
}

void SessionTransport::report()
{
    TransportFacts facts = this->facts();
    facts.position = {}; // moves all the time; the desktop asks for it
    // Nothing has been told before the first call, and an empty optional equals no facts, so that
    // call signals.
    if (m_reportedFacts == facts)
        return;
    // Stored before the signal goes out, so a slot that calls report again finds the facts equal
    // and does not signal in a loop.
    m_reportedFacts = facts;
    emit m_signals.changed();
}
