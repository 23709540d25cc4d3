/*
 * Builds an engine on headless outputs, asks for a title in the constructor, then measures by
 * polling the sink and the engine's snapshots. play() waits for the title's first picture, sleeps
 * in short steps while turning scans at the ends, and copies the counters into the report.
 * jumpThroughChapters() uses the same running engine, comparing the sink's serial and picture
 * count before and after each request.
 */
#include "bench/realtimerun.h"

#include "dvd/error/dvderror.h"
#include "dvd/engine/volume.h"

#include <cmath>
#include <cstdio>
#include <thread>

namespace bench {

using namespace engine;

// The signed speed is split into rate and direction: -8 becomes rate 8, backward.
RealtimeRun::RealtimeRun(const DiscInfo &disc, int title, bool display, bool trace, Stopwatch::time_point requested, OsdLoad osd,
                         int volume, Deinterlacer::Settings deinterlacing, double speed)
    : m_title(title), m_trace(trace), m_requested(requested), m_speed{std::abs(speed), speed < 0},
      m_sink(display, trace, requested, osd)
{
    EngineConfig config;
    config.volume = Volume::gainForLevel(volume, false);
    config.deinterlacing = deinterlacing;
    // The engine gets bare pointers to members; m_engine is declared last and so destroyed first,
    // while they still exist.
    config.sinks.push_back(&m_sink);
    config.overlay = display ? &m_subtitle : nullptr;
    config.audioOutput = [this](AudioFeed &feed) -> std::unique_ptr<AudioOutput> {
        auto output = std::make_unique<CountingAudioOutput>(feed);
        // Stays null until the engine calls this factory, which play() allows for.
        m_audio = output.get();
        return output;
    };
    m_engine = std::make_unique<Engine>(disc.navigationPath, std::move(config));
    m_engine->navigation().playTitle(title);
}

bool RealtimeRun::showsTitle(const CountingVideoSink::State &state) const
{
    if (state.presented == 0)
        return false;
    // Looks up the stamp of the picture on show, so one from elsewhere, such as a menu, does not
    // count as the title.
    const NavSnapshot where = m_engine->navigation().snapshotAt(state.stamp);
    return where.domain == NavDomain::Title && where.title == m_title;
}

bool RealtimeRun::stopped()
{
    for (const EngineEvent &event : m_engine->takeEvents())
        if (event.kind == EngineEvent::Kind::Stopped)
            return true;
    return false;
}

bool RealtimeRun::play(double seconds, Report &report, QString &error)
{
    const std::optional<CountingVideoSink::State> first =
        m_sink.waitFor([this](const CountingVideoSink::State &s) { return showsTitle(s); }, std::chrono::seconds(10));
    if (!first) {
        error = QStringLiteral("title %1 showed no picture within 10 s").arg(m_title);
        return false;
    }
    report.firstFrameMs = msBetween(m_requested, first->at);
    // The title's first picture counts too: if it is the 13th presented, 12 are subtracted at the
    // end.
    const std::uint64_t framesBefore = first->presented - 1;

    // Measured from the request, so start-up uses part of it: with 10 s asked and a first picture
    // at 0.4 s, 9.6 s remain.
    const auto end = m_requested + std::chrono::duration_cast<Stopwatch::duration>(std::chrono::duration<double>(seconds));
    const VideoPresenter::Stats &stats = m_engine->presenterStats();
    std::int64_t offsetSeen = 0;
    // Counted before the speed is set: a backward scan from the start may end at once.
    int scanStops = m_engine->snapshot().scanStops;
    m_engine->setSpeed(m_speed);
    while (Stopwatch::now() < end && !stopped()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (m_speed.scans()) {
            const NavSnapshot now = m_engine->snapshot();
            // Read back from the engine, since turns change the direction while m_speed keeps the
            // one asked for.
            const Speed speed = m_engine->speed();
            if (now.scanStops != scanStops) {
                scanStops = now.scanStops; // back at the start
                m_engine->setSpeed({m_speed.rate, false});
            } else if (!speed.backward && now.titleLength.count() > 0 && now.titleTime > now.titleLength - Ticks90k(5 * 90000)) {
                // Five seconds are 450000 ticks: a 60 s title (5400000) turns once past 4950000,
                // at 55 s. With a length of zero it does not turn here.
                m_engine->setSpeed({m_speed.rate, true});
            }
        }
        // With --trace, when the largest picture-to-sound offset grew (to find what causes it).
        if (const std::int64_t offset = stats.maxAudioOffsetUs.load(); m_trace && offset != offsetSeen) {
            offsetSeen = offset;
            std::fprintf(stderr, "trace %9.1f ms  largest A/V offset now %.1f ms\n", msBetween(m_requested, Stopwatch::now()),
                         double(offset) / 1000.0);
        }
    }

    report.videoFrames = m_sink.state().presented - framesBefore;
    report.framesDropped = stats.dropped.load();
    report.avOffsetMaxMs = double(stats.maxAudioOffsetUs.load()) / 1000.0;
    report.audioSeconds = m_audio ? m_audio->soundSeconds() : 0;
    report.audioStreamId = m_engine->snapshot().audioStreamId;
    report.audioOutput = m_engine->audioOutputName();
    const CountingVideoSink::State last = m_sink.state();
    report.osdPaintUs = m_sink.osdPaintMicros();
    report.osdFirstPaintUs = m_sink.osdFirstPaintMicros();
    report.displayWidth = last.width;
    report.displayHeight = last.height;
    return true;
}

std::vector<RealtimeRun::Jump> RealtimeRun::jumpThroughChapters(int chapters, int count)
{
    std::vector<Jump> jumps;
    for (int i = 0; i < count && chapters > 0; ++i) {
        // With 3 chapters and 5 jumps this gives 1, 2, 3, 1, 2; the loop condition keeps zero
        // chapters from reaching the modulo.
        const int chapter = 1 + i % chapters;
        // Let playback settle (queues full, sound running) as it is when a user jumps.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const int serialBefore = m_sink.state().serial;
        const auto asked = Stopwatch::now();
        if (m_trace)
            std::fprintf(stderr, "trace %9.1f ms  jump to chapter %d (shown serial %d)\n", msBetween(m_requested, asked), chapter,
                         serialBefore);
        try {
            m_engine->navigation().playChapter(m_title, chapter);
        } catch (const DvdError &) {
            // A refused jump adds no entry, so an index in the result need not match the chapter.
            continue;
        }
        const std::optional<CountingVideoSink::State> shown = m_sink.waitFor(
            [&](const CountingVideoSink::State &s) { return s.serial > serialBefore; }, std::chrono::seconds(5));
        if (!shown)
            continue;
        const std::optional<CountingVideoSink::State> moved = m_sink.waitFor(
            [&](const CountingVideoSink::State &s) { return s.presented > shown->presented; }, std::chrono::seconds(5));
        // Both times run from the request: pictures at 80 and 120 ms give 80 and 120. Without a
        // second picture in time, the motion figure is 5000.
        jumps.push_back({msBetween(asked, shown->at), moved ? msBetween(asked, moved->at) : 5000.0});
    }
    return jumps;
}

} // namespace bench
