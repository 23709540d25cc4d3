#pragma once
// SessionTransport: what the desktop sees of the session (PlaybackTransport's facts - playing,
// paused or stopped, whether anything moves on screen, the title's place) and what its
// commands mean, decided by the video area's own key decisions (decideKey), so that the disc's
// prohibitions hold for the media controls as for a key. report() tells the desktop when a
// fact other than the position has changed since it last heard.
//
// Threads: UI thread only; the signals are emitted there.

#include "dvd/dvdsession.h"
#include "dvd/playbacktransport.h"

#include <chrono>
#include <optional>

class SessionTransport {
public:
    explicit SessionTransport(const DvdSession &session) : m_session(session) {}

    TransportFacts facts() const;
    // The video area's action for `command`; nothing when there is nothing to act on or the
    // command asks for what already is.
    std::optional<interactive::AreaAction> actionFor(TransportCommand command, std::chrono::microseconds time) const;
    // Whether an action decided so did something (not refused, not a message only).
    static bool actedOn(const interactive::AreaAction &action);
    void report();
    TransportSignals &transportSignals() { return m_signals; }

    // What the desktop calls the disc: its folder's name (the one holding VIDEO_TS).
    static QString discNameOf(const QString &directory);

private:
    const DvdSession &m_session;
    TransportSignals m_signals;
    std::optional<TransportFacts> m_reportedFacts; // as last told, position left out
};
