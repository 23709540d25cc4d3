// What the reader does where the disc cannot be read (a scratch, a dirty patch, a bad copy), as a
// hardware player does: read the VOBU again block by block (a read-ahead fails as a whole for one
// bad sector in it), then resume at the first VOBU after the bad sector that reads - the IFO's
// VOBU address map says where each starts - so that damage costs the VOBUs it touches and no
// more. The timeline goes on across the gap (libdvdnav's channel hop for the seek is ours, not a
// break the disc makes): pictures and sound already queued play out at their times, the sound
// is silent for the missing time, and the video decoder gives up what it holds of the broken
// GOP before the VOBU after the gap, whose timestamps are the disc's own. Only
// when nothing ahead in the program chain reads does playback end, with a line saying where,
// still in the title, so that the place is kept; the disc's own commands for the chain's end
// (a return to its menu) are not run.

#include "dvd/engine/navreader.h"

#include "dvd/engine/enginelog.h"

#include <algorithm>

namespace engine {

namespace {

// Without an address map: sectors of the first step forward and the largest one (2 MB, a
// second or two of video).
constexpr std::uint32_t FirstStep = 16;
constexpr std::uint32_t LargestStep = 1024;
// With one: VOBUs tried one by one before the stride grows (a scratch is a few VOBUs long; a
// disc unreadable to its end should not cost a failed read per VOBU).
constexpr int VobusTriedInTurn = 16;
constexpr int LargestVobuStride = 64;

} // namespace

bool NavReader::stopRequested()
{
    std::lock_guard lock(m_commandMutex);
    return m_stopping;
}

const VobuStarts *NavReader::vobuStarts() const
{
    dvdnav_t *nav = m_nav.get();
    const auto at = [](const std::vector<VobuStarts> &maps, int set) -> const VobuStarts * {
        return set >= 1 && std::size_t(set) <= maps.size() ? &maps[std::size_t(set - 1)] : nullptr;
    };
    if (dvdnav_is_domain_vts(nav))
        return at(m_vobuMaps.titleSets, m_state.titleSet);
    if (dvdnav_is_domain_vtsm(nav))
        return at(m_vobuMaps.titleSetMenus, m_state.titleSet);
    if (dvdnav_is_domain_vmgm(nav))
        return &m_vobuMaps.videoManagerMenus;
    return nullptr;
}

bool NavReader::readAgain(int event)
{
    if (!m_readAgainUntil)
        return false;
    if (event == DVDNAV_HOP_CHANNEL)
        return true; // our own seek: the timeline goes on unbroken
    if (event != DVDNAV_BLOCK_OK && event != DVDNAV_NAV_PACKET)
        return false;
    std::uint32_t position = 0, length = 0;
    if (dvdnav_get_position(m_nav.get(), &position, &length) == DVDNAV_STATUS_OK && position < *m_readAgainUntil)
        return true;
    m_readAgainUntil.reset(); // the first block not delivered yet
    return false;
}

void NavReader::seekedPastDamage(std::uint32_t target)
{
    m_damageReach = target;
    m_damageSeek = true;
    m_readAgainUntil = target; // a landing before the target (no map) is passed over up to it
    m_gapPending = true;
    m_previousEnd.reset(); // the missing time stays on the timeline: it is not a jump of the SCR
}

bool NavReader::readPastDamage(std::uint8_t *buffer, int &event, int &length)
{
    dvdnav_t *nav = m_nav.get();
    const QString why = QString::fromUtf8(dvdnav_err_to_string(nav));
    m_readFailure = why;
    std::uint32_t position = 0, pgcLength = 0;
    if (why.startsWith(QLatin1String("Error opening")) || navigationEndedAtStart(why)
        || dvdnav_get_position(nav, &position, &pgcLength) != DVDNAV_STATUS_OK || pgcLength == 0) {
        // Not a sector that failed but a title set that cannot be opened, or no program chain
        // to read in: nowhere to seek, and libdvdnav's searches would read its missing tables.
        qCWarning(lcNav) << "read failed outside a readable program chain:" << why;
        return false;
    }
    qCWarning(lcNav) << "read failed at sector" << position << "of" << pgcLength << ":" << why;
    if (!m_readingCarefully) {
        // libdvdnav reads ahead up to a VOBU at once, and one bad sector fails all of it: read
        // this VOBU again block by block (read-ahead back on at the next cell), passing over
        // what was delivered before. Drives often read a marginal sector on the second try, too.
        dvdnav_set_readahead_flag(nav, 0);
        m_readingCarefully = true;
        if (dvdnav_sector_search(nav, position, SEEK_SET) == DVDNAV_STATUS_OK) {
            m_readAgainUntil = position;
            m_damageSeek = true;
            if (readNextBlock(nav, buffer, &event, &length) == DVDNAV_STATUS_OK)
                return true;
        }
    }
    m_readAgainUntil.reset();
    if (stopRequested())
        return false;
    // From here a skip: the VOBU after the damage.
    if (const std::optional<bool> skipped = skipToReadableVobu(position, pgcLength, buffer, event, length))
        return *skipped;
    return stepPastDamage(position, pgcLength, buffer, event, length);
}

std::optional<bool> NavReader::skipToReadableVobu(std::uint32_t failed, std::uint32_t pgcLength, std::uint8_t *buffer, int &event,
                                                  int &length)
{
    // The map counts sectors from the start of the domain's VOBs, libdvdnav from the program
    // chain's first cell: the last NAV pack of this chain gives the difference.
    const VobuStarts *starts = vobuStarts();
    if (!starts || starts->empty() || m_navChain != m_programChain || m_navLbn < m_navSector)
        return std::nullopt;
    dvdnav_t *nav = m_nav.get();
    const std::uint32_t shift = m_navLbn - m_navSector;
    const std::uint32_t from = std::max(failed, m_damageReach) + shift;
    const std::uint32_t end = pgcLength + shift; // the chain's last sector, on the VOBs
    const auto past = std::upper_bound(starts->begin(), starts->end(), end);
    auto next = std::upper_bound(starts->begin(), starts->end(), from);
    while (next < past && !stopRequested()) {
        // Past a long unreadable stretch the stride grows, never beyond the chain's last VOBU.
        const int stride = m_damageSkips < VobusTriedInTurn ? 1 : std::min(LargestVobuStride, 2 << std::min(m_damageSkips - VobusTriedInTurn, 5));
        next = std::min(next + (stride - 1), past - 1);
        const std::uint32_t target = *next - shift;
        ++m_damageSkips;
        seekedPastDamage(target);
        if (dvdnav_sector_search(nav, target, SEEK_SET) == DVDNAV_STATUS_OK
            && readNextBlock(nav, buffer, &event, &length) == DVDNAV_STATUS_OK) {
            qCWarning(lcNav) << "skipped an unreadable area: sectors" << failed << "to" << target;
            return true;
        }
        ++next;
    }
    return false; // nothing ahead in the chain reads
}

bool NavReader::stepPastDamage(std::uint32_t failed, std::uint32_t pgcLength, std::uint8_t *buffer, int &event, int &length)
{
    // No map to go by: forward in growing steps. libdvdnav's sector search lands on the VOBU
    // there, which may begin before the bad sectors again: never step back behind what was
    // already tried.
    dvdnav_t *nav = m_nav.get();
    std::uint32_t from = std::max(failed, m_damageReach);
    std::uint32_t step = FirstStep;
    while (pgcLength > 0 && from + step < pgcLength && !stopRequested()) {
        const std::uint32_t target = from + step;
        seekedPastDamage(target);
        if (dvdnav_sector_search(nav, target, SEEK_SET) == DVDNAV_STATUS_OK
            && readNextBlock(nav, buffer, &event, &length) == DVDNAV_STATUS_OK) {
            qCWarning(lcNav) << "skipped an unreadable area: sectors" << failed << "to" << target;
            return true;
        }
        from = target;
        step = std::min(step * 2, LargestStep);
    }
    // On to the title's next chapter, but never beyond its last: that would run the disc's
    // commands for the title's end and lose the place.
    int32_t parts = 0;
    if (m_state.domain != NavDomain::Title || dvdnav_get_number_of_parts(nav, m_state.title, &parts) != DVDNAV_STATUS_OK)
        return false;
    for (int chapter = m_state.chapter + 1; chapter <= parts && !stopRequested(); ++chapter) {
        if (dvdnav_part_play(nav, m_state.title, chapter) != DVDNAV_STATUS_OK)
            break;
        seekedPastDamage(0);
        if (readNextBlock(nav, buffer, &event, &length) == DVDNAV_STATUS_OK) {
            qCWarning(lcNav) << "skipped the rest of an unreadable chapter";
            return true;
        }
    }
    return false;
}

QString NavReader::unreadableMessage() const
{
    // In words, with the file and title set named (libdvdnav's own text says neither). The
    // first failure says what is wrong; the steps past it only fail in turn.
    const QString &why = m_readFailure;
    if (m_state.domain == NavDomain::Title && m_state.title > 0)
        return describeReadFailure(why, readPlace(), QStringLiteral("title %1, chapter %2").arg(m_state.title).arg(m_state.chapter));
    return describeReadFailure(why, readPlace());
}

} // namespace engine
