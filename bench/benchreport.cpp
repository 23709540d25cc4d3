/*
 * Turns a finished Report into one line of JSON and supplies the process figures that go into it.
 * CPU time and peak memory come from getrusage, the split of resident memory from /proc. The
 * measuring functions keep no state: CPU time is a running total, so a caller takes it twice and
 * subtracts.
 */
#include "bench/benchreport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <sys/resource.h>

namespace bench {

namespace {

// Scales, rounds to a whole number and scales back: 12.345 with one decimal becomes 123.45, then
// 123, then 12.3. Halves round away from zero.
double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// A figure that was not measured becomes null, so its key stays in the output and cannot be
// mistaken for 0 ms.
QJsonValue optionalMs(const std::optional<double> &value)
{
    return value ? QJsonValue(rounded(*value, 1)) : QJsonValue(QJsonValue::Null);
}

// Sorts its own copy, so the report's list keeps the order the jumps were made in. 30, 10, 20
// gives 20; 30, 10, 20, 40 gives the mean of 20 and 30, which is 25. The empty case must leave
// first, as there is no element to index.
std::optional<double> median(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

QString toJson(const Report &report)
{
    QJsonArray jumps;
    for (double ms : report.chapterJumpsMs)
        jumps.append(rounded(ms, 1));
    QJsonArray motions;
    for (double ms : report.chapterMotionMs)
        motions.append(rounded(ms, 1));
    // The largest motion is looked up only when there is one, because max_element on an empty list
    // returns an end iterator that must not be read.
    const QJsonObject object{
        {"mode", report.mode},
        {"title", report.title},
        {"display", report.display},
        {"osd", report.osd},
        {"volume", report.volume},
        {"speed", report.speed},
        {"osd_paint_us", rounded(report.osdPaintUs, 2)},
        {"osd_first_paint_us", rounded(report.osdFirstPaintUs, 1)},
        {"video_frames", qint64(report.videoFrames)},
        {"audio_seconds", rounded(report.audioSeconds, 3)},
        {"wall_s", rounded(report.wallSeconds, 3)},
        {"cpu_s", rounded(report.cpuSeconds, 3)},
        {"peak_rss_mb", rounded(report.peakRssMb, 1)},
        {"rss_anon_mb", rounded(report.rssAnonMb, 1)},
        {"rss_file_mb", rounded(report.rssFileMb, 1)},
        {"first_frame_ms", optionalMs(report.firstFrameMs)},
        {"chapter_jump_ms", optionalMs(median(report.chapterJumpsMs))},
        {"chapter_jumps_ms", jumps},
        {"chapter_motion_ms", optionalMs(median(report.chapterMotionMs))},
        {"chapter_motion_max_ms", optionalMs(report.chapterMotionMs.empty() ? std::optional<double>()
                                                 : *std::max_element(report.chapterMotionMs.begin(), report.chapterMotionMs.end()))},
        {"chapter_motions_ms", motions},
        {"av_offset_max_ms", optionalMs(report.avOffsetMaxMs)},
        {"frames_dropped", qint64(report.framesDropped)},
        {"audio_stream_id", report.audioStreamId},
        {"display_width", report.displayWidth},
        {"display_height", report.displayHeight},
        {"audio_output", report.audioOutput},
    };
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// User plus system time over all threads of the process, so it can grow faster than the wall
// clock.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A high-water mark that never falls during the process's life; the benchmark reads it before the
// chapter jumps so that they do not raise it.
double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void residentBreakdown(double &anonMb, double &fileMb)
{
    // Zeroed first, so both figures read 0 when the file cannot be opened.
    anonMb = fileMb = 0;
    double rss = 0;
    QFile file(QStringLiteral("/proc/self/smaps_rollup"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // "Rss:    2048 kB" collapses to three fields, and the second gives 2.0 MB.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        const double mb = fields[1].toDouble() / 1024.0;
        if (fields[0] == "Rss:")
            rss = mb;
        else if (fields[0] == "Anonymous:")
            anonMb = mb;
    }
    // All resident memory that is not anonymous: 300 MB with 120 MB anonymous leaves 180. The
    // floor at 0 holds if no Rss line was found.
    fileMb = std::max(0.0, rss - anonMb);
}

} // namespace bench
