/*
 * Runs libdvdnav over a scratch copy of a disc whose navigation bytes are overlaid with an input.
 * prepare copies the folder, finds the navigation tables and button data, and stores them as
 * regions together with their original bytes. An input is the action bytes followed by the
 * regions' bytes in that order, which seedOf, withRegion and run all rely on, so a Disc must be
 * prepared first. run rewrites the files, opens the folder and fetches blocks up to a budget,
 * mixing in viewer acts taken from the action bytes.
 */
#include "tests/fuzz/navmachinecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dvdnav/dvdnav.h>

#include <cstdarg>
#include <memory>

#ifdef CORDALUNE_DVDNAV_NAVIGATION_CHECKED
extern "C" int cordalune_dvdnav_navigation_broken(dvdnav_t *nav); // scripts/dvdnav/playerregisters.c
#endif

namespace navmachine {

namespace {

constexpr std::uint32_t Sector = 2048;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Big-endian fields of an authored IFO; 0 outside it (the tables are the authoring tool's, so a
// short read only means a table is not there).
std::uint32_t be(const QByteArray &bytes, std::uint32_t at, int size)
{
    if (at + std::uint32_t(size) > std::uint32_t(bytes.size()))
        return 0;
    std::uint32_t value = 0;
    // The bytes 01 2C give 300. The cast to an unsigned byte matters where char is signed: 0x80
    // would otherwise extend into the upper bits.
    for (int i = 0; i < size; ++i)
        value = value << 8 | std::uint8_t(bytes[int(at) + i]);
    return value;
}

void add(std::vector<Region> &regions, std::string name, const QString &file, std::uint32_t offset, std::uint32_t length,
         std::uint32_t fileSize)
{
    // Absent tables show up as length zero and are dropped here, as are regions that end beyond
    // the file, so callers need not check for either.
    if (length == 0 || offset + length > fileSize)
        return;
    regions.push_back({std::move(name), file, {offset}, length});
}

// The regions of the program chain at byte `pgc` of `ifo`: its links, still and mode, its commands,
// program map and cells' flags and command numbers.
void addPgc(std::vector<Region> &regions, const std::string &name, const QString &file, const QByteArray &ifo, std::uint32_t pgc)
{
    const auto size = std::uint32_t(ifo.size());
    // A start of zero means there is no chain. The fixed part, up to 0xEC, must be in the file
    // before its counts and offsets are used.
    if (pgc == 0 || pgc + 0xEC > size)
        return;
    add(regions, name + " links", file, pgc + 0x9C, 6, size);
    add(regions, name + " still and mode", file, pgc + 0xA2, 2, size);
    const std::uint32_t programs = be(ifo, pgc + 0x02, 1), cells = be(ifo, pgc + 0x03, 1);
    // This offset, like the two below, is relative to the start of the chain, and zero means the
    // table is absent.
    if (const std::uint32_t table = be(ifo, pgc + 0xE4, 2)) {
        const std::uint32_t pre = be(ifo, pgc + table, 2), post = be(ifo, pgc + table + 2, 2),
                            cell = be(ifo, pgc + table + 4, 2);
        // Commands take 8 bytes each and follow an 8-byte header in the order pre, post, cell.
        // With two pre and one post command, post starts at table + 24 and cell at table + 32.
        add(regions, name + " pre", file, pgc + table + 8, 8 * pre, size);
        add(regions, name + " post", file, pgc + table + 8 + 8 * pre, 8 * post, size);
        add(regions, name + " cell commands", file, pgc + table + 8 + 8 * (pre + post), 8 * cell, size);
    }
    if (const std::uint32_t map = be(ifo, pgc + 0xE6, 2))
        add(regions, name + " program map", file, pgc + map, programs, size);
    if (const std::uint32_t playback = be(ifo, pgc + 0xE8, 2))
        for (std::uint32_t c = 0; c < cells; ++c)
            add(regions, name + " cell " + std::to_string(c + 1), file, pgc + playback + 24 * c, 4, size);
}

// Every chain of the program chain table at byte `pgcit`.
void addPgcit(std::vector<Region> &regions, const std::string &name, const QString &file, const QByteArray &ifo, std::uint32_t pgcit)
{
    const std::uint32_t count = be(ifo, pgcit, 2);
    // Entries of 8 bytes follow an 8-byte header, with the chain's offset in an entry's last four
    // bytes, counted from the table's start. The second entry's offset is thus read at pgcit + 20.
    // At most 64 chains are taken, whatever the count says.
    for (std::uint32_t i = 0; i < count && i < 64; ++i)
        addPgc(regions, name + " pgc " + std::to_string(i + 1), file, ifo, pgcit + be(ifo, pgcit + 8 + 8 * i + 4, 4));
}

// Every language unit's chains of the menu table at sector `sector`.
void addMenus(std::vector<Region> &regions, const std::string &name, const QString &file, const QByteArray &ifo, std::uint32_t sector)
{
    if (sector == 0)
        return;
    // The IFO gives this position in sectors, while the offsets inside the table are bytes: sector
    // 2 is byte 4096.
    const std::uint32_t ut = sector * Sector;
    const std::uint32_t units = be(ifo, ut, 2);
    for (std::uint32_t i = 0; i < units && i < 8; ++i)
        addPgcit(regions, name + " menus " + std::to_string(i + 1), file, ifo, ut + be(ifo, ut + 8 + 8 * i + 4, 4));
}

// The button table (PCI's highlight information) of every NAV pack of a menu VOB, as one region.
void addButtons(std::vector<Region> &regions, const QString &file, const QByteArray &vob)
{
    // The PCI's data starts after the pack header, system header and its packet's header and
    // sub-stream byte (0x2D); its highlight information follows 0x60 bytes of general and
    // angle information: 0x16 of general highlight, 0x18 of colours, 36 buttons of 18 bytes.
    constexpr std::uint32_t Pci = 0x2D, Highlight = 0x60, Length = 0x16 + 0x18 + 36 * 18;
    // Length comes to 694 bytes. The region has one offset per NAV pack, so a single stretch of
    // input is written to every pack of the VOB.
    Region buttons{QFileInfo(file).fileName().toStdString() + " buttons", file, {}, Length};
    // A NAV pack is recognised by the pack start code, a private stream 2 packet at 0x26 and
    // sub-stream 0, which is the PCI. A partial sector at the end is not looked at.
    for (std::uint32_t at = 0; at + Sector <= std::uint32_t(vob.size()); at += Sector)
        if (be(vob, at, 4) == 0x1BA && be(vob, at + 0x26, 4) == 0x1BF && be(vob, at + 0x2C, 1) == 0)
            buttons.offsets.push_back(at + Pci + Highlight);
    if (!buttons.offsets.empty())
        regions.push_back(std::move(buttons));
}

// Swallows libdvdnav's messages, which damaged tables would otherwise produce in great number.
void quiet(void *, dvdnav_logger_level_t, const char *, va_list) {}
const dvdnav_logger_cb QuietLogger{&quiet};

// Lets unique_ptr close the handle on every way out of run once the disc is open.
struct NavClose {
    void operator()(dvdnav_t *nav) const { dvdnav_close(nav); }
};

// Lists the events libdvdnav defines; run reports a value outside this list as broken behaviour.
bool knownEvent(int event)
{
    switch (event) {
    case DVDNAV_BLOCK_OK:
    case DVDNAV_NOP:
    case DVDNAV_STILL_FRAME:
    case DVDNAV_SPU_STREAM_CHANGE:
    case DVDNAV_AUDIO_STREAM_CHANGE:
    case DVDNAV_VTS_CHANGE:
    case DVDNAV_CELL_CHANGE:
    case DVDNAV_NAV_PACKET:
    case DVDNAV_STOP:
    case DVDNAV_HIGHLIGHT:
    case DVDNAV_SPU_CLUT_CHANGE:
    case DVDNAV_HOP_CHANNEL:
    case DVDNAV_WAIT: return true;
    default: return false;
    }
}

// What the reader asks after an event (the snapshot it publishes); the answers do not matter,
// only that asking survives the state the disc's data put the machine in.
void askAsTheReaderDoes(dvdnav_t *nav)
{
    int32_t title = 0, part = 0;
    dvdnav_current_title_info(nav, &title, &part);
    uint32_t position = 0, length = 0;
    dvdnav_get_position(nav, &position, &length);
    dvdnav_get_video_aspect(nav);
    dvdnav_get_restrictions(nav);
    dvdnav_get_active_audio_stream(nav);
    dvdnav_get_active_spu_stream(nav);
    dvdnav_get_audio_logical_stream(nav, 0);
    dvdnav_get_spu_logical_stream(nav, 0);
    dvdnav_audio_stream_format(nav, 0);
    int32_t button = 0;
    dvdnav_get_current_highlight(nav, &button);
    int32_t angle = 0, angles = 0;
    dvdnav_get_angle_info(nav, &angle, &angles);
    dvdnav_get_current_time(nav);
    dvdnav_get_next_still_flag(nav);
    dvdnav_is_domain_fp(nav);
    dvdnav_is_domain_vmgm(nav);
    dvdnav_is_domain_vtsm(nav);
    dvdnav_is_domain_vts(nav);
    // Chapters are asked for only when a title is current; in menus the title number can be zero.
    if (title > 0) {
        dvdnav_get_number_of_parts(nav, title, &part);
        uint64_t *times = nullptr;
        uint64_t duration = 0;
        // libdvdnav allocates the array of times and leaves freeing it to the caller.
        if (dvdnav_describe_title_chapters(nav, title, &times, &duration) > 0)
            free(times);
    }
}

// A viewer's act, chosen by `action`.
void act(dvdnav_t *nav, std::uint8_t action)
{
    pci_t *pci = dvdnav_get_current_nav_pci(nav);
    // The low three bits choose the act and the upper five, 0 to 31, its parameter. Action 10
    // gives act 2 with choice 1: select the button below, then activate it.
    const int choice = action >> 3;
    switch (action & 7) {
    case 0: dvdnav_button_activate(nav, pci); break;
    // As choice is at most 31, the buttons tried run from 1 to 32.
    case 1: dvdnav_button_select_and_activate(nav, pci, 1 + choice % 36); break;
    case 2:
        switch (choice % 4) {
        case 0: dvdnav_upper_button_select(nav, pci); break;
        case 1: dvdnav_lower_button_select(nav, pci); break;
        case 2: dvdnav_left_button_select(nav, pci); break;
        default: dvdnav_right_button_select(nav, pci); break;
        }
        dvdnav_button_activate(nav, pci);
        break;
    case 3: dvdnav_menu_call(nav, choice % 2 ? DVD_MENU_Root : DVD_MENU_Title); break;
    case 4: dvdnav_next_pg_search(nav); break;
    case 5: dvdnav_prev_pg_search(nav); break;
    case 6: dvdnav_title_play(nav, 1 + choice % 4); break;
    default: dvdnav_still_skip(nav); break;
    }
}

} // namespace

std::string prepare(const QString &fixture, const QString &scratch, Disc &disc)
{
    disc = {};
    const QDir source(fixture);
    if (!source.exists(QStringLiteral("VIDEO_TS.IFO")))
        return "no VIDEO_TS.IFO in " + fixture.toStdString();
    // Whatever the scratch folder held is deleted, so it must not be a folder whose contents
    // matter.
    QDir(scratch).removeRecursively();
    if (!QDir().mkpath(scratch))
        return "cannot make " + scratch.toStdString();
    disc.folder = scratch;
    std::vector<Region> regions;
    // Sorting by name fixes the order of the regions, and with it the meaning of each byte of an
    // input from one run to the next. It also keeps the regions of one file together.
    for (const QFileInfo &entry : source.entryInfoList(QDir::Files, QDir::Name)) {
        const QString name = entry.fileName();
        const QString target = QDir(scratch).filePath(name);
        // Title VOBs only play: linked. IFOs, BUPs and menu VOBs are rewritten for every input.
        const bool titleVob = name.endsWith(QLatin1String(".VOB")) && name != QLatin1String("VIDEO_TS.VOB")
                              && !name.endsWith(QLatin1String("_0.VOB"));
        // The link needs the absolute path, because a relative one would be resolved from the
        // scratch folder.
        if (titleVob ? !QFile::link(entry.absoluteFilePath(), target) : !QFile::copy(entry.absoluteFilePath(), target))
            return "cannot copy " + name.toStdString();
        // Backups give no regions of their own; run makes them anew from the rewritten IFOs.
        if (name.endsWith(QLatin1String(".BUP")))
            continue;
        const QByteArray bytes = readFile(entry.absoluteFilePath());
        const std::string file = name.toStdString();
        if (name == QLatin1String("VIDEO_TS.IFO")) {
            // The first-play chain is given as a byte offset, unlike the menu table on the next
            // line, which is given in sectors.
            addPgc(regions, file + " first-play", target, bytes, be(bytes, 0x84, 4));
            addMenus(regions, file, target, bytes, be(bytes, 0xC8, 4));
        } else if (name.endsWith(QLatin1String("_0.IFO"))) {
            const std::uint32_t pgcit = be(bytes, 0xCC, 4);
            // addPgcit does not test for zero itself, as addMenus does, so an absent table has to
            // be caught here.
            if (pgcit)
                addPgcit(regions, file + " titles", target, bytes, pgcit * Sector);
            addMenus(regions, file, target, bytes, be(bytes, 0xD0, 4));
        } else if (name.endsWith(QLatin1String("_0.VOB")) || name == QLatin1String("VIDEO_TS.VOB")) {
            addButtons(regions, target, bytes);
        }
    }
    if (regions.empty())
        return "no navigation found in " + fixture.toStdString();
    for (const Region &region : regions) {
        // A button region has several offsets, but only the bytes at its first one are kept. run
        // therefore writes the first pack's buttons into every pack, even for an unchanged seed.
        const QByteArray bytes = readFile(region.file);
        disc.pristine.append(bytes.constData() + region.offsets.front(), region.length);
    }
    disc.regions = std::move(regions);
    return {};
}

std::string seedOf(const Disc &disc)
{
    // With zero action bytes, each act activates the current button.
    return std::string(ActionBytes, '\0') + disc.pristine;
}

std::string withRegion(const Disc &disc, const std::string &input, const std::string &name, const std::string &bytes)
{
    std::string changed = input;
    std::size_t at = ActionBytes;
    for (const Region &region : disc.regions) {
        if (region.name == name) {
            // An input that ends before this region is extended, and the gap is filled with zeros
            // that then replace pristine bytes. Starting from seedOf avoids the gap. Bytes longer
            // than the region run on into the next one.
            if (changed.size() < at + bytes.size())
                changed.resize(at + bytes.size());
            changed.replace(at, bytes.size(), bytes);
            return changed;
        }
        at += region.length;
    }
    // An empty result means that no region has this name.
    return {};
}

Outcome run(const Disc &disc, std::span<const std::uint8_t> input, int budget)
{
    Outcome outcome;
    const std::uint8_t noActions[ActionBytes] = {};
    // An input shorter than the action bytes is ignored as a whole: the actions are zeros and
    // nothing is overlaid.
    const std::span<const std::uint8_t> actions = input.size() >= ActionBytes ? input.first(ActionBytes) : std::span(noActions);
    const std::span<const std::uint8_t> overlay = input.size() >= ActionBytes ? input.subspan(ActionBytes) : std::span<const std::uint8_t>();

    // The pristine bytes, then as many of the input's as there are; each IFO's BUP alike, so that
    // libdvdread's fall-back reads the same tables.
    std::size_t at = 0;
    QString openFile;
    std::unique_ptr<QFile> file;
    for (const Region &region : disc.regions) {
        // Neighbouring regions of one file share an open handle, which works because prepare lists
        // them file by file.
        if (region.file != openFile) {
            file = std::make_unique<QFile>(region.file);
            if (!file->open(QIODevice::ReadWrite)) {
                outcome.broken = "cannot rewrite " + region.file.toStdString();
                return outcome;
            }
            openFile = region.file;
        }
        // Starting from the pristine bytes each time removes what an earlier input left in the
        // files. If the overlay ends 4 bytes into an 8-byte region, the first 4 come from the
        // input and the last 4 stay original.
        std::string bytes = disc.pristine.substr(at, region.length);
        if (at < overlay.size())
            bytes.replace(0, std::min<std::size_t>(region.length, overlay.size() - at),
                          reinterpret_cast<const char *>(overlay.data()) + at,
                          std::min<std::size_t>(region.length, overlay.size() - at));
        for (const std::uint32_t offset : region.offsets) {
            file->seek(offset);
            file->write(bytes.data(), qint64(bytes.size()));
        }
        at += region.length;
    }
    // Closing the last file flushes its buffered writes before the IFOs are copied and libdvdnav
    // reads them.
    file.reset();
    for (const QString &ifo : QDir(disc.folder).entryList({QStringLiteral("*.IFO")}, QDir::Files)) {
        const QString path = QDir(disc.folder).filePath(ifo);
        const QString backup = QString(path).replace(QLatin1String(".IFO"), QLatin1String(".BUP"));
        // QFile::copy does not overwrite, so the old backup has to go first.
        QFile::remove(backup);
        QFile::copy(path, backup);
    }

    dvdnav_t *raw = nullptr;
    if (dvdnav_open2(&raw, nullptr, &QuietLogger, disc.folder.toUtf8().constData()) != DVDNAV_STATUS_OK) {
        if (raw)
            dvdnav_close(raw);
        // A disc that does not open is noted as an error and not as broken, since damaged tables
        // may well be refused.
        outcome.error = "the folder does not open";
        return outcome;
    }
    const std::unique_ptr<dvdnav_t, NavClose> nav(raw);
    dvdnav_set_readahead_flag(raw, 1);
    dvdnav_set_PGC_positioning_flag(raw, 1);

    std::uint8_t block[DVD_VIDEO_LB_LEN];
    std::size_t acted = 0;
    // The actions are used in a circle: after the last byte the first comes round again.
    const auto nextAction = [&] { return actions[acted++ % actions.size()]; };
    // The budget counts calls rather than blocks, so a disc that jumps about forever without
    // delivering data still ends.
    while (outcome.calls < budget) {
        int event = DVDNAV_NOP, length = 0;
        std::uint8_t *buffer = block;
        ++outcome.calls;
        if (dvdnav_get_next_block(raw, buffer, &event, &length) != DVDNAV_STATUS_OK) {
            outcome.error = dvdnav_err_to_string(raw);
            outcome.stopped = true;
            break;
        }
        if (!knownEvent(event)) {
            outcome.broken = "an event libdvdnav does not define: " + std::to_string(event);
            break;
        }
        if (event == DVDNAV_BLOCK_OK || event == DVDNAV_NAV_PACKET) {
            // Both kinds of event must deliver exactly one DVD sector.
            if (length != DVD_VIDEO_LB_LEN) {
                outcome.broken = "a data block of " + std::to_string(length) + " bytes";
                break;
            }
            ++outcome.blocks;
            // Now and then in the middle of playing, as a viewer presses a key.
            if (event == DVDNAV_NAV_PACKET && outcome.blocks % 97 == 0) {
                // Taken when a NAV packet is also a multiple of 97 in the block count. The state
                // is queried before the act, as after other events.
                askAsTheReaderDoes(raw);
                act(raw, nextAction());
            }
            continue;
        }
        askAsTheReaderDoes(raw);
        switch (event) {
        case DVDNAV_STOP: outcome.stopped = true; break;
        // libdvdnav keeps returning this event until it is told to go on, which would use up the
        // budget.
        case DVDNAV_WAIT: dvdnav_wait_skip(raw); break;
        case DVDNAV_STILL_FRAME: {
            const std::uint8_t action = nextAction();
            act(raw, action);
            // A still that the act left standing is passed, as its timer would.
            if (dvdnav_get_next_still_flag(raw))
                dvdnav_still_skip(raw);
            break;
        }
        default: break;
        }
        // A break inside the switch leaves only the switch, so the flag is needed to end the loop.
        if (outcome.stopped)
            break;
    }
#ifdef CORDALUNE_DVDNAV_NAVIGATION_CHECKED
    // Has to be asked while the handle is still open; it closes when the function returns.
    outcome.navigationBroken = cordalune_dvdnav_navigation_broken(raw) != 0;
#endif
    return outcome;
}

} // namespace navmachine
