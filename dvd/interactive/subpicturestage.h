#pragma once
// SubpictureStage: every subpicture stream of the disc on a timeline of its own, so that a
// switch of stream or display shows the new choice at once - the demuxer runs seconds ahead of
// the picture, and a stream that was only collected after the switch would stay blank until its
// next unit. The video area asks, each time it paints a picture, what to draw over it: the
// chosen stream at the picture's time, in the disc's colours, with the current button
// highlight. Painting composes rather than the presenter because a menu still gets no new
// picture when its highlight moves.
//
// Threads: packets and flushes arrive on the reader thread (flushes also on the UI thread, as
// it queues a jump); overlayAt runs on the UI thread. m_mutex guards the tracks and counts.

#include "dvd/disc/highlight.h"
#include "dvd/disc/subpicture.h"
#include "dvd/disc/subpicturetrack.h"
#include "dvd/engine/engine.h"
#include "dvd/engine/navreader.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

namespace interactive {

// What to show, taken from the navigation state that goes with the picture.
struct SubpictureChoice {
    int physical = -1;     // sub-stream 0x20 + physical; -1 shows nothing
    bool displayOn = false; // false: forced units only
    std::optional<dvd::Highlight> highlight;
    std::optional<dvd::Clut> clut; // nothing keeps the last colours

    friend bool operator==(const SubpictureChoice &, const SubpictureChoice &) = default;
};

// In a title: the selected logical stream's physical number and the display flag. In a menu:
// stream 0, shown (its units are the menu's button pictures), with the selected button's
// highlight while the packet defines buttons.
SubpictureChoice choiceFor(const engine::NavSnapshot &state);

class SubpictureStage final : public engine::SubpictureSink {
public:
    void onSubpicturePacket(const engine::QueuedPacket &packet) override;
    void onFlush(int serial) override;

    // What shows over the picture of `pts` on `serial`; nothing when the chosen stream has no
    // visible unit then, or its units belong to another timeline.
    std::optional<dvd::SubpictureTrack::Overlay> overlayAt(engine::Ticks90k pts, int serial, const SubpictureChoice &choice);

    std::uint64_t packets() const;
    // Changes whenever what overlayAt could answer may have changed (a packet, a flush): a
    // still picture is painted again when it does.
    std::uint64_t version() const;

private:
    struct Stream {
        dvd::SubpictureTrack track;
        int serial = -1; // the timeline its units are on
    };

    mutable std::mutex m_mutex;
    std::array<Stream, 32> m_streams;
    int m_flushSerial = 0;
    std::uint64_t m_packets = 0;
    std::uint64_t m_flushes = 0;
};

} // namespace interactive
