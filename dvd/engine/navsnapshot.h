#pragma once
// The navigation state as the UI sees it (a copy the reader publishes), and the stamp that ties
// a block, and the picture made from it, to the state it was read under. Plain values: they
// cross from the reader process to the player as they are.

#include "dvd/engine/mediatime.h"

#include <array>
#include <cstdint>
#include <type_traits>

extern "C" {
#include <dvdnav/dvdnav.h>
}

namespace engine {

enum class NavDomain { Starting, FirstPlay, VmgMenu, VtsMenu, Title, Stopped };

// What one answer of the engine describes. The reader runs ahead of the picture, so an answer
// is either the picture on screen, or - after a jump, until the new place has a picture - the
// place the jump reached (its first block: read, not shown yet), or, before anything was read,
// the reader's own state. Never a mix: every field is that one moment's, but the stream
// choices, which the viewer changes at once, and which are always the newest.
enum class NavMoment : std::uint8_t { Reading, OnScreen, Reached };

// Where a block came from, packed into 64 bits so it can ride through FFmpeg with the picture
// (AVCodecContext::reordered_opaque): the version of the navigation state it was read under
// (bits 32-62) and its sector in the program chain (bits 0-31).
struct NavStamp {
    int version = 0;
    std::uint32_t sector = 0;

    std::int64_t pack() const { return std::int64_t(version & 0x7fffffff) << 32 | std::int64_t(sector); }
    static NavStamp unpack(std::int64_t value) { return {int((value >> 32) & 0x7fffffff), std::uint32_t(value & 0xffffffff)}; }
};

struct NavSnapshot {
    NavDomain domain = NavDomain::Starting;
    int titleSet = 0;
    int title = 0;   // title domain only
    int chapter = 0; // title domain only
    int menuId = 0;  // menu domains only
    std::uint32_t sector = 0; // reader's position in the program chain
    std::uint32_t pgcLength = 0;
    // Title domain: where in the title (the program chain's time of the VOBU, from its DSI) and
    // the title's length, both from the IFO's playback times. Zero elsewhere.
    Ticks90k titleTime{0};
    Ticks90k titleLength{0};
    // Title domain: where each of the title's chapters starts in it (chapter n at [n - 1]; the
    // first at zero, ascending, none past the length), from the same playback times. A fixed
    // array, so that the state stays plain data; a title has at most 99 chapters.
    static constexpr int MaxChapters = 99;
    int chapterCount = 0;
    std::array<Ticks90k, MaxChapters> chapterStarts{};
    // Title domain: the last NAV packet's VOBU, its first picture's PTS on the blocks' timeline
    // (offset applied) and its length, so that a picture's own time can be told from its PTS.
    Ticks90k vobuStart{0};
    Ticks90k vobuLength{0};

    // Audio: logical stream numbers, 0-7. physical -1 = not present in this program chain.
    int audioStream = 0;
    std::array<int, 8> audioPhysical{-1, -1, -1, -1, -1, -1, -1, -1};
    int audioStreamId = -1; // the sub-stream the demuxer plays

    int subpictureStream = 0;
    bool subpictureOn = false;
    std::array<int, 32> subpicturePhysical{};

    int angle = 1;
    int angleCount = 1;
    int aspect = 0; // 0 = 4:3, 3 = 16:9

    bool hasPci = false;
    pci_t pci{};
    bool hasClut = false;
    std::array<std::uint32_t, 16> clut{};
    int button = 0;
    user_ops_t restrictions{};
    bool inStill = false;
    bool stillIndefinite = false; // in a still that lasts until the viewer acts (a menu's wait)
    int scanStops = 0; // backward scans that ended by themselves at the title's start
    NavMoment moment = NavMoment::Reading; // set by the engine's answer; the reader's own is Reading
};

static_assert(std::is_trivially_copyable_v<NavSnapshot>);

} // namespace engine
