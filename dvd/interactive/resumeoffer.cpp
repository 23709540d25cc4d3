/*
 * Keeps one timed question and turns key presses into its answer. open stores the place and a
 * deadline, text and answerKey test that deadline through isOpen, and a Resume answer moves the
 * place to where accepted reads it.
 */
#include "dvd/interactive/resumeoffer.h"

#include "dvd/interactive/osd.h"

#include <Qt>
#include <utility>

namespace interactive {

QString resumeOfferText(engine::Ticks90k time)
{
    return QStringLiteral("Resume at %1 \u2014 Enter; any other key or 10 s: from the start").arg(positionText(time, engine::Ticks90k(0)));
}

void ResumeOffer::open(const engine::NavPosition &place, std::int64_t nowMs, std::int64_t patienceMs)
{
    m_place = place;
    m_accepted.reset();
    m_until = nowMs + patienceMs;
}

QString ResumeOffer::text(std::int64_t nowMs) const
{
    if (!isOpen(nowMs))
        return {};
    return resumeOfferText(m_place->time.value_or(engine::Ticks90k(0)));
}

std::optional<std::int64_t> ResumeOffer::expiry() const
{
    if (!m_place)
        return std::nullopt;
    return m_until;
}

ResumeOffer::Answer ResumeOffer::answerKey(int key, std::int64_t nowMs)
{
    // A key at or after the deadline also drops the place, so expiry reports nothing from then on.
    if (!isOpen(nowMs)) {
        m_place.reset();
        return Answer::NotAsked;
    }
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_unknown:
        return Answer::NoAnswer;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Moving the place out closes the offer, since isOpen needs one, yet keeps it for accepted
        // until the next open or close.
        m_accepted = std::exchange(m_place, std::nullopt);
        return Answer::Resume;
    default:
        m_place.reset();
        return Answer::FromTheStart;
    }
}

} // namespace interactive
