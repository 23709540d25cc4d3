// DvdEngineControl's resume across runs: each disc's place kept by its id in the resume store,
// and the offer to go back there when the disc is played again.

#include "dvd/dvdenginecontrol.h"

#include "dvd/engine/engine.h"
#include "dvd/engine/volume.h"
#include "settings/resumestore.h"

using namespace engine;

namespace {

// A title left this close to its end was watched to the end: its last pictures are about a
// VOBU apart on the watch, and a seek never lands within its last second.
constexpr Ticks90k EndSlack{90000 * 3 / 2};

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

void DvdEngineControl::setResumeStore(std::shared_ptr<ResumeStore> store)
{
    m_resumeStore = std::move(store);
    if (m_resumeStore) {
        m_volumePercent = m_resumeStore->volume();
        if (m_engine)
            m_engine->setVolume(Volume::gainForLevel(m_volumePercent, m_muted));
    }
}

QString DvdEngineControl::discId() const
{
    return m_disc ? m_disc->discId : QString();
}

void DvdEngineControl::offerResume()
{
    m_resumeOffer.close();
    m_resumeOfferExpiry.stop();
    m_watchedTitle.reset();
    if (!m_resumeStore || !m_disc || m_disc->discId.isEmpty())
        return;
    // A Stop's resume in this run comes first: PostStartCall has handed it over, or will.
    if (m_resumeAsked || (m_resume && m_resume->disc == m_discDirectory))
        return;
    const std::optional<ResumePlace> place = m_resumeStore->place(m_disc->discId);
    if (!place || place->title > int(m_disc->titles.size()))
        return;
    m_resumeOffer.open(resumePositionOf(*place), osdNow(), m_options.resumeOfferPatienceMs);
    m_resumeOfferExpiry.start(int(std::max<std::int64_t>(1, m_options.resumeOfferPatienceMs)));
    update();
}

bool DvdEngineControl::answerResumeOffer(int key)
{
    if (!m_engine || m_state != State::Playing)
        return false;
    switch (m_resumeOffer.answerKey(key, osdNow())) {
    case interactive::ResumeOffer::Answer::NotAsked:
    case interactive::ResumeOffer::Answer::NoAnswer: return false;
    case interactive::ResumeOffer::Answer::FromTheStart: break;
    case interactive::ResumeOffer::Answer::Resume:
        if (const std::optional<NavPosition> position = m_resumeOffer.accepted()) {
            // As PostStartCall resumes after a Stop.
            m_engine->navigation().resumeAt(*position);
            m_resumeAsked = ResumePoint{m_discDirectory, *position};
            m_watchedTitle.reset();
            m_osd.showPlace(osdNow());
        }
        break;
    }
    m_resumeOfferExpiry.stop();
    scheduleOsd();
    return true;
}

void DvdEngineControl::rememberPlace(const NavSnapshot &state)
{
    // An offer still unanswered leaves the disc's place as it was: the viewer has not chosen.
    if (!m_resumeStore || !m_disc || m_disc->discId.isEmpty() || m_resumeOffer.isOpen(osdNow()))
        return;
    if (state.domain == NavDomain::Title)
        m_resumeStore->remember(m_disc->discId, placeOf(state, state.titleTime));
    else if (m_menuReturn) {
        NavSnapshot left = state;
        left.title = m_menuReturn->title;
        left.chapter = m_menuReturn->chapter;
        left.audioStream = m_menuReturn->audio;
        left.subpictureStream = m_menuReturn->subpicture;
        left.subpictureOn = m_menuReturn->subpictureOn;
        left.angle = m_menuReturn->angle;
        m_resumeStore->remember(m_disc->discId, placeOf(left, m_menuReturnTime));
    }
    // Elsewhere (a menu reached without leaving a title to come back to) the last place stays.
}

void DvdEngineControl::watchTitleEnd(const NavSnapshot &state)
{
    if (state.domain == NavDomain::Starting)
        return;
    if (state.domain == NavDomain::Title && m_watchedTitle && m_watchedTitle->title == state.title) {
        m_watchedTitle->time = state.titleTime;
        m_watchedTitle->length = state.titleLength;
        return;
    }
    forgetPlaceIfTitleEnded();
    if (state.domain == NavDomain::Title)
        m_watchedTitle = WatchedTitle{state.title, state.titleTime, state.titleLength};
}

void DvdEngineControl::forgetPlaceIfTitleEnded()
{
    const std::optional<WatchedTitle> left = std::exchange(m_watchedTitle, std::nullopt);
    if (!left || left->length <= Ticks90k(0) || left->time + EndSlack < left->length)
        return;
    // Watched to its end: nothing to resume.
    if (m_resumeStore && m_disc && !m_disc->discId.isEmpty())
        m_resumeStore->forget(m_disc->discId);
}
