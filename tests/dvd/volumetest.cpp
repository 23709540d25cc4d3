// The listener's volume on the decoded sound: untouched at full volume, scaled otherwise, and
// every change ramped so that no step in the samples is larger than the ramp allows.

#include "dvd/engine/volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using engine::Volume;

namespace {

constexpr std::int16_t Loud = 20000;

// Samples are interleaved stereo, two per frame, so the vector is twice as long as the frame
// count.
std::vector<std::int16_t> constant(std::size_t frames, std::int16_t value = Loud) { return std::vector<std::int16_t>(frames * 2, value); }

TEST(Volume, LevelsFollowTheCubeAndMuteIsSilence)
{
    struct Case {
        int percent;
        bool muted;
        double gain;
    };
    // The gain is the cube of the level as a fraction: 50 gives 0.5 cubed, 0.125. Levels beyond 0
    // to 100 are clamped, and mute overrides the level.
    const Case cases[] = {{100, false, 1.0}, {50, false, 0.125}, {0, false, 0.0},  {80, true, 0.0},
                          {150, false, 1.0}, {-5, false, 0.0},   {5, false, 0.000125}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(Volume::gainForLevel(c.percent, c.muted), c.gain) << c.percent << (c.muted ? " muted" : "");
}

TEST(Volume, FullVolumeLeavesTheSamplesAlone)
{
    Volume volume;
    // The 16-bit extremes and small odd values would show clipping or rounding.
    std::vector<std::int16_t> samples{1, -1, 32767, -32768, 12345, -54};
    const std::vector<std::int16_t> before = samples;
    volume.apply(samples);
    EXPECT_EQ(samples, before);
}

TEST(Volume, AChangeRampsToItsGainWithoutAStep)
{
    for (const double gain : {0.125, 0.0}) {
        SCOPED_TRACE(gain);
        Volume volume;
        volume.setGain(gain);
        // Three ramp lengths leave room to check the steady gain after the ramp has ended.
        std::vector<std::int16_t> samples = constant(Volume::RampFrames * 3);
        volume.apply(samples);
        // A full fade spread over the ramp moves Loud / RampFrames per frame; the extra 1 allows
        // for rounding to whole samples.
        const double largestStep = double(Loud) / Volume::RampFrames + 1;
        for (std::size_t f = 1; f < samples.size() / 2; ++f)
            ASSERT_LE(std::abs(samples[2 * f] - samples[2 * f - 2]), largestStep) << "frame " << f;
        EXPECT_GT(samples[0], Loud * 0.99) << "starts where it was";
        // This index is the left sample of the fifth frame after the ramp.
        EXPECT_EQ(samples[2 * Volume::RampFrames + 10], std::int16_t(std::lround(Loud * gain))) << "done within the ramp";
        EXPECT_EQ(samples.back(), std::int16_t(std::lround(Loud * gain)));
        EXPECT_EQ(samples[1], samples[0]) << "both channels alike";
    }
}

TEST(Volume, ARampGoesOnAcrossPulls)
{
    Volume whole, split;
    whole.startAt(0.0);
    split.startAt(0.0);
    whole.setGain(1.0);
    split.setGain(1.0);
    std::vector<std::int16_t> once = constant(300);
    whole.apply(once);
    // The same 300 frames are pulled as 100 and 200, so the ramp position must carry over from one
    // apply() to the next.
    std::vector<std::int16_t> first = constant(100), second = constant(200);
    split.apply(first);
    split.apply(second);
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(first, once);
    // The first sample is already one step up from silence, not silence itself.
    EXPECT_EQ(once.front(), std::int16_t(std::lround(Loud * 1.0 / Volume::RampFrames)));
    EXPECT_EQ(once.back(), Loud);
}

TEST(Volume, StartingAtAGainScalesTheFirstSample)
{
    Volume volume;
    // Unlike setGain(), startAt() sets the gain without a ramp: -16000 * 0.125 = -2000 from the
    // first sample on.
    volume.startAt(Volume::gainForLevel(50, false));
    std::vector<std::int16_t> samples = constant(4, -16000);
    volume.apply(samples);
    for (const std::int16_t s : samples)
        EXPECT_EQ(s, -2000);
}

} // namespace
