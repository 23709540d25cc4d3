#pragma once
// RealtimeRun: the real engine playing one title at normal speed through the headless outputs
// (CountingVideoSink, CountingAudioOutput; the subtitle overlay for the presenter to blend with
// --display), and the chapter jumps measured on it: jumps through the chapters of the title in
// turn, each timed from the request to the first picture of the new timeline on the sink and to
// the second (when the picture moves again). At another speed than the normal one a scan turns
// at the title's ends (backward in its last five seconds, forward at its start), so it goes on
// for the whole run.
//
// Threads: the caller's thread drives it; the engine owns the rest.

#include "bench/benchreport.h"
#include "bench/displaywork.h"
#include "bench/headlesssinks.h"
#include "dvd/engine/discinfo.h"
#include "dvd/engine/engine.h"

#include <memory>

namespace bench {

class RealtimeRun {
public:
    // Starts the engine and asks for `title`; `requested` is when the play was asked for.
    // `osd` and `volume` (percent) add the video area's display and the listener's volume.
    RealtimeRun(const engine::DiscInfo &disc, int title, bool display, bool trace, Stopwatch::time_point requested,
                OsdLoad osd = OsdLoad::None, int volume = 100, engine::Deinterlacer::Settings deinterlacing = {},
                double speed = 1);

    // Plays for `seconds` (or until the title ends) and fills the realtime figures of `report`.
    // False, with `error` set, when the title never showed a picture.
    bool play(double seconds, Report &report, QString &error);
    struct Jump {
        double firstPictureMs = 0; // the request to the first picture of the new place
        double motionMs = 0;       // the request to the second one: when the picture moves again
    };
    // `count` jumps, to chapters 1, 2, ... `chapters`, 1, 2, ... in turn; a jump with no picture
    // within 5 s is left out.
    std::vector<Jump> jumpThroughChapters(int chapters, int count);

private:
    bool showsTitle(const CountingVideoSink::State &state) const;
    bool stopped();

    const int m_title;
    const bool m_trace;
    const Stopwatch::time_point m_requested;
    const engine::Speed m_speed;
    CountingVideoSink m_sink;
    SubtitleOverlay m_subtitle;
    CountingAudioOutput *m_audio = nullptr; // owned by the engine
    std::unique_ptr<engine::Engine> m_engine;
};

} // namespace bench
