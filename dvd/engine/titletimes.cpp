#include "dvd/engine/titletimes.h"

namespace engine {

namespace {

int bcd(std::uint8_t byte) { return (byte >> 4) * 10 + (byte & 0x0f); }

} // namespace

Ticks90k playbackTime(const dvd_time_t &time)
{
    using std::chrono::hours, std::chrono::minutes, std::chrono::seconds;
    const int frames = bcd(time.frame_u & 0x3f);
    // The same rule libdvdnav's time search uses, so both agree on where a time falls.
    const Ticks90k frame(time.frame_u & 0x80 ? 3000 : 3600);
    return hours(bcd(time.hour)) + minutes(bcd(time.minute)) + seconds(bcd(time.second)) + frames * frame;
}

TitleTimes titleTimesOf(const ifo_handle_t &vts, int vtsTitle)
{
    const vts_ptt_srpt_t *parts = vts.vts_ptt_srpt;
    const pgcit_t *chains = vts.vts_pgcit;
    if (!parts || !chains || !parts->title || !chains->pgci_srp || vtsTitle < 1 || vtsTitle > parts->nr_of_srpts)
        return {};
    const ttu_t &title = parts->title[vtsTitle - 1];
    if (!title.ptt)
        return {};

    TitleTimes times;
    Ticks90k at{0};
    for (int i = 0; i < title.nr_of_ptts; ++i) {
        const ptt_info_t &part = title.ptt[i];
        if (part.pgcn < 1 || part.pgcn > chains->nr_of_pgci_srp)
            return {};
        const pgc_t *pgc = chains->pgci_srp[part.pgcn - 1].pgc;
        if (!pgc || !pgc->program_map || !pgc->cell_playback || part.pgn < 1 || part.pgn > pgc->nr_of_programs)
            return {};
        // A program runs from its entry cell up to the next program's, the last one to the
        // chain's last cell.
        const int first = pgc->program_map[part.pgn - 1];
        const int end = part.pgn < pgc->nr_of_programs ? pgc->program_map[part.pgn] : pgc->nr_of_cells + 1;
        if (first < 1 || end <= first || end > pgc->nr_of_cells + 1)
            return {};
        times.chapterStarts.push_back(at);
        for (int cell = first; cell < end; ++cell) {
            const cell_playback_t &c = pgc->cell_playback[cell - 1];
            // The cells of an angle block play one at a time: count the block once.
            if (c.block_type == BLOCK_TYPE_ANGLE_BLOCK && c.block_mode != BLOCK_MODE_FIRST_CELL)
                continue;
            at += playbackTime(c.playback_time);
        }
    }
    times.length = at;
    return times;
}

} // namespace engine
