#pragma once
// PlaybackSpeed: how fast, and which way, playback runs. Up to twice the normal speed the
// programme plays as it is, faster or slower, with its sound kept at its pitch; faster than
// that, and backward, the reader shows only the first picture of VOBUs further and further
// along (a scan), without sound.
//
// Threads: set on the engine owner's thread (or the reader's, when a backward scan reaches the
// title's start), read by the sound decoder and device threads and the presenter. m_mutex
// guards the setting; the generation is atomic, so a reader that only checks it takes no lock.

#include <atomic>
#include <mutex>

namespace engine {

struct Speed {
    double rate = 1.0;     // times the normal speed, > 0
    bool backward = false; // only as a scan

    // The fastest speed at which the sound is heard (atempo keeps its pitch).
    static constexpr double MaxSoundRate = 2.0;
    bool scans() const { return backward || rate > MaxSoundRate; }
    bool normal() const { return !backward && rate == 1.0; }
    // What the sound path plays at: the rate itself, or nothing at all while scanning.
    double soundRate() const { return scans() ? 1.0 : rate; }

    friend bool operator==(const Speed &, const Speed &) = default;
};

class PlaybackSpeed {
public:
    // True when the speed changed.
    bool set(Speed speed)
    {
        std::lock_guard lock(m_mutex);
        if (speed == m_speed)
            return false;
        m_speed = speed;
        ++m_generation;
        return true;
    }

    Speed current() const
    {
        std::lock_guard lock(m_mutex);
        return m_speed;
    }

    // Changes with every speed: sound made for an older one is not played.
    int generation() const { return m_generation.load(); }

private:
    mutable std::mutex m_mutex;
    Speed m_speed;
    std::atomic<int> m_generation{0};
};

// A speed that is never changed: for the parts of playback that run at the normal speed only.
inline const PlaybackSpeed &normalPlaybackSpeed()
{
    static const PlaybackSpeed speed;
    return speed;
}

} // namespace engine
