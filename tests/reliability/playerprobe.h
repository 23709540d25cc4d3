#pragma once
// What the reliability tests observe of a player: the DVD control as the program hosts it, with
// a headless picture sink beside its own and a silent, real-time sound output, plus the counts
// of threads and open descriptors of this process.
//
// Threads: UI thread only (the engine's own threads reach it through the sink and queued calls).

#include "dvd/dvdenginecontrol.h"
#include "dvd/engine/videosink.h"

#include <QRgb>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace reliability {

int threadCount(); // entries of /proc/self/task
// The window's standing workers (platform/offthread/) stay for the process's life by design:
// the threads besides them, and how many carry each worker's name (one once nothing is stuck).
int threadCountBesidesWorkers();
int threadsNamed(const QString &name);
// Threads besides the workers back to `before`, and one thread at most per worker.
bool workersSettled(int before, std::chrono::milliseconds timeout);
int openFdCount(); // entries of /proc/self/fd

// Runs the UI event loop until `condition` holds or `timeout` passes; false on timeout.
bool pumpUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout);
// Runs the UI event loop for `time`.
void pumpFor(std::chrono::milliseconds time);

// How an attempt to play ended.
enum class Outcome {
    Played,        // pictures reached the sink
    Failed,        // a DvdError, or an error line on the video area
    EndedSilently, // playback stopped without a picture or a word
    Nothing,       // still "playing" without a picture when the wait ran out: a black screen
};
const char *toString(Outcome outcome);

class Player {
public:
    Player();
    ~Player();

    DvdEngineControl &control() { return *m_control; }
    engine::LatestFrameSink &sink() { return m_sink; }

    // setDVDDirectory + Play, then waits for a picture or an end. `error` gets the text.
    Outcome play(const QString &directory, std::chrono::milliseconds wait, QString *error = nullptr);
    // Waits for a picture whose centre is `colour` (the fixtures' chapters are solid colours).
    Outcome waitForColour(QRgb colour, std::chrono::milliseconds wait, QString *error = nullptr);
    // Pictures presented so far.
    std::uint64_t presented() const { return m_sink.state().presented; }

    // Each returns how long it took.
    std::chrono::microseconds stop();
    std::chrono::microseconds destroy();

private:
    Outcome waitOutcome(const std::function<bool(const engine::Picture &)> &wanted, std::uint64_t after,
                        std::chrono::milliseconds wait, QString *error);

    engine::LatestFrameSink m_sink;
    std::unique_ptr<DvdEngineControl> m_control;
};

std::string milliseconds(std::chrono::microseconds t); // "12.3 ms"

} // namespace reliability
