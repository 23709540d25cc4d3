#pragma once
// The command line of cordalune-bench.

#include <QString>
#include <optional>
#include <string>

namespace bench {

enum class Mode { Decode, Realtime };

struct Options {
    QString dir;            // the VIDEO_TS folder (or the folder holding it)
    int title = 1;
    Mode mode = Mode::Decode;
    double seconds = 20;    // realtime: how long to play
    bool display = false;   // add what showing costs
    bool chapterJumps = true;
    bool trace = false;     // every picture shown and every jump asked, on stderr
};

// nullopt with `error` set (the usage text included) when the arguments are wrong.
std::optional<Options> parseOptions(int argc, char **argv, std::string &error);

} // namespace bench
