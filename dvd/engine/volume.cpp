/*
 * Turns a level into a gain and scales samples by it: setters store an atomic target, and apply()
 * moves its own running gain towards that target frame by frame.
 */
#include "dvd/engine/volume.h"

#include "dvd/engine/audioformat.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Volume::setGain(double gain) { m_target = std::clamp(gain, 0.0, 1.0); }

void Volume::startAt(double gain)
{
    setGain(gain);
    m_current = m_target.load();
}

double Volume::gainForLevel(int percent, bool muted)
{
    if (muted)
        return 0.0;
    const double level = std::clamp(percent, 0, 100) / 100.0;
    // 50 % gives 0.5 cubed, a gain of 0.125.
    return level * level * level;
}

void Volume::apply(std::span<std::int16_t> samples)
{
    // Read once, so the target stays fixed for the whole call.
    const double target = m_target.load();
    if (m_current == target) {
        if (target == 1.0)
            return;
        if (target == 0.0) {
            std::fill(samples.begin(), samples.end(), std::int16_t(0));
            return;
        }
    }
    // A fixed slew: the whole range in RampFrames, a smaller change sooner; the ramp carries on
    // across pulls when one ends inside it.
    constexpr double MaxStep = 1.0 / RampFrames;
    const std::size_t frames = samples.size() / OutputChannels;
    for (std::size_t f = 0; f < frames; ++f) {
        // min and max land exactly on the target, so the equality test above can hold once the
        // ramp ends; 1.0 to 0.5 takes about 120 frames.
        if (m_current != target)
            m_current = target > m_current ? std::min(target, m_current + MaxStep) : std::max(target, m_current - MaxStep);
        for (std::size_t c = 0; c < std::size_t(OutputChannels); ++c) {
            std::int16_t &sample = samples[f * OutputChannels + c];
            sample = std::int16_t(std::lround(double(sample) * m_current));
        }
    }
}

} // namespace engine
