#pragma once
// The command line of cordalune-bench.

#include "dvd/engine/deinterlacer.h"

#include <QString>
#include <optional>
#include <string>

namespace bench {

enum class Mode { Decode, Realtime };

// What the video area's on-screen display adds to each painted picture (realtime --display):
// nothing at all (no application object), the display asked each paint with nothing to show
// (as the widget does while nothing is shown), or three lines of it on every picture.
enum class OsdLoad { None, Idle, Message };

struct Options {
    QString dir;            // the VIDEO_TS folder (or the folder holding it)
    int title = 1;
    Mode mode = Mode::Decode;
    double seconds = 20;    // realtime: how long to play
    bool display = false;   // add what showing costs
    bool chapterJumps = true;
    int jumps = 15; // chapter jumps made (through the chapters in turn)
    bool trace = false;     // every picture shown and every jump asked, on stderr
    OsdLoad osd = OsdLoad::None;
    int volume = 100;       // realtime: the listener's volume, percent (100 leaves the samples alone)
    // --deinterlace field|frame, --deinterlacer bwdif|yadif: the program's own is field, bwdif.
    engine::Deinterlacer::Settings deinterlacing;
    double speed = 1;       // realtime: the playback speed; above 2 and below 0 a scan (negative: backward)
};

// nullopt with `error` set (the usage text included) when the arguments are wrong.
std::optional<Options> parseOptions(int argc, char **argv, std::string &error);

} // namespace bench
