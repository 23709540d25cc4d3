/*
 * Parses the benchmark's arguments in one pass from left to right, starting from the defaults in
 * Options. Options that take a value advance the index past it themselves. The first argument that
 * does not fit ends the parse with an error text that carries the usage, so a caller gets either
 * complete options or none. A repeated option overwrites the earlier one.
 */
#include "bench/benchoptions.h"

#include <cstdlib>
#include <string_view>

namespace bench {

namespace {

constexpr const char *Usage =
    "usage: cordalune-bench --dir PATH_TO_VIDEO_TS [--title N] [--mode decode|realtime] [--seconds S]\n"
    "                       [--display] [--osd none|idle|message] [--volume PERCENT] [--speed RATE] [--no-chapter-jumps] [--jumps N]\n"
    "                       [--deinterlace field|frame] [--deinterlacer bwdif|libavfilter-bwdif|yadif] [--trace]";

// Accepts text only if strtod consumes all of it: "12x" stops at the x and fails, and empty text
// fails because end never moves. `out` is written even on failure, so callers must look at the
// result first.
bool toNumber(const char *text, double &out)
{
    char *end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

} // namespace

std::optional<Options> parseOptions(int argc, char **argv, std::string &error)
{
    Options options;
    bool haveDir = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Tested before every argv[++i], which keeps the index inside argv when an option comes
        // last without its value.
        const bool hasValue = i + 1 < argc;
        // Fresh for each argument, so no number carries over from an earlier option.
        double number = 0;
        if (arg == "--dir" && hasValue) {
            options.dir = QString::fromLocal8Bit(argv[++i]);
            haveDir = true;
        } else if (arg == "--title" && hasValue && toNumber(argv[++i], number) && number >= 1 && number <= 99) {
            // The range was tested before the fraction is cut off: 2.9 selects title 2, while 99.5
            // is refused.
            options.title = int(number);
        } else if (arg == "--mode" && hasValue) {
            const std::string_view mode = argv[++i];
            if (mode == "decode")
                options.mode = Mode::Decode;
            else if (mode == "realtime")
                options.mode = Mode::Realtime;
            else {
                // The index already stands on the value here, so the message names the value and
                // not the option.
                error = "unknown mode '" + std::string(mode) + "'\n" + Usage;
                return std::nullopt;
            }
        } else if (arg == "--seconds" && hasValue && toNumber(argv[++i], number) && number > 0) {
            options.seconds = number;
        } else if (arg == "--osd" && hasValue) {
            const std::string_view load = argv[++i];
            if (load == "none")
                options.osd = OsdLoad::None;
            else if (load == "idle")
                options.osd = OsdLoad::Idle;
            else if (load == "message")
                options.osd = OsdLoad::Message;
            else {
                error = "unknown --osd '" + std::string(load) + "'\n" + Usage;
                return std::nullopt;
            }
        } else if (arg == "--deinterlace" && hasValue) {
            const std::string_view rate = argv[++i];
            if (rate == "field")
                options.deinterlacing.rate = engine::Deinterlacer::Rate::Field;
            else if (rate == "frame")
                options.deinterlacing.rate = engine::Deinterlacer::Rate::Frame;
            else {
                error = "unknown --deinterlace '" + std::string(rate) + "'\n" + Usage;
                return std::nullopt;
            }
        } else if (arg == "--deinterlacer" && hasValue) {
            const std::string_view filter = argv[++i];
            if (filter == "bwdif")
                options.deinterlacing.filter = engine::Deinterlacer::Filter::Bwdif;
            else if (filter == "yadif")
                options.deinterlacing.filter = engine::Deinterlacer::Filter::Yadif;
            else if (filter == "libavfilter-bwdif")
                options.deinterlacing.filter = engine::Deinterlacer::Filter::LibavfilterBwdif;
            else {
                error = "unknown --deinterlacer '" + std::string(filter) + "'\n" + Usage;
                return std::nullopt;
            }
        } else if (arg == "--volume" && hasValue && toNumber(argv[++i], number) && number >= 0 && number <= 100) {
            options.volume = int(number);
        } else if (arg == "--speed" && hasValue && toNumber(argv[++i], number) && (number >= 0.5 || number <= -2) && number <= 16
                   && number >= -16) {
            // Accepts 0.5 to 16 forward and -16 to -2 backward. Everything between -2 and 0.5 is
            // refused, so 0 and -1 are errors.
            options.speed = number;
        } else if (arg == "--display") {
            options.display = true;
        } else if (arg == "--jumps" && hasValue && toNumber(argv[++i], number) && number >= 1 && number <= 1000) {
            options.jumps = int(number);
        } else if (arg == "--no-chapter-jumps") {
            options.chapterJumps = false;
        } else if (arg == "--trace") {
            options.trace = true;
        } else {
            // Also where a known option ends up when its value is missing or out of range. With
            // "--title 0" the condition has already moved the index on, but arg still holds
            // "--title", so no later branch matches and the message names the option.
            error = "bad argument '" + std::string(arg) + "'\n" + Usage;
            return std::nullopt;
        }
    }
    // Can only be judged after the loop, since --dir may stand anywhere among the arguments.
    if (!haveDir) {
        error = std::string("--dir is required\n") + Usage;
        return std::nullopt;
    }
    return options;
}

} // namespace bench
