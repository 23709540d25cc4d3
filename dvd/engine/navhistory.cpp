#include "dvd/engine/navhistory.h"

#include <algorithm>

namespace engine {

int NavHistory::publish(const NavSnapshot &state, bool newVersion, bool vobuTime)
{
    const int version = newVersion || m_history.empty() ? m_version + 1 : m_version;
    record({state, version, vobuTime, m_choicesRun, m_selectionsRun});
    return version;
}

void NavHistory::record(const NavPublication &publication)
{
    if (m_history.empty() || publication.version != m_version) {
        m_version = publication.version;
        m_history.emplace_back(m_version, publication.state);
        if (m_history.size() > 64)
            m_history.pop_front();
    } else {
        m_history.back().second = publication.state;
    }
    m_latest = publication.state;
    if (publication.vobuTime) {
        m_vobuTimes.push_back({m_version, publication.state.sector, publication.state.titleTime, publication.state.vobuStart,
                               publication.state.vobuLength});
        if (m_vobuTimes.size() > 256)
            m_vobuTimes.pop_front();
    }
}

void NavHistory::chosenRan()
{
    if (!m_chosen.empty())
        m_chosen.pop_front();
    ++m_choicesRun;
}

void NavHistory::selectionRan()
{
    if (!m_selected.empty())
        m_selected.pop_front();
    ++m_selectionsRun;
}

NavSnapshot NavHistory::published() const
{
    NavSnapshot state = m_latest;
    if (!m_selected.empty())
        state.button = m_selected.back();
    for (const StreamChoice &choice : m_chosen) {
        if (choice.audio >= 0)
            state.audioStream = choice.audio;
        if (choice.subpicture >= 0)
            state.subpictureStream = choice.subpicture;
        if (choice.subpictureOn)
            state.subpictureOn = *choice.subpictureOn;
        if (choice.angle >= 1)
            state.angle = choice.angle;
    }
    return state;
}

NavSnapshot NavHistory::at(std::int64_t stamp, std::optional<Ticks90k> pts) const
{
    const NavStamp where = NavStamp::unpack(stamp);
    const NavSnapshot newest = published();
    if (m_history.empty())
        return newest;
    // A version gone from the history (the reader has run more than its length ahead) takes the
    // oldest one kept, the nearest to it: the newest would be ahead of pictures still to come,
    // whose own versions are kept, and the answers would go back once they showed.
    const bool kept = std::any_of(m_history.begin(), m_history.end(), [&](const auto &entry) { return entry.first == where.version; });
    const int wanted = kept ? where.version : where.version > m_history.back().first ? m_history.back().first : m_history.front().first;
    for (const auto &[version, state] : m_history) {
        if (version != wanted)
            continue;
        NavSnapshot result = state;
        result.sector = where.sector;
        result.audioStream = newest.audioStream;
        result.audioStreamId = newest.audioStreamId;
        result.subpictureStream = newest.subpictureStream;
        result.subpictureOn = newest.subpictureOn;
        result.angle = newest.angle;
        // The newest buttons, highlight and restrictions, unless the reader has already gone on
        // to another place: at a title's end it reads into the menu that follows a second
        // before it shows, and the title's last pictures must not take that menu's buttons
        // (the place hidden, the arrows going to buttons nobody sees) or its prohibitions.
        const bool samePlace = state.domain == newest.domain && state.titleSet == newest.titleSet && state.title == newest.title
                               && state.menuId == newest.menuId;
        if (samePlace) {
            result.restrictions = newest.restrictions;
            result.button = newest.button;
            result.hasPci = newest.hasPci;
            result.pci = newest.pci;
            result.hasClut = newest.hasClut;
            result.clut = newest.clut;
        }
        // The time of the VOBU the picture is in, rather than of the reader's, a second ahead.
        for (auto vobu = m_vobuTimes.rbegin(); vobu != m_vobuTimes.rend(); ++vobu) {
            if (vobu->version == where.version && vobu->sector <= where.sector) {
                // The NAV packet's time is its VOBU's first picture's: a picture later in the
                // VOBU (up to half a second or more) or the I picture a jump starts on (after
                // the open GOP's leading pictures) is that much further on.
                result.titleTime = vobu->time;
                if (pts)
                    result.titleTime += std::clamp(*pts - vobu->start, Ticks90k(0), vobu->length);
                break;
            }
        }
        return result;
    }
    return newest;
}

} // namespace engine
