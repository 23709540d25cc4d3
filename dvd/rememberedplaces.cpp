#include "dvd/rememberedplaces.h"

#include "settings/resumestore.h"

using namespace engine;

namespace {

// A title left this close to its end was watched to the end: its last pictures are about a
// VOBU apart on the watch, and a seek never lands within its last second.
constexpr Ticks90k EndSlack{90000 * 3 / 2};
// About a second of looks (one a picture): fewer since a title's end is no watch of its own yet.
constexpr int LooksOfAWatch = 25;

ResumePlace placeOf(const NavSnapshot &state, Ticks90k time)
{
    ResumePlace place;
    place.title = state.title;
    place.chapter = std::max(1, state.chapter);
    place.timeMs = std::max<std::int64_t>(0, time.count() / 90);
    place.audio = state.audioStream;
    place.subpicture = state.subpictureStream;
    place.subpictureOn = state.subpictureOn;
    place.angle = state.angle;
    return place;
}

NavPosition resumePositionOf(const ResumePlace &place)
{
    NavPosition position;
    position.title = place.title;
    position.chapter = place.chapter;
    position.audio = place.audio;
    position.subpicture = place.subpicture;
    position.subpictureOn = place.subpictureOn;
    position.angle = place.angle;
    position.time = Ticks90k(place.timeMs * 90);
    return position;
}

} // namespace

bool RememberedPlaces::offer(const DiscInfo &disc, std::int64_t nowMs, std::int64_t patienceMs)
{
    m_offer.close();
    m_watchedTitle.reset();
    m_endedTitle.reset();
    if (!m_store || disc.discId.isEmpty())
        return false;
    const std::optional<ResumePlace> place = m_store->place(disc.discId);
    if (!place || place->title > int(disc.titles.size()))
        return false;
    m_offer.open(resumePositionOf(*place), nowMs, patienceMs);
    return true;
}

std::optional<std::optional<NavPosition>> RememberedPlaces::answer(int key, std::int64_t nowMs)
{
    switch (m_offer.answerKey(key, nowMs)) {
    case interactive::ResumeOffer::Answer::NotAsked:
    case interactive::ResumeOffer::Answer::NoAnswer: return std::nullopt;
    case interactive::ResumeOffer::Answer::FromTheStart: return std::optional<NavPosition>();
    case interactive::ResumeOffer::Answer::Resume:
        if (const std::optional<NavPosition> position = m_offer.accepted()) {
            m_watchedTitle.reset();
            return position;
        }
        return std::optional<NavPosition>();
    }
    return std::nullopt;
}

void RememberedPlaces::remember(const DiscInfo &disc, const NavSnapshot &state, const std::optional<NavPosition> &menuReturn,
                                Ticks90k menuReturnTime, std::int64_t nowMs)
{
    // An offer still unanswered leaves the disc's place as it was: the viewer has not chosen.
    if (!m_store || disc.discId.isEmpty() || m_offer.isOpen(nowMs))
        return;
    if (state.domain == NavDomain::Title && m_endedTitle && m_endedTitle->title == state.title
        && (!m_watchedTitle || m_watchedTitle->title != state.title || m_watchedTitle->looks < LooksOfAWatch))
        return; // the title's end was seen: it stays forgotten
    if (state.domain == NavDomain::Title)
        m_store->remember(disc.discId, placeOf(state, state.titleTime));
    else if (menuReturn) {
        NavSnapshot left = state;
        left.title = menuReturn->title;
        left.chapter = menuReturn->chapter;
        left.audioStream = menuReturn->audio;
        left.subpictureStream = menuReturn->subpicture;
        left.subpictureOn = menuReturn->subpictureOn;
        left.angle = menuReturn->angle;
        m_store->remember(disc.discId, placeOf(left, menuReturnTime));
    }
    // Elsewhere (a menu reached without leaving a title to come back to) the last place stays.
}

void RememberedPlaces::follow(const DiscInfo &disc, const NavSnapshot &state)
{
    if (state.domain == NavDomain::Starting)
        return;
    if (state.domain == NavDomain::Title && m_watchedTitle && m_watchedTitle->title == state.title) {
        m_watchedTitle->time = state.titleTime;
        m_watchedTitle->length = state.titleLength;
        ++m_watchedTitle->looks;
        return;
    }
    ended(&disc);
    if (state.domain == NavDomain::Title)
        m_watchedTitle = WatchedTitle{state.title, state.titleTime, state.titleLength, 1};
}

void RememberedPlaces::ended(const DiscInfo *disc)
{
    const std::optional<WatchedTitle> left = std::exchange(m_watchedTitle, std::nullopt);
    if (!left || left->length <= Ticks90k(0) || left->time + EndSlack < left->length)
        return;
    // Watched to its end: nothing to resume.
    m_endedTitle = left;
    if (m_store && disc && !disc->discId.isEmpty())
        m_store->forget(disc->discId);
}
