#pragma once
// Volume: the listener's loudness, applied to the decoded sound as the output pulls it. A change
// is ramped over a few milliseconds, so turning the sound down or muting it never clicks. At
// full volume with no ramp running the samples are left as they are.
//
// Levels are 0..100 %; the gain follows the cube of the level, so that equal steps sound about
// equally large (50 % is about -18 dB) instead of the top half of the range doing almost nothing.
//
// Threads: setLevel() from any thread (an atomic); apply() on the output's thread only, which
// alone owns the running gain.

#include <atomic>
#include <cstdint>
#include <span>

namespace engine {

class Volume {
public:
    static constexpr int RampFrames = 48000 * 5 / 1000; // 5 ms at the output rate

    // Target gain, 0..1 (clamped); muting is a gain of 0.
    void setGain(double gain);
    double gain() const { return m_target.load(); }
    // The gain from the first sample on, without a ramp: before the output's thread starts.
    void startAt(double gain);

    // Scales interleaved stereo samples in place, moving from the running gain to the target
    // over RampFrames frames.
    void apply(std::span<std::int16_t> samples);

    static double gainForLevel(int percent, bool muted);

private:
    std::atomic<double> m_target{1.0};
    double m_current = 1.0; // output thread
};

} // namespace engine
