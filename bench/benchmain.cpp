// cordalune-bench: the playback engine driven headless on one DVD-Video folder, printing one
// line of JSON with what it measured. See README.md for the modes and the figures.

#include "bench/benchoptions.h"
#include "bench/benchreport.h"
#include "bench/decodepipeline.h"
#include "bench/realtimerun.h"
#include "dvd/error/dvderror.h"
#include "dvd/engine/discinfo.h"

#include <QGuiApplication>
#include <cstdio>
#include <optional>

namespace {

int failWith(const QString &text)
{
    std::fprintf(stderr, "cordalune-bench: %s\n", text.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    std::string usageError;
    const std::optional<bench::Options> options = bench::parseOptions(argc, argv, usageError);
    if (!options) {
        std::fprintf(stderr, "cordalune-bench: %s\n", usageError.c_str());
        return 2;
    }
    // No application object: the engine needs no event loop, and painting into images (the
    // --display work) needs no window system. Leaving out the platform plugin, its fonts and
    // its threads keeps the figures to the engine's own work. Only the on-screen display's text
    // needs fonts, which need a GUI application (offscreen: still no window system).
    std::optional<QGuiApplication> app;
    if (options->osd != bench::OsdLoad::None) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app.emplace(argc, argv);
    }

    try {
        // The play request: from here to the first picture is first_frame_ms.
        const auto requested = bench::Stopwatch::now();
        const double cpuAtRequest = bench::processCpuSeconds();
        const engine::DiscInfo disc = engine::DiscInfo::load(options->dir);
        if (options->title > int(disc.titles.size()))
            return failWith(QStringLiteral("%1: no title %2 (the disc has %3)")
                                .arg(options->dir).arg(options->title).arg(disc.titles.size()));
        const int chapters = disc.titles[std::size_t(options->title - 1)].chapters;

        bench::Report report;
        report.title = options->title;
        report.display = options->display;
        report.osd = options->osd == bench::OsdLoad::None ? QStringLiteral("none")
                     : options->osd == bench::OsdLoad::Idle ? QStringLiteral("idle")
                                                            : QStringLiteral("message");
        report.volume = options->volume;
        report.speed = options->speed;
        std::optional<bench::RealtimeRun> realtime;
        if (options->mode == bench::Mode::Decode) {
            report.mode = QStringLiteral("decode");
            bench::DecodeResult result;
            {
                bench::DecodePipeline pipeline(disc, options->title, options->display, options->deinterlacing);
                result = pipeline.run(requested);
                bench::residentBreakdown(report.rssAnonMb, report.rssFileMb); // while it still holds its memory
            }
            if (!result.error.isEmpty())
                return failWith(QStringLiteral("%1: %2").arg(options->dir, result.error));
            report.videoFrames = result.videoFrames;
            report.audioSeconds = result.audioSeconds;
            report.firstFrameMs = result.firstFrameMs;
            report.audioStreamId = result.audioStreamId;
            report.displayWidth = result.displayWidth;
            report.displayHeight = result.displayHeight;
            report.audioOutput = QStringLiteral("none");
        } else {
            report.mode = QStringLiteral("realtime");
            realtime.emplace(disc, options->title, options->display, options->trace, requested, options->osd, options->volume,
                             options->deinterlacing, options->speed);
            QString error;
            if (!realtime->play(options->seconds, report, error))
                return failWith(QStringLiteral("%1: %2").arg(options->dir, error));
        }
        report.wallSeconds = bench::msBetween(requested, bench::Stopwatch::now()) / 1000.0;
        report.cpuSeconds = bench::processCpuSeconds() - cpuAtRequest;
        report.peakRssMb = bench::peakRssMb();
        if (realtime)
            bench::residentBreakdown(report.rssAnonMb, report.rssFileMb);

        // Jumps are made on the real engine at normal speed (a decode run has none playing), after
        // the figures above are taken; they are left out of wall_s and cpu_s.
        if (options->chapterJumps) {
            if (!realtime)
                realtime.emplace(disc, options->title, false, options->trace, bench::Stopwatch::now(), bench::OsdLoad::None, 100,
                                 options->deinterlacing);
            for (const bench::RealtimeRun::Jump &jump : realtime->jumpThroughChapters(chapters, options->jumps)) {
                report.chapterJumpsMs.push_back(jump.firstPictureMs);
                report.chapterMotionMs.push_back(jump.motionMs);
            }
        }
        realtime.reset();

        std::printf("%s\n", bench::toJson(report).toUtf8().constData());
        return 0;
    } catch (const DvdError &error) {
        return failWith(QStringLiteral("%1: %2").arg(options->dir, QString::fromUtf8(error.what())));
    } catch (const std::exception &error) {
        return failWith(QString::fromUtf8(error.what()));
    }
}
