#pragma once
// The selected subpicture stream on a timeline: fragments or decoded units go in as the
// demuxer delivers them (ahead of the clock); the presenter asks what shows at a picture's time
// and gets the image to blend, rendered with the current colour table and button highlight.
//
// Not thread-safe: its owner serialises calls (the demuxer's pushes and the presenter's
// questions come from two threads in the engine).

#include "dvd/disc/highlight.h"
#include "dvd/disc/spuassembler.h"
#include "dvd/disc/subpicture.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <deque>
#include <optional>

namespace dvd {

class SubpictureTrack {
public:
    // One PES payload of the selected stream (after the sub-stream byte), with its PTS if the
    // packet had one, on the same 90 kHz timeline as the later questions.
    void pushFragment(const std::uint8_t *data, std::size_t size, std::optional<std::int64_t> pts);
    void push(Subpicture subpicture, std::int64_t pts);
    // On a flush, a stream change or a new disc.
    void clear();
    void setClut(const Clut &clut);

    // What shows at pts: the unit that started last at or before pts, unless it has ended, or
    // display is off and it is not forced. Units that can no longer show are dropped.
    const Subpicture *visibleAt(std::int64_t pts, bool displayOn);

    struct Overlay {
        QImage image; // ARGB32, rect's size
        QRect rect;   // video coordinates
        QRect visible; // the part of rect with any pixel not fully transparent (video coordinates)
    };
    // visibleAt rendered; the image is reused while unit, colours and highlight stay the same.
    std::optional<Overlay> overlayAt(std::int64_t pts, bool displayOn,
                                     const std::optional<Highlight> &highlight = std::nullopt);

private:
    struct Timed {
        Subpicture subpicture;
        std::int64_t start = 0;
        std::optional<std::int64_t> end;
        std::uint64_t id = 0;
    };
    static constexpr std::size_t kMaxQueued = 32;

    std::deque<Timed> units_;
    SubpictureAssembler assembler_;
    std::optional<std::int64_t> lastPts_;
    std::uint64_t nextId_ = 1;
    Clut clut_{};
    std::uint64_t clutVersion_ = 0;

    struct Cache {
        std::uint64_t id = 0;
        std::uint64_t clutVersion = 0;
        std::optional<Highlight> highlight;
        QImage image;
        QRect visible; // in the image's coordinates
    } cache_;
};

} // namespace dvd
