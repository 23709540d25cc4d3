#pragma once
// Time on the disc's timeline. MPEG timestamps are 90 kHz ticks; the demuxer converts them to
// this type once, and everything downstream works in it.

#include <chrono>
#include <cstdint>

namespace engine {

using Ticks90k = std::chrono::duration<std::int64_t, std::ratio<1, 90000>>;
using MediaTime = std::chrono::microseconds;

inline MediaTime toMediaTime(Ticks90k ticks) { return std::chrono::duration_cast<MediaTime>(ticks); }

inline double seconds(MediaTime t) { return std::chrono::duration<double>(t).count(); }

} // namespace engine
