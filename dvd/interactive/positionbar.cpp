/*
 * Turns a navigation snapshot into position bar values and converts between times and pixel
 * columns. PositionBar::of takes the length, position and chapter starts; barGeometry sends those
 * times through barColumn, and barTimeAt goes the other way for a column.
 */
#include "dvd/interactive/positionbar.h"

#include <algorithm>

namespace interactive {

std::optional<PositionBar> PositionBar::of(const engine::NavSnapshot &state)
{
    if (state.domain != engine::NavDomain::Title || state.titleLength.count() <= 0)
        return std::nullopt;
    PositionBar bar;
    bar.length = state.titleLength;
    bar.position = std::clamp(state.titleTime, engine::Ticks90k(0), state.titleLength);
    // Keeps the copy below inside the array; a negative count gives no chapters.
    const int count = std::clamp(state.chapterCount, 0, engine::NavSnapshot::MaxChapters);
    bar.chapterStarts.assign(state.chapterStarts.begin(), state.chapterStarts.begin() + count);
    return bar;
}

int barColumn(engine::Ticks90k time, engine::Ticks90k length, const QRect &track)
{
    if (length.count() <= 0 || track.width() < 2)
        return track.left();
    const std::int64_t t = std::clamp<std::int64_t>(time.count(), 0, length.count());
    const std::int64_t span = track.width() - 1;
    // Half the length is added so the division rounds to the nearest column, which makes up for
    // the truncation in barTimeAt: with length 1000 and a track 8 wide, column 3 gives time 428,
    // and 428 gives 3496 / 1000 = 3 again, not 2.
    return track.left() + int((t * span + length.count() / 2) / length.count());
}

PositionBarGeometry barGeometry(const PositionBar &bar, const QRect &track)
{
    PositionBarGeometry geometry;
    geometry.track = track;
    for (std::size_t i = 1; i < bar.chapterStarts.size(); ++i)
        geometry.ticks.push_back(barColumn(bar.chapterStarts[i], bar.length, track));
    geometry.position = barColumn(bar.position, bar.length, track);
    return geometry;
}

engine::Ticks90k barTimeAt(int x, engine::Ticks90k length, const QRect &track)
{
    if (length.count() <= 0 || track.width() < 2)
        return engine::Ticks90k(0);
    const std::int64_t column = std::clamp(x - track.left(), 0, track.width() - 1);
    return engine::Ticks90k(column * length.count() / (track.width() - 1));
}

} // namespace interactive
