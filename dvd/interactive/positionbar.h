#pragma once
// The position bar of the on-screen display: the title's length as a bar, a tick where each
// chapter after the first starts, the part played so far filled up to the picture's place. The
// geometry maps times to pixel columns of the bar's track and back, so painting and a click on
// the bar agree on every column.
//
// Plain values and functions; any thread.

#include "dvd/engine/mediatime.h"
#include "dvd/engine/navsnapshot.h"

#include <QRect>

#include <optional>
#include <vector>

namespace interactive {

struct PositionBar {
    engine::Ticks90k length{0};
    std::vector<engine::Ticks90k> chapterStarts; // chapter n at [n - 1], the first at zero
    engine::Ticks90k position{0};

    // What a title's state shows; nothing where the length is unknown (no bar to draw).
    static std::optional<PositionBar> of(const engine::NavSnapshot &state);
    friend bool operator==(const PositionBar &, const PositionBar &) = default;
};

struct PositionBarGeometry {
    QRect track;
    std::vector<int> ticks; // the column of each chapter start after the first
    int position = 0;       // the column the played part reaches
};

// The column of `time` on `track`: its left column at zero, its right one at the length.
int barColumn(engine::Ticks90k time, engine::Ticks90k length, const QRect &track);
PositionBarGeometry barGeometry(const PositionBar &bar, const QRect &track);
// The time of column `x` (held to the track's ends).
engine::Ticks90k barTimeAt(int x, engine::Ticks90k length, const QRect &track);

} // namespace interactive
