// What the reader does where the disc cannot be read (a scratch, a dirty patch, a bad copy), as a
// hardware player does: try the read once more, then move forward past the bad area in growing
// steps through the program chain (libdvdnav's sector search lands on the VOBU there and reads
// its NAV pack), then to the next program, and play on from the first block that reads. Only
// when nothing ahead can be read does playback end, with a line saying where.

#include "dvd/engine/navreader.h"

#include "dvd/engine/enginelog.h"

#include <algorithm>

namespace engine {

namespace {

// Sectors of the first step forward and the largest one (2 MB, a second or two of video).
constexpr std::uint32_t FirstStep = 16;
constexpr std::uint32_t LargestStep = 1024;
// Programs tried after the last one of the chain that could not be read.
constexpr int ProgramsToTry = 8;

} // namespace

bool NavReader::stopRequested()
{
    std::lock_guard lock(m_commandMutex);
    return m_stopping;
}

bool NavReader::readPastDamage(std::uint8_t *buffer, int &event, int &length)
{
    dvdnav_t *nav = m_nav.get();
    const QString why = QString::fromUtf8(dvdnav_err_to_string(nav));
    m_readFailure = why;
    std::uint32_t position = m_state.sector, pgcLength = m_state.pgcLength;
    dvdnav_get_position(nav, &position, &pgcLength);
    qCWarning(lcNav) << "read failed at sector" << position << "of" << pgcLength << ":" << why;
    // libdvdnav reads ahead up to a megabyte at once, and one bad sector fails the whole read:
    // block by block from here, so that only what is really unreadable is skipped (back on at
    // the next cell). Drives often read a marginal sector on the second try.
    dvdnav_set_readahead_flag(nav, 0);
    m_readingCarefully = true;
    if (readNextBlock(nav, buffer, &event, &length) == DVDNAV_STATUS_OK)
        return true;

    // Where the last skip landed: a seek into a VOBU lands on its start, which may be before
    // the bad sectors again; never step back behind what was already tried.
    std::uint32_t from = std::max(position, m_damageReach);
    std::uint32_t step = FirstStep;
    while (pgcLength > 0 && from + step < pgcLength && !stopRequested()) {
        const std::uint32_t target = from + step;
        m_damageReach = target;
        if (dvdnav_sector_search(nav, target, SEEK_SET) == DVDNAV_STATUS_OK
            && readNextBlock(nav, buffer, &event, &length) == DVDNAV_STATUS_OK) {
            qCWarning(lcNav) << "skipped an unreadable area: sectors" << position << "to" << target;
            return true;
        }
        from = target;
        step = std::min(step * 2, LargestStep);
    }
    for (int program = 0; program < ProgramsToTry && !stopRequested(); ++program) {
        if (dvdnav_next_pg_search(nav) != DVDNAV_STATUS_OK)
            break;
        m_damageReach = 0;
        if (readNextBlock(nav, buffer, &event, &length) == DVDNAV_STATUS_OK) {
            qCWarning(lcNav) << "skipped the rest of an unreadable program";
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
