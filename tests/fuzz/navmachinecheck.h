#pragma once
// The disc's navigation machine (libdvdnav's VM) running a disc's own commands and tables: a small
// authored folder is copied into a scratch folder, and an input overlays the bytes that steer the
// machine (every program chain's pre, post and cell commands, its next/previous/up links, still
// time and playback mode, program map and each cell's block flags and command number, and the
// button table of every NAV pack in the menu VOBs). The machine then plays through libdvdnav with a
// budget of calls, acting at stills and now and then as a viewer would (buttons, menus, chapter
// steps, from the input's first bytes), and asking what the reader asks after each event.
//
// Rules: every call returns (a machine that links round without a block must end; a hang is the
// fuzzer's timeout or the test's watchdog), events are ones libdvdnav defines, and every data
// block is a whole sector. Crashes and sanitizer reports are findings by themselves.

#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace navmachine {

// A run of bytes the input may change: `length` bytes at `offset` in `file`, written alike at every
// offset of `copies` (a NAV pack's button table is the same in each pack of a menu).
struct Region {
    std::string name; // "VIDEO_TS.IFO first-play pre", "VTS_01_0.IFO title pgc 1 cells"...
    QString file;
    std::vector<std::uint32_t> offsets;
    std::uint32_t length = 0;
};

struct Disc {
    QString folder;             // the scratch copy the machine plays
    std::vector<Region> regions; // in input order
    std::string pristine;       // every region's bytes as authored, in order: the seed
};

// Input layout: this many bytes of viewer actions, then the overlay, region after region.
constexpr std::size_t ActionBytes = 8;

// Copies `fixture` (a VIDEO_TS folder; title VOBs are linked, not copied) into `scratch` and finds
// its regions; an error in words, or "".
std::string prepare(const QString &fixture, const QString &scratch, Disc &disc);

// The seed input: no action but the first button, every region as authored.
std::string seedOf(const Disc &disc);

// The input with the region named `name` starting with `bytes` (for hand-made cases).
std::string withRegion(const Disc &disc, const std::string &input, const std::string &name, const std::string &bytes);

struct Outcome {
    std::string broken;     // a rule broken, in words; "" when none was
    int calls = 0;          // dvdnav_get_next_block calls made
    int blocks = 0;         // data blocks among them
    bool stopped = false;   // the machine stopped (DVDNAV_STOP, or a start that ended)
    std::string error;      // libdvdnav's words where a call failed
    bool navigationBroken = false; // the player's libdvdnav stopped the disc for breaking a rule
};

// Writes the input over the pristine regions and plays the folder for at most `budget` calls.
Outcome run(const Disc &disc, std::span<const std::uint8_t> input, int budget = 3000);

} // namespace navmachine
