/*
 * Plays discs through a DvdEngineControl with no window and counts the process's threads and
 * descriptors from Linux's /proc, so a test can compare them before and after. Play and the wait
 * for a colour both end in waitOutcome, which reads the frame sink and the control's error line
 * while pumpUntil turns the event loop. The sink is handed to the control as its observer at
 * construction. Once destroy() has run there is no control left, so play, stop and the waits must
 * come before it.
 */
#include "playerprobe.h"

#include "dvd/engine/audiooutput.h"
#include "dvd/engine/engine.h"
#include "dvd/engine/navreader.h"
#include "platform/offthread/directorymover.h"
#include "platform/offthread/pathcall.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace reliability {

namespace {

int entries(const char *path)
{
    // QDir::System is needed for descriptors: links such as those to sockets and pipes point at no
    // real path, and QDir would leave them out as broken.
    return int(QDir(QString::fromLatin1(path)).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

template <class F>
std::chrono::microseconds timed(F &&action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

} // namespace

int threadCount() { return entries("/proc/self/task"); }

namespace {

QStringList threadNames()
{
    QStringList names;
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A thread may end between the listing and this open; it is then left out rather than
        // counted under an empty name.
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

const QStringList &workerNames()
{
    static const QStringList names{QString::fromLatin1(offthread::PathCall::WorkerName),
                                   QString::fromLatin1(offthread::DirectoryMover::ListingWorkerName),
                                   QString::fromLatin1(offthread::DirectoryMover::EnteringWorkerName)};
    return names;
}

} // namespace

// Gives the baseline for workersSettled; a figure from threadCount() could include workers and so
// hide a thread left behind.
int threadCountBesidesWorkers()
{
    int count = 0;
    for (const QString &name : threadNames())
        count += workerNames().contains(name) ? 0 : 1;
    return count;
}

int threadsNamed(const QString &name) { return int(threadNames().count(name)); }

// One thread of each worker name may stay, since a worker can outlive the call it served; a second
// of the same name, or more other threads than `before`, keeps the wait going.
bool workersSettled(int before, std::chrono::milliseconds timeout)
{
    return pumpUntil(
        [&] {
            for (const QString &name : workerNames())
                if (threadsNamed(name) > 1)
                    return false;
            return threadCountBesidesWorkers() <= before;
        },
        timeout);
}

int openFdCount() { return entries("/proc/self/fd") - 1; } // less the one listing it

// The condition is looked at before the clock, so a zero timeout still tests it once, and one that
// comes true during the last round of events counts even if the time has run out.
bool pumpUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    // The timer only guarantees the loop wakes up to look again; the engine's queued calls
    // wake it sooner.
    QTimer tick;
    tick.start(5);
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() >= timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void pumpFor(std::chrono::milliseconds time)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The extra second lets the condition end the wait, not the timeout.
    pumpUntil([&] { return elapsed.elapsed() >= time.count(); }, time + std::chrono::seconds(1));
}

const char *toString(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Played: return "played";
    case Outcome::Failed: return "failed with an error";
    case Outcome::EndedSilently: return "ended silently";
    case Outcome::Nothing: return "showed nothing";
    }
    return "?";
}

Player::Player()
{
    DvdEngineControl::Options options;
    options.audioOutput = [](engine::AudioFeed &feed) -> std::unique_ptr<engine::AudioOutput> {
        return std::make_unique<engine::PacedAudioOutput>(feed, engine::PacedAudioOutput::Mode::Silent);
    };
    options.observer = &m_sink;
    m_control = std::make_unique<DvdEngineControl>(nullptr, options);
    m_control->resize(720, 576);
}

Player::~Player() = default;

Outcome Player::play(const QString &directory, std::chrono::milliseconds wait, QString *error)
{
    // Taken before Play, so a picture still held from an earlier disc cannot pass for this one's:
    // with 10 presented before, only an eleventh counts.
    const std::uint64_t before = presented();
    m_control->setDVDDirectory(directory);
    try {
        m_control->Play();
    } catch (const DvdError &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return Outcome::Failed;
    }
    return waitOutcome([](const engine::Picture &) { return true; }, before, wait, error);
}

Outcome Player::waitForColour(QRgb colour, std::chrono::milliseconds wait, QString *error)
{
    // By what is shown, not by the position the control reports: the reader runs ahead of the
    // picture, so its position can be a title (or a menu) early.
    return waitOutcome(
        [colour](const engine::Picture &picture) {
            const QRgb centre = picture.image.pixel(picture.image.width() / 2, picture.image.height() / 2);
            // Each channel may be 40 off either way: a wanted red of 200 accepts 160 to 240.
            return std::abs(qRed(centre) - qRed(colour)) <= 40 && std::abs(qGreen(centre) - qGreen(colour)) <= 40
                && std::abs(qBlue(centre) - qBlue(colour)) <= 40;
        },
        presented(), wait, error);
}

Outcome Player::waitOutcome(const std::function<bool(const engine::Picture &)> &wanted, std::uint64_t after,
                            std::chrono::milliseconds wait, QString *error)
{
    Outcome outcome = Outcome::Nothing;
    pumpUntil(
        [&] {
            const engine::LatestFrameSink::State state = m_sink.state();
            // Tested before the errors, so a wanted picture wins over a message that arrives with
            // it. The null check also keeps `wanted` from reading pixels of an empty image.
            if (state.presented > after && !state.picture.image.isNull() && wanted(state.picture)) {
                outcome = Outcome::Played;
                return true;
            }
            if (!m_control->errorLine().isEmpty() || !state.message.isEmpty()) {
                if (error)
                    *error = !state.message.isEmpty() ? state.message : m_control->errorLine();
                outcome = Outcome::Failed;
                return true;
            }
            // Reached only when there are no words to report, which is what sets a silent end
            // apart from a failure; `error` is left untouched here and on a timeout.
            if (!m_control->engine()) {
                outcome = Outcome::EndedSilently;
                return true;
            }
            return false;
        },
        wait);
    return outcome;
}

std::chrono::microseconds Player::stop()
{
    return timed([this] { m_control->Stop(); });
}

std::chrono::microseconds Player::destroy()
{
    return timed([this] { m_control.reset(); });
}

std::string milliseconds(std::chrono::microseconds t)
{
    char text[32];
    // One decimal is kept: 1234 microseconds gives "1.2 ms".
    std::snprintf(text, sizeof text, "%.1f ms", double(t.count()) / 1000.0);
    return text;
}

} // namespace reliability
