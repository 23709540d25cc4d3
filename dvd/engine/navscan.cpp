// NavReader's scan: fast forward and backward by the first picture of VOBUs. Each NAV pack's
// search pointers (VOBU_SRI in its DSI) give the VOBUs at 0.5 s steps ahead and behind within
// the cell; the reader hands on the NAV pack and the blocks up to the end of the VOBU's first
// reference picture (the I picture that opens it, DSI vobu_1stref_ea), tells the output to
// let that picture go (a drain, as for a still), and seeks to the next VOBU of the scan. The rest
// of a VOBU is never read, so decoding costs one picture per step.
//
// The pace: a VOBU's picture is handed on when the time since the last one shown is its
// distance in the title divided by the rate, so the title time shown moves at the rate. The
// step aims at about eight pictures a second: the pointer for rate / 8 seconds of the title
// (4x: 0.5 s, 8x: 1 s, 16x: 2 s), which is the VOBU holding that time, at least the next one;
// with VOBUs of 0.5-0.6 s that gives 6-14 pictures a second.

#include "dvd/engine/navreader.h"

#include "dvd/engine/enginelog.h"

#include <cmath>

namespace engine {

namespace {

constexpr double PicturesPerSecond = 8.0;
// VOBU_SRI: fwda[19 - n] and bwda[n - 1] point n half seconds ahead and behind (n = 1..15, then
// 20, 60, 120, 240), in sectors from the NAV pack; bit 31 says the VOBU has video.
constexpr std::uint32_t PointerMask = 0x3fffffff;
constexpr int MaxHalfSeconds = 15;

int halfSecondsPerStep(double rate) { return std::clamp(int(std::lround(rate / PicturesPerSecond * 2)), 1, MaxHalfSeconds); }

std::optional<std::uint32_t> pointer(std::uint32_t word)
{
    const std::uint32_t offset = word & PointerMask;
    if (offset == SRI_END_OF_CELL || offset == 0)
        return std::nullopt;
    return offset;
}

} // namespace

void NavReader::scan(ScanRequest request, std::optional<std::uint32_t> fromSector)
{
    {
        // Set now, so that a change of speed that follows a turn is not undone by it.
        std::lock_guard lock(m_commandMutex);
        m_scanRequest = request;
    }
    if (!fromSector) {
        noteCommand(); // a reader waiting for the moment of its next picture takes the new pace
        return;
    }
    const std::uint32_t sector = *fromSector;
    enqueue(Flush::Yes, [this, sector] {
        if (m_state.domain == NavDomain::Title && machineInTitle(m_state.title)) {
            leaveStill();
            m_inStill = false;
            m_pendingResume.reset();
            m_scanShownTime.reset();
            if (dvdnav_sector_search(m_nav.get(), sector, SEEK_SET) != DVDNAV_STATUS_OK)
                qCInfo(lcNav) << "scan: cannot start at sector" << sector << dvdnav_err_to_string(m_nav.get());
        }
        newTimeline(true);
    });
}

ScanRequest NavReader::scanRequest()
{
    std::lock_guard lock(m_commandMutex);
    return m_scanRequest;
}

void NavReader::noteScanVobu(const dsi_t &dsi)
{
    m_scan = m_state.domain == NavDomain::Title ? scanRequest() : ScanRequest{};
    m_scanWait = false;
    if (!m_scan.active()) {
        m_scanBlocksLeft = -1;
        m_scanShownTime.reset();
        return;
    }
    m_scanSector = m_state.sector;
    m_scanPointers = dsi.vobu_sri;
    m_scanVobuEnd = dsi.dsi_gi.vobu_ea;
    const std::uint32_t firstPicture = dsi.dsi_gi.vobu_1stref_ea;
    // Without the address of the first picture (an authoring tool that leaves it out) the whole
    // VOBU goes to the decoder: slower, the same pictures.
    m_scanBlocksLeft = int(firstPicture > 0 && firstPicture <= m_scanVobuEnd ? firstPicture : m_scanVobuEnd);
    const auto now = std::chrono::steady_clock::now();
    m_scanDue = now;
    if (m_scanShownTime) {
        const double apart = std::abs(double((m_state.titleTime - *m_scanShownTime).count())) / 90000.0;
        m_scanDue = m_scanShownAt + std::chrono::microseconds(std::int64_t(apart / m_scan.rate * 1e6));
    }
    m_scanShownTime = m_state.titleTime;
    m_scanWait = true;
}

bool NavReader::scanBlock()
{
    if (!m_scan.active() || m_scanBlocksLeft <= 0)
        return false;
    return --m_scanBlocksLeft == 0;
}

void NavReader::waitForScanPicture()
{
    std::chrono::steady_clock::time_point due;
    {
        std::lock_guard lock(m_navMutex);
        due = m_scanDue;
    }
    std::uint64_t commands;
    {
        std::lock_guard lock(m_commandMutex);
        commands = m_commands;
    }
    // A command (a new speed, a jump, Stop) ends the wait: the picture goes on at once.
    const auto commanded = [&] { return m_stopping || m_commands != commands; };
    bool commandCame;
    {
        std::unique_lock lock(m_commandMutex);
        commandCame = m_wake.wait_until(lock, due, commanded);
    }
    // Paused, the scan waits too: for the resume, or for the change of the clock a command makes
    // (a jump flushes it, a new speed changes it). The bound only limits one call to the output.
    while (!commandCame && !stopRequested()) {
        bool resumed = true;
        toOutput([&](NavOutput &output) { resumed = output.waitWhileHolding(std::chrono::hours(1)); });
        std::lock_guard lock(m_commandMutex);
        if (resumed || commanded())
            break;
    }
    std::lock_guard lock(m_navMutex);
    m_scanShownAt = std::chrono::steady_clock::now();
}

std::optional<std::uint32_t> NavReader::scanTarget() const
{
    const int wanted = halfSecondsPerStep(m_scan.rate);
    if (m_scan.backward) {
        if (m_scanSector == 0)
            return std::nullopt; // the title's start
        // The nearest step back that has a VOBU, else the VOBU before this one (in the cell
        // before, where the pointers end at a cell's start).
        for (int n = wanted; n >= 1; --n)
            if (const auto back = pointer(m_scanPointers.bwda[n - 1]); back && *back <= m_scanSector)
                return m_scanSector - *back;
        if (const auto back = pointer(m_scanPointers.prev_vobu); back && *back <= m_scanSector)
            return m_scanSector - *back;
        return m_scanSector - 1;
    }
    // Ahead: the step wanted, else the longest shorter one that leaves this VOBU, else the VOBU
    // after this one (the next cell's first, where the pointers end at a cell's end).
    for (int n = wanted; n >= 1; --n)
        if (const auto ahead = pointer(m_scanPointers.fwda[19 - n]))
            return m_scanSector + *ahead;
    if (const auto ahead = pointer(m_scanPointers.next_vobu))
        return m_scanSector + *ahead;
    return m_scanSector + m_scanVobuEnd + 1;
}

void NavReader::stepScan(int serial)
{
    // Nothing follows the picture in this timeline: the decoder lets it go now.
    toOutput([&](NavOutput &output) { output.onStill(serial); });
    std::lock_guard lock(m_navMutex);
    m_scanBlocksLeft = -1;
    const ScanRequest wanted = scanRequest();
    dvdnav_t *nav = m_nav.get();
    if (!wanted.active() || m_state.domain != NavDomain::Title) {
        // The scan ended while its picture was read: the title plays on from that VOBU.
        m_scan = {};
        m_scanShownTime.reset();
        if (dvdnav_sector_search(nav, m_scanSector, SEEK_SET) != DVDNAV_STATUS_OK)
            qCInfo(lcNav) << "scan: cannot play on from sector" << m_scanSector;
        return;
    }
    m_scan = wanted;
    const std::optional<std::uint32_t> target = scanTarget();
    if (!target) {
        // Back at the title's start: from here at the normal speed.
        {
            std::lock_guard commands(m_commandMutex);
            m_scanRequest = {};
        }
        m_scan = {};
        m_scanShownTime.reset();
        ++m_state.scanStops;
        qCInfo(lcNav) << "scan: the title's start";
        if (dvdnav_sector_search(nav, 0, SEEK_SET) != DVDNAV_STATUS_OK)
            qCInfo(lcNav) << "scan: cannot play from the title's start";
        publish();
        return;
    }
    if (*target >= m_state.pgcLength) {
        // Past the program chain's last VOBU: it plays out, and the disc goes on as it would.
        return;
    }
    if (dvdnav_sector_search(nav, *target, SEEK_SET) != DVDNAV_STATUS_OK)
        qCInfo(lcNav) << "scan: cannot step to sector" << *target << dvdnav_err_to_string(nav);
}

} // namespace engine
