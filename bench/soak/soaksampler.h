#pragma once
// What the soak watches of its own process: resident memory, open descriptors, threads, read
// from /proc/self; and the figures over a run (growth after warm-up, least-squares slope).

#include <cstdint>
#include <string>
#include <vector>

namespace soak {

struct Sample {
    double seconds = 0;     // since the start of the run
    double rssMb = 0;       // VmRSS
    int fds = 0;
    int threads = 0;
    std::uint64_t pictures = 0; // presented so far
};

Sample sampleNow(double seconds, std::uint64_t pictures);

struct Summary {
    double warmupSeconds = 0;
    double rssAtWarmupMb = 0, rssLastMb = 0, rssMaxMb = 0;
    double rssGrowthMb = 0;       // last - at warm-up
    double rssSlopeMbPerHour = 0; // fitted over the samples after warm-up
    int fdsAtWarmup = 0, fdsMin = 0, fdsMax = 0, fdsLast = 0;
    int threadsAtWarmup = 0, threadsMin = 0, threadsMax = 0, threadsLast = 0;
};

// `samples` in time order; the first after `warmupSeconds` is the baseline.
Summary summarise(const std::vector<Sample> &samples, double warmupSeconds);

std::string toJson(const Sample &sample);
std::string toJson(const Summary &summary);

} // namespace soak
