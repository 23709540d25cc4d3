#include "dvd/engine/navreader.h"

#include "dvd/disc/streamcommand.h"
#include "dvd/error/dvderror.h"
#include "dvd/engine/audiodecoder.h"
#include "dvd/engine/enginelog.h"
#include "platform/offthread/lingeringthreads.h"
#include "dvd/engine/readfailure.h"
#include "dvd/engine/threadname.h"

#include <QDir>

#include <QFile>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <cstring>

namespace engine {

// dvdnav_get_next_block, without its leak: when libdvdnav fails after taking a block from its
// read cache (a damaged NAV pack gives "Expected NAV packet but none found"), the block is never
// returned, and dvdnav_close then leaves the cache and the whole handle allocated for good.
dvdnav_status_t readNextBlock(dvdnav_t *nav, std::uint8_t *buffer, int *event, int *length)
{
    std::uint8_t *block = buffer;
    const dvdnav_status_t status = dvdnav_get_next_cache_block(nav, &block, event, length);
    if (block != buffer) {
        if (status == DVDNAV_STATUS_OK)
            std::memcpy(buffer, block, DVD_VIDEO_LB_LEN);
        dvdnav_free_cache_block(nav, block);
    }
    return status;
}

namespace {

// Consecutive events without a data block before the disc is taken to loop without playing.
constexpr int MaxEmptyEvents = 4096;

void logFromDvdnav(void *, dvdnav_logger_level_t level, const char *format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    switch (level) {
    case DVDNAV_LOGGER_LEVEL_ERROR: qCWarning(lcNav) << "libdvdnav:" << text; break;
    default: qCDebug(lcNav) << "libdvdnav:" << text; break;
    }
}

const dvdnav_logger_cb Logger{&logFromDvdnav};

// The title's length and where its chapters start, into `state`: from the IFO's cells
// (`fromIfo`, see titletimes.h for why), else from libdvdnav. libdvdnav gives each chapter's end;
// a chapter it could not measure (a damaged program chain) is left at zero there, so the starts
// are kept ascending and within the length.
void readTitleTimes(dvdnav_t *nav, int title, const TitleTimes *fromIfo, NavSnapshot &state)
{
    state.chapterStarts.fill(Ticks90k(0));
    if (fromIfo && !fromIfo->chapterStarts.empty() && fromIfo->length.count() > 0) {
        state.titleLength = fromIfo->length;
        state.chapterCount = int(std::min<std::size_t>(fromIfo->chapterStarts.size(), NavSnapshot::MaxChapters));
        for (int i = 0; i < state.chapterCount; ++i)
            state.chapterStarts[std::size_t(i)] = fromIfo->chapterStarts[std::size_t(i)];
        return;
    }
    std::uint64_t *chapterEnds = nullptr;
    std::uint64_t duration = 0;
    const std::uint32_t parts = dvdnav_describe_title_chapters(nav, title, &chapterEnds, &duration);
    state.titleLength = Ticks90k(std::int64_t(duration));
    state.chapterCount = int(std::min<std::uint32_t>(parts, NavSnapshot::MaxChapters));
    for (int i = 1; i < state.chapterCount; ++i)
        state.chapterStarts[std::size_t(i)] =
            std::clamp(Ticks90k(std::int64_t(chapterEnds[i - 1])), state.chapterStarts[std::size_t(i - 1)], state.titleLength);
    std::free(chapterEnds); // libdvdnav's malloc'd array, ours to free
}

int familyBase(std::uint16_t format)
{
    switch (format) {
    case DVD_AUDIO_FORMAT_AC3: return 0x80;
    case DVD_AUDIO_FORMAT_MPEG:
    case DVD_AUDIO_FORMAT_MPEG2_EXT: return 0xC0;
    case DVD_AUDIO_FORMAT_LPCM: return 0xA0;
    case DVD_AUDIO_FORMAT_DTS: return 0x88;
    default: return -1;
    }
}

} // namespace

NavReader::NavReader(const QString &directory, NavOutput &output, PlayerSettings player, QLocale locale,
                     std::atomic<int> *serials, Clock::TimeSource now)
    : m_directory(directory), m_playerSettings(std::move(player)), m_locale(std::move(locale)),
      m_now(now ? std::move(now) : Clock::TimeSource([] { return std::chrono::steady_clock::now(); })), m_output(output),
      m_serialCounter(serials ? *serials : m_ownSerials)
{
}

void NavReader::open()
{
    // Reader thread, under m_navMutex: a slow or stuck drive holds up only this thread.
    const DiscInfo disc = DiscInfo::load(m_directory, m_ifoBeingRead);
    // Before the VM starts: discs test these in their first-play program.
    const RegisterChoice choice = resolvePlayerRegisters(m_playerSettings, disc.refusedRegions, m_locale);
    if (!choice.refusal.isEmpty())
        throw DvdError(choice.refusal.toStdString()); // it would only reach the disc's lock-out
    m_registers = choice.registers;
    dvdnav_t *raw = nullptr;
    const QByteArray encoded = QFile::encodeName(disc.navigationPath);
    if (dvdnav_open2(&raw, this, &Logger, encoded.constData()) != DVDNAV_STATUS_OK) {
        // On failure libdvdnav frees what it allocated; nothing to close.
        throw DvdError("Cannot open the disc's navigation");
    }
    m_nav.reset(raw);
    m_vobuMaps = disc.vobus;
    m_titleTimes.clear();
    for (const TitleFacts &facts : disc.titles)
        m_titleTimes.push_back(facts.times);
    dvdnav_set_readahead_flag(raw, 1);
    dvdnav_set_PGC_positioning_flag(raw, 1);
    if (!applyPlayerRegisters(raw, m_registers))
        qCDebug(lcNav) << "the system's libdvdnav: parental level, country, display and sound registers keep its defaults";
    toOutput([&](NavOutput &output) { output.onOpened(disc); });
}

NavReader::~NavReader() { stop(); }

void NavReader::start()
{
    m_thread = std::thread([self = shared_from_this()] {
        self->run();
        {
            // The handle goes here, on this thread: closing may touch the drive too.
            std::lock_guard lock(self->m_navMutex);
            self->m_nav.reset();
        }
        std::lock_guard lock(self->m_commandMutex);
        self->m_finished = true;
        self->m_wake.notify_all();
    });
    nameThread(m_thread, "reader");
}

void NavReader::stop()
{
    {
        std::lock_guard lock(m_commandMutex);
        m_stopping = true;
        m_queue.clear();
        m_wake.notify_all();
    }
    {
        // Waits only for an output call in progress; the owner has aborted its queues.
        std::unique_lock gate(m_outputGate);
        m_outputClosed = true;
    }
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
        return;
    // Never waits: a thread still on its way out (or inside a disc read) is joined by
    // LingeringThreads once it has closed its handle.
    bool finished;
    {
        std::lock_guard lock(m_commandMutex);
        finished = m_finished;
    }
    if (finished)
        m_thread.join();
    else
        offthread::LingeringThreads::instance().adopt(std::move(m_thread));
}

bool NavReader::waitIdle(std::chrono::milliseconds timeout)
{
    // The output comes back early when the viewer pauses or resumes; this wait is for the time
    // asked all the same.
    const auto deadline = m_now() + timeout;
    for (;;) {
        bool idle = false;
        bool called = false;
        toOutput([&](NavOutput &output) {
            called = true;
            idle = output.waitIdle(timeout);
        });
        if (idle || !called || stopRequested())
            return idle;
        const auto now = m_now();
        if (now >= deadline)
            return false;
        timeout = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    }
}

void NavReader::noteCommand()
{
    std::lock_guard lock(m_commandMutex);
    ++m_commands;
    m_wake.notify_all();
}

void NavReader::enqueue(Flush flush, std::function<void()> command)
{
    std::lock_guard lock(m_commandMutex);
    if (m_stopping)
        return;
    m_queue.push_back(std::move(command));
    ++m_commands;
    if (flush == Flush::Yes) {
        // Under the command lock: a reader that the flush wakes from waiting for the queues to
        // drain sees the command too, and cannot run it (and flush its new place) before this.
        m_output.onFlush(++m_serialCounter);
    }
    m_wake.notify_all();
}

void NavReader::runQueued()
{
    // Reader thread, under m_navMutex. Commands need the VM running; the first block starts it.
    for (;;) {
        std::function<void()> command;
        {
            std::lock_guard lock(m_commandMutex);
            if (m_stopping || !m_started || m_queue.empty())
                return;
            command = std::move(m_queue.front());
            m_queue.pop_front();
        }
        try {
            command();
        } catch (const std::exception &exception) {
            qCWarning(lcNav) << "queued command failed:" << exception.what();
        }
    }
}

template <class Command>
void NavReader::runOrQueue(WakesStill wakes, Command command)
{
    std::unique_lock nav(m_navMutex, std::try_to_lock);
    if (nav.owns_lock()) {
        bool now;
        {
            std::lock_guard lock(m_commandMutex);
            now = m_started && !m_stopping && m_queue.empty();
        }
        if (now) {
            command();
            if (wakes == WakesStill::Yes)
                noteCommand();
            return;
        }
        nav.unlock();
    }
    enqueue(Flush::No, std::move(command));
}

NavSnapshot NavReader::snapshot() const
{
    std::lock_guard lock(m_snapshotMutex);
    return m_history.published();
}

void NavReader::publish(bool newVersion)
{
    m_state.inStill = m_inStill;
    if (!m_inStill)
        m_state.stillIndefinite = false;
    const bool vobuTime = std::exchange(m_vobuTimeRead, false);
    std::lock_guard lock(m_snapshotMutex);
    for (; m_selectionsToCount > 0; --m_selectionsToCount)
        m_history.selectionRan();
    m_version = m_history.publish(m_state, newVersion, vobuTime);
    const NavPublication publication{m_state, m_version, vobuTime, m_history.choicesRun(), m_history.selectionsRun()};
    toOutput([&](NavOutput &output) { output.onPublished(publication); });
}

NavSnapshot NavReader::snapshotAt(std::int64_t stamp, std::optional<Ticks90k> pts) const
{
    std::lock_guard lock(m_snapshotMutex);
    return m_history.at(stamp, pts);
}

void NavReader::run()
{
    std::array<std::uint8_t, DVD_VIDEO_LB_LEN> buffer{};
    int emptyEvents = 0;
    try {
        {
            std::lock_guard lock(m_navMutex);
            open();
        }
        for (;;) {
            Next next = Next::Continue;
            QString error;
            int stillLength = 0;
            bool gap = false;
            NavOutput::Block block;
            bool scanWait = false; // a scan's next picture: handed on at its moment
            bool scanStep = false; // a scan's picture is in: on to the next
            NavEventSeen seen;
            {
                std::unique_lock lock(m_navMutex);
                runQueued();
                {
                    std::lock_guard commands(m_commandMutex);
                    if (m_stopping)
                        return;
                }
                int event = DVDNAV_NOP;
                int length = 0;
                if (readNextBlock(m_nav.get(), buffer.data(), &event, &length) != DVDNAV_STATUS_OK
                    && !readPastDamage(buffer.data(), event, length)) {
                    error = unreadableMessage();
                    next = Next::Stop;
                } else if (readAgain(event)) {
                    next = Next::ReadAgain;
                } else {
                    next = handleEvent(event, buffer.data(), error, stillLength);
                    if (next == Next::Data) {
                        scanWait = std::exchange(m_scanWait, false);
                        scanStep = event == DVDNAV_BLOCK_OK && scanBlock();
                        block.data = std::span<const std::uint8_t>(buffer.data(), std::size_t(length));
                        block.serial = m_serial;
                        block.offset = m_offset;
                        block.number = ++m_blocks;
                        block.audio = m_audioPlan;
                        block.scan = m_scan.active() && m_scanBlocksLeft >= 0;
                    }
                }
                {
                    std::lock_guard commands(m_commandMutex);
                    if (!m_started) {
                        m_started = true;
                        m_wake.notify_all();
                    }
                }
                publish(m_positionChanged);
                m_positionChanged = false;
                if (next == Next::Data)
                    block.stamp = NavStamp{m_version, m_state.sector}.pack();
                gap = next == Next::Data && std::exchange(m_gapPending, false);
                if (m_eventHook) {
                    const std::array<int, 4> told{m_programChain[0], m_programChain[2], m_programChain[3], m_programChain[4]};
                    seen = NavEventSeen{event, m_state, m_state.domain != NavDomain::Stopped && machinePlace() != told};
                }
            }
            toOutput([](NavOutput &output) { output.onStateChanged(); });
            if (gap)
                toOutput([&](NavOutput &output) { output.onGap(block.serial); });
            if (m_eventHook)
                m_eventHook(seen);

            switch (next) {
            case Next::Data:
                emptyEvents = 0;
                if (scanWait)
                    waitForScanPicture();
                toOutput([&](NavOutput &output) { output.onBlock(block); });
                if (scanStep)
                    stepScan(block.serial);
                break;
            case Next::Continue:
                if (++emptyEvents > MaxEmptyEvents) {
                    qCWarning(lcNav) << "navigation loops without playing anything";
                    error = QStringLiteral("The disc's navigation loops without playing anything");
                    next = Next::Stop;
                    toOutput([&](NavOutput &output) { output.onStopped(error); });
                }
                break;
            case Next::ReadAgain: break;
            case Next::Still:
                emptyEvents = 0;
                holdStill(stillLength);
                break;
            case Next::Wait: {
                emptyEvents = 0;
                // The disc wants what is queued played out before it goes on.
                waitIdle(std::chrono::milliseconds(1500));
                std::lock_guard lock(m_navMutex);
                dvdnav_wait_skip(m_nav.get());
                break;
            }
            case Next::Stop: {
                // The disc has ended, or nothing ahead can be read: what is queued still plays to
                // its end (the error line comes after it), unless a command takes playback
                // elsewhere meanwhile.
                std::uint64_t commands;
                {
                    std::lock_guard lock(m_commandMutex);
                    commands = m_commands;
                }
                playOut(commands);
                {
                    std::lock_guard lock(m_commandMutex);
                    if (m_commands != commands && !m_stopping)
                        next = Next::Continue;
                }
                if (next == Next::Stop)
                    toOutput([&](NavOutput &output) { output.onStopped(error); });
                break;
            }
            }
            if (next == Next::Stop) {
                // Idle until the owner tears playback down.
                std::unique_lock lock(m_commandMutex);
                m_wake.wait(lock, [&] { return m_stopping; });
                return;
            }
        }
    } catch (const std::exception &exception) {
        qCCritical(lcNav) << "navigation stopped:" << exception.what();
        toOutput([&](NavOutput &output) { output.onStopped(QString::fromUtf8(exception.what())); });
    } catch (...) {
        toOutput([](NavOutput &output) { output.onStopped(QStringLiteral("Navigation failed")); });
    }
}

NavReader::Next NavReader::handleEvent(int event, const std::uint8_t *buffer, QString &error, int &stillLength)
{
    if (event != DVDNAV_STOP)
        m_unreadJump = {}; // the machine took the jump
    if (event != DVDNAV_STILL_FRAME && m_inStill) {
        // The still is over; time stood still meanwhile, so the clock re-anchors.
        m_inStill = false;
        newTimeline(false);
    }
    if (event != DVDNAV_BLOCK_OK && event != DVDNAV_NAV_PACKET && event != DVDNAV_NOP)
        qCDebug(lcNav) << "event" << event << "serial" << m_serial;
    switch (event) {
    case DVDNAV_BLOCK_OK:
        return Next::Data;
    case DVDNAV_NAV_PACKET:
        readNav();
        return Next::Data;
    case DVDNAV_NOP:
        return Next::Continue;
    case DVDNAV_STILL_FRAME: {
        dvdnav_still_event_t still;
        std::memcpy(&still, buffer, sizeof still);
        stillLength = still.length;
        return Next::Still;
    }
    case DVDNAV_WAIT:
        return Next::Wait;
    case DVDNAV_SPU_CLUT_CHANGE:
        std::memcpy(m_state.clut.data(), buffer, sizeof(std::uint32_t) * 16);
        m_state.hasClut = true;
        return Next::Continue;
    case DVDNAV_SPU_STREAM_CHANGE:
        updateSubpicture();
        return Next::Continue;
    case DVDNAV_AUDIO_STREAM_CHANGE:
        updateAudio();
        return Next::Continue;
    case DVDNAV_HIGHLIGHT: {
        dvdnav_highlight_event_t highlight;
        std::memcpy(&highlight, buffer, sizeof highlight);
        m_state.button = int(highlight.buttonN);
        return Next::Continue;
    }
    case DVDNAV_VTS_CHANGE: {
        dvdnav_vts_change_event_t change;
        std::memcpy(&change, buffer, sizeof change);
        m_state.titleSet = change.new_vtsN;
        m_positionChanged = true;
        const std::uint8_t aspect = dvdnav_get_video_aspect(m_nav.get());
        restoreDisplayRegister(m_nav.get(), m_registers);
        m_state.aspect = aspect == 3 ? 3 : 0;
        m_aspect = m_state.aspect;
        return Next::Continue;
    }
    case DVDNAV_CELL_CHANGE:
        if (m_readingCarefully && !m_damageSeek && !m_readAgainUntil) {
            // Past the damage that turned reading ahead off (a seek past it lands in the cell
            // of the damage, which may go on).
            dvdnav_set_readahead_flag(m_nav.get(), 1);
            m_readingCarefully = false;
        }
        m_damageSeek = false;
        m_positionChanged = true;
        readCell();
        applyPendingResume();
        return Next::Continue;
    case DVDNAV_HOP_CHANNEL:
        newTimeline(false);
        return Next::Continue;
    case DVDNAV_STOP:
        m_state.domain = NavDomain::Stopped;
        m_positionChanged = true;
        if (m_unreadJump) {
            // A jump ran after the disc's Exit had stopped the machine (the read that ran the
            // last cell's post commands came before it, the stop it told comes now): a stopped
            // machine takes no jump. Restarted, it takes it.
            const std::function<void()> again = std::exchange(m_unreadJump, {});
            try {
                again();
                return Next::Continue;
            } catch (const std::exception &exception) {
                qCWarning(lcNav) << "jump after the disc's end failed:" << exception.what();
            }
        }
        // Not the disc's own end: libdvdnav stopped commands that break the rules (or link
        // round without playing anything).
        if (navigationBroken(m_nav.get()))
            error = QStringLiteral("The disc's navigation is faulty: its commands break the DVD rules, so playback stopped");
        return Next::Stop;
    default:
        error = QStringLiteral("Unknown navigation event %1").arg(event);
        qCWarning(lcNav) << error;
        return Next::Continue;
    }
}

std::array<int, 4> NavReader::machinePlace() const
{
    dvdnav_t *nav = m_nav.get();
    std::array<int, 4> place{int(NavDomain::Starting), 0, 0, 0};
    if (dvdnav_is_domain_fp(nav))
        place[0] = int(NavDomain::FirstPlay);
    else if (dvdnav_is_domain_vmgm(nav))
        place[0] = int(NavDomain::VmgMenu);
    else if (dvdnav_is_domain_vtsm(nav))
        place[0] = int(NavDomain::VtsMenu);
    else if (dvdnav_is_domain_vts(nav))
        place[0] = int(NavDomain::Title);
    int32_t title = 0, part = 0;
    if (place[0] != int(NavDomain::FirstPlay) && dvdnav_current_title_info(nav, &title, &part) == DVDNAV_STATUS_OK) {
        if (place[0] == int(NavDomain::Title))
            place[1] = title;
        else
            place[2] = part;
    }
    int32_t programTitle = 0, pgcN = 0, program = 0;
    if (dvdnav_current_title_program(nav, &programTitle, &pgcN, &program) == DVDNAV_STATUS_OK)
        place[3] = pgcN;
    return place;
}

bool NavReader::machineInTitle(int title) const
{
    int32_t current = 0, part = 0;
    return dvdnav_is_domain_vts(m_nav.get()) && dvdnav_current_title_info(m_nav.get(), &current, &part) == DVDNAV_STATUS_OK
        && current > 0 && (title == 0 || current == title);
}

void NavReader::readCell()
{
    dvdnav_t *nav = m_nav.get();
    int32_t title = 0, part = 0;
    const bool known = dvdnav_current_title_info(nav, &title, &part) == DVDNAV_STATUS_OK;
    if (dvdnav_is_domain_vts(nav) && known && title > 0) {
        if (m_state.domain != NavDomain::Title || m_state.title != title || m_state.titleLength.count() == 0)
            readTitleTimes(nav, title, title <= int(m_titleTimes.size()) ? &m_titleTimes[std::size_t(title - 1)] : nullptr,
                           m_state);
        m_state.domain = NavDomain::Title;
        m_state.title = title;
        m_state.chapter = part;
        m_state.menuId = 0;
    } else if (dvdnav_is_domain_fp(nav)) {
        m_state.domain = NavDomain::FirstPlay;
    } else {
        m_state.domain = dvdnav_is_domain_vmgm(nav) ? NavDomain::VmgMenu : NavDomain::VtsMenu;
        m_state.title = 0;
        m_state.chapter = 0;
        m_state.menuId = known ? part : 0;
        m_state.titleTime = Ticks90k(0);
        m_state.titleLength = Ticks90k(0);
        m_state.chapterCount = 0;
    }
    qCDebug(lcNav) << "cell: domain" << int(m_state.domain) << "title" << title << "part" << part << "known" << known;
    // Which streams a program chain carries is told from its own packets.
    int32_t programTitle = 0, pgcN = 0, program = 0;
    if (dvdnav_current_title_program(nav, &programTitle, &pgcN, &program) != DVDNAV_STATUS_OK)
        pgcN = 0;
    const std::array<int, 5> chain{int(m_state.domain), m_state.titleSet, m_state.title, m_state.menuId, int(pgcN)};
    if (chain != m_programChain) {
        m_programChain = chain;
        ++m_audioPlan.programChain;
        m_damageReach = 0; // counted in the chain left
        m_damageSkips = 0;
    }
    int32_t angle = 1, angles = 1;
    if (dvdnav_get_angle_info(nav, &angle, &angles) == DVDNAV_STATUS_OK) {
        m_state.angle = angle;
        m_state.angleCount = angles;
    }
    const std::uint8_t aspect = dvdnav_get_video_aspect(nav);
    restoreDisplayRegister(nav, m_registers);
    if (aspect == 0 || aspect == 3) {
        m_state.aspect = aspect;
        m_aspect = aspect;
    }
    updateAudio();
    updateSubpicture();
}

void NavReader::readNav()
{
    dvdnav_t *nav = m_nav.get();
    // libdvdnav's pointer is into live state: copy it.
    if (const pci_t *pci = dvdnav_get_current_nav_pci(nav)) {
        m_state.pci = *pci;
        m_state.hasPci = true;
        m_pciPlace = machinePlace();
        const std::uint32_t start = pci->pci_gi.vobu_s_ptm;
        if (m_previousEnd && start != *m_previousEnd)
            m_offset += Ticks90k(std::int64_t(*m_previousEnd) - std::int64_t(start));
        m_previousEnd = pci->pci_gi.vobu_e_ptm;
        m_state.vobuStart = Ticks90k(std::int64_t(start)) + m_offset;
        m_state.vobuLength = Ticks90k(std::max<std::int64_t>(0, std::int64_t(pci->pci_gi.vobu_e_ptm) - std::int64_t(start)));
    }
    uint32_t position = 0, length = 0;
    if (dvdnav_get_position(nav, &position, &length) == DVDNAV_STATUS_OK) {
        m_state.sector = position;
        m_state.pgcLength = length;
        if (const dsi_t *dsi = dvdnav_get_current_nav_dsi(nav)) {
            m_navSector = position;
            m_navLbn = dsi->dsi_gi.nv_pck_lbn;
            m_navChain = m_programChain;
        }
    }
    // This VOBU reads; a cell change after it is the next cell's.
    m_damageSkips = 0;
    m_damageSeek = false;
    m_state.restrictions = dvdnav_get_restrictions(nav);
    if (m_state.domain == NavDomain::Title) {
        m_state.titleTime = Ticks90k(std::max<std::int64_t>(0, dvdnav_get_current_time(nav)));
        m_vobuTimeRead = true;
    }
    if (const dsi_t *dsi = dvdnav_get_current_nav_dsi(nav))
        noteScanVobu(*dsi);
    // An angle change takes effect at a VOBU boundary, inside the cell.
    int32_t angle = 1, angles = 1;
    if (dvdnav_get_angle_info(nav, &angle, &angles) == DVDNAV_STATUS_OK) {
        m_state.angle = angle;
        m_state.angleCount = angles;
    }
}

void NavReader::updateAudio()
{
    dvdnav_t *nav = m_nav.get();
    for (int s = 0; s < 8; ++s)
        m_state.audioPhysical[std::size_t(s)] = dvdnav_get_audio_logical_stream(nav, std::uint8_t(s));
    // A menu plays its one stream; the VM's audio register (the title's choice) stays as it is.
    int logical = 0;
    if (m_state.domain == NavDomain::Title) {
        // libdvdnav reports only the physical number of the active stream, and several logical
        // streams of different codings can share one: keep what we set unless the VM's active
        // stream shows otherwise.
        logical = std::clamp(m_state.audioStream, 0, 7);
        const int active = dvdnav_get_active_audio_stream(nav);
        if (m_state.audioPhysical[std::size_t(logical)] < 0 || m_state.audioPhysical[std::size_t(logical)] != active) {
            for (int s = 0; s < 8; ++s) {
                if (m_state.audioPhysical[std::size_t(s)] >= 0 && m_state.audioPhysical[std::size_t(s)] == active) {
                    logical = s;
                    break;
                }
            }
        }
    }
    if (m_state.domain == NavDomain::Title)
        m_state.audioStream = logical;
    // The plan goes with every block read from here on; the sound follows it as it is heard.
    for (int s = 0; s < 8; ++s) {
        const int physical = m_state.audioPhysical[std::size_t(s)];
        const int base = familyBase(dvdnav_audio_stream_format(nav, std::uint8_t(s)));
        m_audioPlan.streams[std::size_t(s)] = physical >= 0 && base >= 0 ? base + physical : NoAudioStream;
    }
    const int id = m_audioPlan.streams[std::size_t(logical)];
    m_audioPlan.chosen = id;
    if (id != m_state.audioStreamId) {
        qCInfo(lcNav) << "audio stream" << logical << "-> sub-stream" << Qt::hex << id;
        m_state.audioStreamId = id;
    }
}

void NavReader::updateSubpicture()
{
    dvdnav_t *nav = m_nav.get();
    for (int s = 0; s < 32; ++s)
        m_state.subpicturePhysical[std::size_t(s)] = dvdnav_get_spu_logical_stream(nav, std::uint8_t(s));
    const int active = dvdnav_get_active_spu_stream(nav);
    if (m_state.domain == NavDomain::Title && active >= 0) {
        m_state.subpictureOn = (active & 0x80) == 0;
        const int physical = active & 0x1f;
        int logical = std::clamp(m_state.subpictureStream, 0, 31);
        if (m_state.subpicturePhysical[std::size_t(logical)] != physical) {
            for (int s = 0; s < 32; ++s) {
                if (m_state.subpicturePhysical[std::size_t(s)] == physical) {
                    logical = s;
                    break;
                }
            }
        }
        m_state.subpictureStream = logical;
    }
}

void NavReader::applyPendingResume()
{
    if (!m_pendingResume)
        return;
    const NavPosition position = *m_pendingResume;
    if (m_state.domain != NavDomain::Title || m_state.title != position.title) {
        // The disc went elsewhere first (pre-commands, a warning screen): give up after a while.
        if (++m_pendingCells > 16)
            m_pendingResume.reset();
        return;
    }
    m_pendingResume.reset();
    if (position.time) {
        if (dvdnav_time_search(m_nav.get(), std::uint64_t(position.time->count())) != DVDNAV_STATUS_OK)
            qCInfo(lcNav) << "time not reachable:" << dvdnav_err_to_string(m_nav.get());
    } else if (position.sector > 0) {
        if (dvdnav_sector_search(m_nav.get(), position.sector, SEEK_SET) != DVDNAV_STATUS_OK)
            qCInfo(lcNav) << "resume point not reachable:" << dvdnav_err_to_string(m_nav.get());
    }
    runSetStn(position.audio, position.subpicture, position.subpicture >= 0 ? std::optional<bool>(position.subpictureOn) : std::nullopt,
              position.angle);
    newTimeline(true);
}

void NavReader::newTimeline(bool flush)
{
    m_serial = ++m_serialCounter;
    m_offset = Ticks90k(0);
    m_previousEnd.reset();
    if (flush) {
        // A user jump: a damaged area skipped before is behind us.
        m_damageReach = 0;
        m_damageSkips = 0;
        m_readAgainUntil.reset();
        m_gapPending = false;
        m_scanShownTime.reset(); // a scan goes on from the new place without waiting for the way there
        toOutput([&](NavOutput &output) { output.onFlush(m_serial); });
    }
}

void NavReader::holdStill(int length)
{
    int serial;
    bool first;
    std::uint64_t commands; // a command from here on ends the wait (it may already have come)
    {
        std::lock_guard lock(m_navMutex);
        first = !m_inStill;
        m_inStill = true;
        m_state.stillIndefinite = length >= 0xff;
        serial = m_serial;
        publish();
    }
    {
        std::lock_guard lock(m_commandMutex);
        commands = m_commands;
    }
    if (first) {
        toOutput([&](NavOutput &output) { output.onStill(serial); });
        waitIdle(std::chrono::milliseconds(1000));
    }
    std::unique_lock lock(m_commandMutex);
    const auto woken = [&] { return m_stopping || m_commands != commands || !m_queue.empty(); };
    if (length >= 0xff) {
        m_wake.wait(lock, woken);
        return; // a command came: the next event says whether the still goes on
    }
    if (!m_wake.wait_for(lock, std::chrono::seconds(length), woken)) {
        lock.unlock();
        std::lock_guard nav(m_navMutex);
        dvdnav_still_skip(m_nav.get());
    }
}

void NavReader::fail(const char *what)
{
    throw DvdError(std::string(what) + ": " + dvdnav_err_to_string(m_nav.get()));
}

void NavReader::ensureRunning()
{
    // At the disc's end libdvdnav stops its VM while the queued tail still plays; a command in
    // that time needs the VM back, and the next block read restarts it (from first play).
    if (m_state.domain != NavDomain::Stopped)
        return;
    // Restarting by reading on leaves libdvdnav 6.1.1 stopping again at once; a reset works.
    if (dvdnav_reset(m_nav.get()) != DVDNAV_STATUS_OK)
        fail("Cannot restart the disc");
    std::array<std::uint8_t, DVD_VIDEO_LB_LEN> scratch{};
    for (int i = 0; i < 64 && m_state.domain == NavDomain::Stopped; ++i) {
        int event = DVDNAV_NOP, length = 0;
        if (readNextBlock(m_nav.get(), scratch.data(), &event, &length) != DVDNAV_STATUS_OK)
            fail("Cannot restart the disc");
        QString error;
        int still = 0;
        if (event != DVDNAV_STOP)
            handleEvent(event, scratch.data(), error, still);
    }
    if (m_state.domain == NavDomain::Stopped)
        throw DvdError("The disc has stopped");
}

ReadPlace NavReader::readPlace() const
{
    dvdnav_t *nav = m_nav.get();
    ReadPlace place;
    place.titleSet = m_state.titleSet;
    if (dvdnav_is_domain_vts(nav))
        place.kind = VobKind::TitleSetTitles;
    else if (dvdnav_is_domain_vtsm(nav))
        place.kind = VobKind::TitleSetMenu;
    else
        place.kind = VobKind::VideoManager;
    if (place.kind == VobKind::VideoManager)
        place.titleSet = 0;
    // The folder is a VIDEO_TS directory, or holds one.
    QDir folder(m_directory);
    if (!folder.exists(QStringLiteral("VIDEO_TS.IFO")) && folder.exists(QStringLiteral("VIDEO_TS")))
        folder.cd(QStringLiteral("VIDEO_TS"));
    const QString set = QString::number(place.titleSet).rightJustified(2, QLatin1Char('0'));
    place.titleParts = 1;
    for (int part = 2; part <= 9 && folder.exists(QStringLiteral("VTS_%1_%2.VOB").arg(set).arg(part)); ++part)
        place.titleParts = part;
    return place;
}

void NavReader::playOut(std::uint64_t commands)
{
    // A minute of playing time at most (an output that never drains must not keep playback
    // alive), but however long the viewer pauses: a pause in the disc's last seconds must not
    // end it. The output's wait comes back as the pause begins and as it ends, so the minute
    // starts again from the resume.
    constexpr auto PlayingTime = std::chrono::minutes(1);
    // While paused the wait is for the resume: this only bounds one call to the output.
    constexpr auto WhilePaused = std::chrono::hours(1);
    auto deadline = m_now() + PlayingTime;
    bool wasPaused = false;
    for (;;) {
        if (stopRequested())
            return;
        {
            std::lock_guard lock(m_commandMutex);
            if (m_commands != commands)
                return;
        }
        bool paused = false;
        toOutput([&](NavOutput &output) { paused = output.holding(); });
        const auto now = m_now();
        if (paused || wasPaused)
            deadline = now + PlayingTime;
        else if (now >= deadline)
            return;
        wasPaused = paused;
        const auto timeout = paused ? std::chrono::milliseconds(WhilePaused) : std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        bool idle = false;
        bool called = false;
        toOutput([&](NavOutput &output) {
            called = true;
            idle = output.waitIdle(timeout);
        });
        if (idle || !called)
            return;
    }
}

void NavReader::leaveStill()
{
    // A title or chapter jump during a still would leave that still pending in the new place.
    // dvdnav_still_skip cannot clear it: it also arms a skip of the next still that libdvdnav
    // reaches, which after a jump is the new place's own - a menu called then would be passed
    // over and its post command (often Exit) would stop the disc. A command that does nothing,
    // run as a button's, clears the pending still and nothing else.
    if (!m_inStill && !dvdnav_get_next_still_flag(m_nav.get()))
        return;
    vm_cmd_t nothing{};
    int32_t button = 1;
    if (dvdnav_get_current_highlight(m_nav.get(), &button) != DVDNAV_STATUS_OK || button <= 0)
        button = 1;
    dvdnav_button_activate_cmd(m_nav.get(), button, &nothing);
}

template <class Action>
void NavReader::jump(const char *what, Action action)
{
    // The old picture and sound stop now, and a reader waiting on a full queue comes back; the
    // reader takes the new place as soon as it is free of the disc.
    const auto command = [this, what, action] {
        ensureRunning();
        leaveStill();
        const bool done = action(m_nav.get()) == DVDNAV_STATUS_OK;
        m_inStill = false;
        m_pendingResume.reset();
        // Even a refused jump needs a timeline above the flush, or nothing more would play.
        newTimeline(true);
        if (!done)
            fail(what);
    };
    enqueue(Flush::Yes, [this, command] {
        m_unreadJump = command;
        command();
    });
}

void NavReader::playTitle(int title)
{
    jump("Cannot play the title", [title](dvdnav_t *nav) { return dvdnav_title_play(nav, title); });
}

void NavReader::playChapter(int title, int chapter)
{
    jump("Cannot play the chapter", [title, chapter](dvdnav_t *nav) { return dvdnav_part_play(nav, title, chapter); });
}

void NavReader::callMenu(int menuId)
{
    jump("Cannot show the menu", [menuId](dvdnav_t *nav) { return dvdnav_menu_call(nav, DVDMenuID_t(menuId)); });
}

void NavReader::seekTime(int title, Ticks90k time)
{
    const Ticks90k to = std::max(Ticks90k(0), time);
    enqueue(Flush::Yes, [this, title, to] {
        NavPosition position;
        position.title = title;
        position.time = to;
        m_unreadJump = [this, position] { resumeHere(position); };
        if (m_state.domain == NavDomain::Title && m_state.title == title && machineInTitle(title)) {
            leaveStill();
            const bool done = dvdnav_time_search(m_nav.get(), std::uint64_t(to.count())) == DVDNAV_STATUS_OK;
            m_inStill = false;
            m_pendingResume.reset();
            newTimeline(true);
            if (!done)
                fail("Cannot seek");
            return;
        }
        // The reader has already left the title the viewer still sees (it runs ahead, and at
        // the title's end it is in what comes next): play the title again and search once it
        // starts.
        resumeHere(position);
    });
}

bool NavReader::runSetStn(int audio, int subpicture, std::optional<bool> subpictureOn, int angle)
{
    if (audio < 0 && subpicture < 0 && !subpictureOn && angle < 0)
        return true;
    // The subpicture field sets stream and display together: what is not changed stays.
    std::optional<dvd::SubpictureSetting> subpictureSetting;
    if (subpicture >= 0 || subpictureOn)
        subpictureSetting = dvd::SubpictureSetting{subpicture >= 0 ? subpicture : m_state.subpictureStream,
                                                   subpictureOn.value_or(m_state.subpictureOn)};
    vm_cmd_t command = dvd::setStreamsCommand(audio >= 0 ? std::optional<int>(audio) : std::nullopt, subpictureSetting,
                                              angle >= 1 ? std::optional<int>(angle) : std::nullopt);
    int32_t button = 1;
    if (dvdnav_get_current_highlight(m_nav.get(), &button) != DVDNAV_STATUS_OK || button <= 0)
        button = 1;
    if (dvdnav_button_activate_cmd(m_nav.get(), button, &command) != DVDNAV_STATUS_OK)
        return false;
    if (audio >= 0)
        m_state.audioStream = audio;
    if (subpicture >= 0)
        m_state.subpictureStream = subpicture;
    if (subpictureOn)
        m_state.subpictureOn = *subpictureOn;
    if (angle >= 1)
        m_state.angle = angle;
    updateAudio();
    if (audio >= 0)
        toOutput([this](NavOutput &output) { output.onAudioChoice(m_audioPlan, m_blocks + 1); });
    publish();
    return true;
}

void NavReader::setStreams(int audio, int subpicture, std::optional<bool> subpictureOn, int angle)
{
    const StreamChoice choice{audio, subpicture, subpictureOn, angle};
    {
        // The choice shows at once, whether it runs now or after the read under way.
        std::lock_guard lock(m_snapshotMutex);
        m_history.choose(choice);
    }
    runOrQueue(WakesStill::Yes, [this, choice] {
        {
            std::lock_guard lock(m_snapshotMutex);
            m_history.chosenRan();
        }
        if (!runSetStn(choice.audio, choice.subpicture, choice.subpictureOn, choice.angle)) {
            publish();
            fail("Cannot change the stream");
        }
    });
    // Queued or not, the state shown has changed: whoever follows it looks now.
    toOutput([](NavOutput &output) { output.onStateChanged(); });
}

void NavReader::resumeAt(const NavPosition &position)
{
    enqueue(Flush::Yes, [this, position] {
        m_unreadJump = [this, position] { resumeHere(position); };
        resumeHere(position);
    });
}

void NavReader::resumeHere(const NavPosition &position)
{
    ensureRunning();
    leaveStill();
    const bool done = dvdnav_part_play(m_nav.get(), position.title, std::max(1, position.chapter)) == DVDNAV_STATUS_OK;
    m_inStill = false;
    if (done) {
        m_pendingResume = position;
        m_pendingCells = 0;
    }
    newTimeline(true);
    if (!done)
        qCInfo(lcNav) << "resume point not playable:" << dvdnav_err_to_string(m_nav.get());
}

bool NavReader::hasButton(int button) const
{
    if (!m_state.hasPci || (m_state.pci.hli.hl_gi.hli_ss & 0x3) == 0 || button < 1 || button > int(m_state.pci.hli.hl_gi.btn_ns))
        return false;
    // The packet's buttons are its program chain's: once the machine has gone on to another
    // (a menu's post command has run, its events not read yet), a button's command would run
    // there, where its links name other places.
    if (machinePlace() != m_pciPlace) {
        qCInfo(lcNav) << "button" << button << "not used: the disc has left the menu it belongs to";
        return false;
    }
    return true;
}

void NavReader::selectButton(int button)
{
    {
        // The selection shows at once, whether it runs now or after the read under way.
        std::lock_guard lock(m_snapshotMutex);
        m_history.selectionAsked(button);
    }
    // A timed still keeps its length: a selection does not wake it.
    runOrQueue(WakesStill::No, [this, button] {
        if (hasButton(button) && dvdnav_button_select(m_nav.get(), &m_state.pci, button) == DVDNAV_STATUS_OK)
            m_state.button = button;
        // Counted in the publication that shows its outcome, so that the state never shows
        // neither the selection asked for nor what came of it.
        ++m_selectionsToCount;
        publish();
    });
}

void NavReader::activateButton(int button)
{
    // A button's command may jump to another title set (an IFO read): the reader runs it. What is
    // queued of the menu goes at once, as for any user jump.
    enqueue(Flush::Yes, [this, button] {
        const bool done = hasButton(button) && dvdnav_button_select_and_activate(m_nav.get(), &m_state.pci, button) == DVDNAV_STATUS_OK;
        if (done) {
            m_state.button = button;
            m_pendingResume.reset();
        } else if (button == 0 && m_inStill && !hasButton(1)) {
            // No button at all in a still: the viewer ends the still, as its own time would.
            // libdvdnav's button call cannot (it refuses a picture without highlight
            // information), and libdvdnav is in the still, so the skip ends this one.
            dvdnav_still_skip(m_nav.get());
            m_pendingResume.reset();
        }
        // Out of a still, if it waits in one: the button's command runs as the reader goes on.
        newTimeline(true);
        publish();
    });
}

} // namespace engine
