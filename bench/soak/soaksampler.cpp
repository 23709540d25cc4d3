/*
 * Reads the process's own figures from Linux's /proc/self and reduces a run of them to one
 * summary. sampleNow takes a single reading, to which the caller adds the time and picture count.
 * summarise takes the first reading at or after warm-up as the baseline and works out growth,
 * extremes and slope from there on; the toJson overloads turn either result into one line of text.
 * Nothing is kept between calls: the caller owns the list of readings.
 */
#include "soaksampler.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <string>

namespace soak {

namespace {

int countEntries(const char *path)
{
    DIR *dir = ::opendir(path);
    // -1 marks a directory that cannot be opened, distinct from the 0 of an empty one.
    if (!dir)
        return -1;
    int n = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++n;
    }
    ::closedir(dir);
    return n;
}

double rssMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // For "VmRSS:   51200 kB" the six characters of the label are dropped, stod skips the
        // blanks and stops before the unit, and 51200 / 1024 gives 50 MB.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0; // kB
    }
    return -1;
}

} // namespace

Sample sampleNow(double seconds, std::uint64_t pictures)
{
    Sample s;
    s.seconds = seconds;
    s.rssMb = rssMb();
    s.fds = countEntries("/proc/self/fd") - 1; // less the directory being listed
    s.threads = countEntries("/proc/self/task");
    s.pictures = pictures;
    return s;
}

Summary summarise(const std::vector<Sample> &samples, double warmupSeconds)
{
    Summary sum;
    sum.warmupSeconds = warmupSeconds;
    auto first = std::find_if(samples.begin(), samples.end(), [&](const Sample &s) { return s.seconds >= warmupSeconds; });
    // No reading reaches the warm-up time: every figure but warmupSeconds keeps its zero.
    if (first == samples.end())
        return sum;
    const Sample &base = *first, &last = samples.back();
    sum.rssAtWarmupMb = base.rssMb;
    sum.rssLastMb = last.rssMb;
    sum.rssGrowthMb = last.rssMb - base.rssMb;
    sum.fdsAtWarmup = base.fds;
    sum.fdsLast = last.fds;
    sum.threadsAtWarmup = base.threads;
    sum.threadsLast = last.threads;
    // The extremes start from the baseline, since the default 0 would hold the minimum at 0.
    sum.fdsMin = sum.fdsMax = base.fds;
    sum.threadsMin = sum.threadsMax = base.threads;
    sum.rssMaxMb = base.rssMb;
    double n = 0, st = 0, sr = 0, stt = 0, str = 0;
    for (auto it = first; it != samples.end(); ++it) {
        sum.rssMaxMb = std::max(sum.rssMaxMb, it->rssMb);
        sum.fdsMin = std::min(sum.fdsMin, it->fds);
        sum.fdsMax = std::max(sum.fdsMax, it->fds);
        sum.threadsMin = std::min(sum.threadsMin, it->threads);
        sum.threadsMax = std::max(sum.threadsMax, it->threads);
        const double t = it->seconds / 3600.0;
        n += 1;
        st += t;
        sr += it->rssMb;
        stt += t * t;
        str += t * it->rssMb;
    }
    // Readings of 100 MB at 0 h and 103 MB at 1 h give 2 * 1 - 1 * 1 = 1 here, and (2 * 103 - 1 *
    // 203) / 1 = 3 MB per hour below. With a single reading it is 0 and no slope can be fitted.
    const double denominator = n * stt - st * st;
    if (n >= 2 && denominator > 0)
        sum.rssSlopeMbPerHour = (n * str - st * sr) / denominator;
    return sum;
}

std::string toJson(const Sample &s)
{
    char text[200];
    std::snprintf(text, sizeof text, R"({"t": %.1f, "rss_mb": %.2f, "fds": %d, "threads": %d, "pictures": %llu})",
                  s.seconds, s.rssMb, s.fds, s.threads, static_cast<unsigned long long>(s.pictures));
    return text;
}

std::string toJson(const Summary &s)
{
    char text[600];
    std::snprintf(text, sizeof text,
                  R"({"warmup_s": %.0f, "rss_at_warmup_mb": %.2f, "rss_last_mb": %.2f, "rss_max_mb": %.2f, )"
                  R"("rss_growth_mb": %.2f, "rss_slope_mb_per_hour": %.2f, )"
                  R"("fds": {"at_warmup": %d, "min": %d, "max": %d, "last": %d}, )"
                  R"("threads": {"at_warmup": %d, "min": %d, "max": %d, "last": %d}})",
                  s.warmupSeconds, s.rssAtWarmupMb, s.rssLastMb, s.rssMaxMb, s.rssGrowthMb, s.rssSlopeMbPerHour,
                  s.fdsAtWarmup, s.fdsMin, s.fdsMax, s.fdsLast, s.threadsAtWarmup, s.threadsMin, s.threadsMax,
                  s.threadsLast);
    return text;
}

} // namespace soak
