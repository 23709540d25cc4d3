// The sound at another speed: how much comes out of a second of a tone, at what pitch, and the
// feed that plays it setting the clock on the programme's time.

#include "dvd/engine/audiooutput.h"
#include "dvd/engine/audiotempo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using engine::AudioTempo;
using engine::OutputChannels;
using engine::OutputRate;
using engine::Ticks90k;
using namespace std::chrono_literals;

namespace {

std::vector<std::int16_t> tone(double hz, int frames, int from = 0)
{
    std::vector<std::int16_t> samples;
    samples.reserve(std::size_t(frames) * OutputChannels);
    for (int i = from; i < from + frames; ++i) {
        const auto v = std::int16_t(std::lround(12000 * std::sin(2 * std::numbers::pi * hz * i / OutputRate)));
        samples.push_back(v);
        samples.push_back(v);
    }
    return samples;
}

// The frequency of the left channel by its rising zero crossings, over the middle of the samples
// (the graph's first and last window fade in and out).
double frequency(const std::vector<std::int16_t> &samples)
{
    const std::size_t frames = samples.size() / OutputChannels;
    const std::size_t from = frames / 4, to = frames * 3 / 4;
    int crossings = 0;
    std::optional<std::size_t> first, last;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (samples[(i - 1) * 2] < 0 && samples[i * 2] >= 0) {
            if (!first)
                first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0;
    return double(crossings - 1) * OutputRate / double(*last - *first);
}

} // namespace

TEST(AudioTempo, KeepsThePitchAndGivesTheProgrammeInRateTimesLessTime)
{
    struct Case {
        double rate;
        double hz;
    };
    const Case cases[] = {{0.5, 440}, {1.0, 440}, {2.0, 440}, {2.0, 1000}, {0.5, 250}};
    for (const Case &c : cases) {
        AudioTempo tempo;
        tempo.setRate(c.rate);
        std::vector<std::int16_t> out;
        // Four seconds of programme, fed in decoder-sized pieces.
        constexpr int Piece = 1536;
        constexpr int Frames = OutputRate * 4;
        for (int at = 0; at < Frames; at += Piece) {
            const std::vector<std::int16_t> got = tempo.process(tone(c.hz, Piece, at));
            out.insert(out.end(), got.begin(), got.end());
        }
        const double seconds = double(out.size() / OutputChannels) / OutputRate;
        // The graph holds back less than a tenth of a second.
        EXPECT_NEAR(seconds, 4.0 / c.rate, 0.1) << "rate " << c.rate;
        EXPECT_EQ(tempo.framesOut(), std::int64_t(out.size() / OutputChannels));
        EXPECT_NEAR(frequency(out), c.hz, c.hz * 0.02) << "rate " << c.rate << ": pitch";
    }
}

TEST(AudioTempo, ARateChangeOrResetStartsAfresh)
{
    AudioTempo tempo;
    tempo.setRate(2.0);
    for (int at = 0; at < 48000; at += 4800)
        tempo.process(tone(440, 4800, at));
    EXPECT_GT(tempo.framesOut(), 0);
    tempo.setRate(0.5);
    EXPECT_EQ(tempo.framesOut(), 0);
    EXPECT_EQ(tempo.rate(), 0.5);
    tempo.setRate(9.0); // beyond one atempo: held to its range
    EXPECT_EQ(tempo.rate(), AudioTempo::MaxRate);
    tempo.process(tone(440, 4800));
    tempo.reset();
    EXPECT_EQ(tempo.framesOut(), 0);
}

TEST(AudioFeedAtASpeed, TheClockRunsOnTheProgrammesTimeAndOldSpeedsAreNotHeard)
{
    auto now = std::chrono::steady_clock::time_point() + 1h;
    engine::Clock clock{[&] { return now; }};
    engine::AudioChunkQueue chunks{48000};
    engine::AudioChoice choice;
    engine::PlaybackSpeed speed;
    engine::AudioFeed feed{chunks, clock, choice, speed};

    const auto chunk = [](std::int64_t pts, std::int16_t value, int generation, double rate) {
        engine::AudioChunk c;
        c.pts = Ticks90k(pts);
        c.streamId = 0x80;
        c.speed = generation;
        c.rate = rate;
        c.samples.assign(4800 * OutputChannels, value);
        return c;
    };
    std::vector<std::int16_t> out(480 * OutputChannels);

    chunks.push(chunk(0, 3, 0, 1.0)); // made for the normal speed
    speed.set({2.0});
    clock.setRate(2.0);
    chunks.push(chunk(90000, 5, speed.generation(), 2.0));
    feed.fill(out, 10ms);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t s) { return s == 5; })) << "the chunk of the old speed is dropped";
    // 10 ms of sound at 2x stand for 20 ms of the programme: the clock is that far behind it.
    EXPECT_EQ(clock.position(0), Ticks90k(90000 - 1800));
    now += 10ms;
    EXPECT_EQ(clock.position(0), Ticks90k(90000));
    // The next pull goes on from 20 ms of the programme later, which is due now.
    feed.fill(out, 10ms);
    EXPECT_EQ(clock.position(0), Ticks90k(90000 + 1800 - 1800));
}
