#pragma once
// AudioTempo: the sound at another speed without a change of pitch (FFmpeg's atempo in a small
// filter graph), on the decoder's output format (interleaved S16 stereo at OutputRate). At the
// normal speed no graph is made and the samples pass untouched.
//
// Threads: the audio decoder's thread only.

#include "dvd/engine/avptr.h"

#include <cstdint>
#include <span>
#include <vector>

namespace engine {

class AudioTempo {
public:
    // Slowest and fastest speed atempo takes in one filter.
    static constexpr double MinRate = 0.5;
    static constexpr double MaxRate = 2.0;

    // Takes effect with the next process(); what the old graph held is dropped.
    void setRate(double rate);
    double rate() const { return m_rate; }
    // A break in the sound: what the graph holds does not belong before what comes next.
    void reset();

    // Feeds `samples` and returns what the graph hands out so far (it holds some back: a
    // window of a few tens of milliseconds). At the normal speed, `samples` itself.
    std::vector<std::int16_t> process(std::span<const std::int16_t> samples);

    // Output samples (per channel) given out since the last reset or rate change.
    std::int64_t framesOut() const { return m_framesOut; }

private:
    bool configure();

    double m_rate = 1.0;
    AvFilterGraphPtr m_graph;
    AVFilterContext *m_source = nullptr; // owned by m_graph
    AVFilterContext *m_sink = nullptr;   // owned by m_graph
    AvFramePtr m_in{av_frame_alloc()};
    AvFramePtr m_out{av_frame_alloc()};
    std::int64_t m_framesIn = 0;
    std::int64_t m_framesOut = 0;
    bool m_failed = false; // a graph could not be made: the sound goes on at the normal speed
};

} // namespace engine
