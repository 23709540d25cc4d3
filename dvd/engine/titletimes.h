#pragma once
// Where a title's chapters start and how long it runs, worked out from its title set's IFO: the
// cells of each chapter's program, angle blocks counted once.
//
// Why not libdvdnav's dvdnav_describe_title_chapters: 6.1.1 adds up only the first cell of a
// title's last chapter, so a film whose last chapter holds several cells (end credits cut into
// cells are common on commercial discs) comes out short, and seeks and the position bar stop
// before the film does. Its answer stays the fallback for an IFO this walk cannot follow.

#include "dvd/engine/mediatime.h"

#include <dvdread/ifo_types.h>
#include <vector>

namespace engine {

struct TitleTimes {
    Ticks90k length{0};
    std::vector<Ticks90k> chapterStarts; // chapter n at [n - 1]; empty when the IFO cannot say
};

// A cell's playing time as the IFO writes it (BCD hours, minutes, seconds and frames; the frame
// byte's high bits give the rate).
Ticks90k playbackTime(const dvd_time_t &time);

// Title `vtsTitle` of the title set (its number inside the set, from 1). Empty (no starts) when a
// chapter points outside the IFO's tables, as on a damaged disc.
TitleTimes titleTimesOf(const ifo_handle_t &vts, int vtsTitle);

} // namespace engine
