// cordalune-idle-bench: what the video area costs while nothing changes on screen. The real
// control (offscreen, with a silent paced sound output) plays a folder with a still menu and a
// title (the test fixture `basic`), and for S seconds in each of these states the process's CPU
// time and the paints of the video area are counted:
//
//   menu still           the disc's title menu, an infinite still; nothing on the display
//   menu still, expired  the same after a volume message has come and gone
//   menu still, keys     the same with the key list on screen
//   title paused         title 1 paused: "Paused" stays on screen
//
// One line of JSON per state, then one for the volume stage on its own: the CPU time it takes to
// scale a second of sound at 50 % (and at 100 %, where it leaves the samples alone). Each state's
// line carries the wall-clock time it was measured from and to (`from`, `to`: the time of day as
// strace -tt prints it), so that bench/wakeups can count the system calls made meanwhile. See
// README.md.

#include "bench/benchreport.h"
#include "dvd/dvdenginecontrol.h"
#include "dvd/engine/audiooutput.h"
#include "dvd/engine/engine.h"
#include "dvd/engine/volume.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The event loop as the program runs it: asleep until something happens.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()> &condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

void press(QWidget &widget, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &down);
}

} // namespace

int main(int argc, char **argv)
{
    QString dir;
    double seconds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray arg = argv[i];
        if (arg == "--dir")
            dir = QString::fromLocal8Bit(argv[i + 1]);
        else if (arg == "--seconds")
            seconds = QByteArray(argv[i + 1]).toDouble();
    }
    if (dir.isEmpty() || seconds <= 0) {
        std::fprintf(stderr, "usage: cordalune-idle-bench --dir FIXTURES/basic/VIDEO_TS [--seconds S]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    DvdEngineControl::Options options;
    options.audioOutput = [](engine::AudioFeed &feed) -> std::unique_ptr<engine::AudioOutput> {
        return std::make_unique<engine::PacedAudioOutput>(feed, engine::PacedAudioOutput::Mode::Silent);
    };
    DvdEngineControl control(nullptr, options);
    control.resize(960, 720);
    control.show();
    PaintCounter counter;
    control.installEventFilter(&counter);

    const auto measure = [&](const char *state) {
        runFor(500); // what the last change asked for is painted first
        const int paintsBefore = counter.paints;
        const double cpuBefore = bench::processCpuSeconds();
        const QString from = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        runFor(int(seconds * 1000));
        const double cpu = bench::processCpuSeconds() - cpuBefore;
        const QString to = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        const QJsonObject line{{"state", QString::fromLatin1(state)},
                               {"from", from},
                               {"to", to},
                               {"seconds", seconds},
                               {"cpu_s", cpu},
                               {"cpu_percent", 100 * cpu / seconds},
                               {"paints", counter.paints - paintsBefore},
                               {"osd_lines", qint64(control.osdFrame().lines.size())},
                               {"key_list", control.osdFrame().keyList}};
        std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    };

    try {
        control.setDVDDirectory(dir + QLatin1Char('/'));
        control.Play();
        control.PostStartCall();
        if (!waitUntil([&] { return control.engine() && control.engine()->snapshot().inStill; })) {
            std::fprintf(stderr, "cordalune-idle-bench: %s: no still menu came\n", qPrintable(dir));
            return 1;
        }
        measure("menu still");
        press(control, Qt::Key_Minus);
        runFor(int(interactive::Osd::ShowMs) + 200);
        measure("menu still, expired");
        press(control, Qt::Key_F1);
        measure("menu still, keys");
        press(control, Qt::Key_F1);
        control.PlayTitle(1);
        if (!waitUntil([&] { return control.engine()->snapshot().domain == engine::NavDomain::Title; })) {
            std::fprintf(stderr, "cordalune-idle-bench: title 1 did not start\n");
            return 1;
        }
        runFor(500);
        press(control, Qt::Key_Space);
        runFor(int(interactive::Osd::ShowMs) + 200); // the place shown at the title's start goes
        measure("title paused");
    } catch (const DvdError &error) {
        std::fprintf(stderr, "cordalune-idle-bench: %s\n", error.what());
        return 1;
    }

    // The volume stage as the sound output calls it: 10 ms pulls of 48 kHz stereo.
    std::vector<std::int16_t> pull(480 * 2);
    QJsonObject volumeLine{{"state", QStringLiteral("volume stage")}};
    for (const int percent : {100, 50}) {
        engine::Volume volume;
        volume.startAt(engine::Volume::gainForLevel(percent, false));
        const double before = bench::processCpuSeconds();
        constexpr int Seconds = 100;
        for (int i = 0; i < Seconds * 100; ++i) {
            for (std::size_t n = 0; n < pull.size(); ++n)
                pull[n] = std::int16_t((n * 7919 + std::size_t(i)) % 20000);
            volume.apply(pull);
        }
        const double perSecond = (bench::processCpuSeconds() - before) / Seconds;
        volumeLine.insert(QStringLiteral("us_per_second_of_sound_at_%1").arg(percent), perSecond * 1e6);
    }
    std::printf("%s\n", QJsonDocument(volumeLine).toJson(QJsonDocument::Compact).constData());
    return 0;
}
