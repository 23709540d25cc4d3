#pragma once
// What the run measured, and its one line of JSON; the process's own CPU time and peak memory.

#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace bench {

struct Report {
    QString mode;
    int title = 1;
    bool display = false;
    QString osd = QStringLiteral("none"); // what the on-screen display adds (--osd)
    int volume = 100;
    double speed = 1; // as asked (--speed; negative: backward)
    double osdPaintUs = 0;      // realtime --display --osd: CPU per picture in the display's paint
    double osdFirstPaintUs = 0; // and in the first one, which renders the text
    std::uint64_t videoFrames = 0;
    double audioSeconds = 0;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakRssMb = 0;
    // Where the resident memory is at the end of the run, the engine still playing (the peak has
    // no breakdown): anonymous pages (heap, stacks, pictures, and library data written while
    // loading) against file pages (library code and constants, counted whole although other
    // processes may map the same pages).
    double rssAnonMb = 0, rssFileMb = 0;
    std::optional<double> firstFrameMs;
    std::vector<double> chapterJumpsMs; // one per jump, in the order made
    std::vector<double> chapterMotionMs; // the same jumps until the second picture shows
    std::optional<double> avOffsetMaxMs;
    std::uint64_t framesDropped = 0;
    int audioStreamId = -1;
    int displayWidth = 0, displayHeight = 0; // the pictures the engine converts to
    QString audioOutput;
};

QString toJson(const Report &report);

// User + system CPU of this process so far, and its peak resident set.
double processCpuSeconds();
double peakRssMb();
// Resident anonymous and file-backed megabytes now, from /proc/self/smaps_rollup (0 when
// unreadable).
void residentBreakdown(double &anonMb, double &fileMb);

using Stopwatch = std::chrono::steady_clock;
inline double msBetween(Stopwatch::time_point from, Stopwatch::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace bench
