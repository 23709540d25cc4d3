#pragma once
// ResumeOffer: the question put to the viewer when a disc left part-way in an earlier run is
// played again - "Resume at 0:42:10 — Enter; any other key or 10 s: from the start". Enter
// answers with the place to resume at; any other key, or the patience running out, leaves the
// disc playing from its start. Keys that only modify others (Shift, Ctrl, ...) are no answer.
//
// Time is passed in (milliseconds on any steady clock), so the offer is plain logic; the control
// asks expiry() when to look again.
//
// Threads: UI thread only.

#include "dvd/engine/navreader.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace interactive {

QString resumeOfferText(engine::Ticks90k time);

class ResumeOffer {
public:
    static constexpr std::int64_t PatienceMs = 10000;

    // Asks about `place` (its time set) from `nowMs` on, for `patienceMs`.
    void open(const engine::NavPosition &place, std::int64_t nowMs, std::int64_t patienceMs = PatienceMs);
    void close()
    {
        m_place.reset();
        m_accepted.reset();
    }

    // Still asking at `nowMs`.
    bool isOpen(std::int64_t nowMs) const { return m_place && nowMs < m_until; }
    // The line the display shows while open; empty otherwise.
    QString text(std::int64_t nowMs) const;
    // When the question goes unanswered; nothing when it is not asked.
    std::optional<std::int64_t> expiry() const;

    enum class Answer { NotAsked, Resume, FromTheStart, NoAnswer };
    // `key` (a Qt::Key) pressed at `nowMs`. Resume and FromTheStart close the offer; the key is the
    // answer's and does nothing else. NotAsked: the key is not the offer's.
    Answer answerKey(int key, std::int64_t nowMs);
    // The place asked about, while the offer is open.
    std::optional<engine::NavPosition> place() const { return m_place; }
    // The place the last answer Resume took.
    std::optional<engine::NavPosition> accepted() const { return m_accepted; }

private:
    std::optional<engine::NavPosition> m_place;
    std::optional<engine::NavPosition> m_accepted;
    std::int64_t m_until = 0;
};

} // namespace interactive
