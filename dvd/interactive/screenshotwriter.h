#pragma once
// ScreenshotWriter: composes a screenshot, encodes it as PNG and writes it, off the UI thread
// (the encode alone of a 720 x 576 picture takes tens of milliseconds, and the pictures folder
// may sit on a slow or hung mount). The answer - the file written, or why not - comes back as a
// queued call on the owner's thread. Several may be under way; each answers once.
//
// Threads: the screenshots run on the "screenshot" Worker, one thread for every writer of the
// process (a fresh one when a write is stuck; platform/offthread/worker.h); nothing here waits
// for it. The worker's calls and the writer share m_shared: Shared::mutex guards `receiver`
// (cleared by the destructor, so that no answer is posted to a writer that is gone). The rest is
// the owner's thread only.

#include "dvd/interactive/screenshot.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace interactive {

struct ScreenshotResult {
    QString path;  // the file written; empty when none was
    QString error; // why not, in words, when none was
};

class ScreenshotWriter {
public:
    ScreenshotWriter();
    ~ScreenshotWriter();
    ScreenshotWriter(const ScreenshotWriter &) = delete;
    ScreenshotWriter &operator=(const ScreenshotWriter &) = delete;

    // Writes the screenshot of `source` as `fileName` in `folder` (made when missing; a name
    // already there gets " (2)", " (3)" ... before its extension) and gives the result to
    // `then` on this thread, from the event loop.
    void save(ScreenshotSource source, const QString &folder, const QString &fileName, std::function<void(const ScreenshotResult &)> then);

    // The folder screenshots go to: Cordalune/ in the desktop's pictures folder.
    static QString defaultFolder();

    static constexpr const char *WorkerName = "screenshot";

private:
    struct Shared;
    QObject m_receiver; // the queued answers run in its context
    std::shared_ptr<Shared> m_shared;
};

// The whole job, on the calling thread (the writer's threads run this).
ScreenshotResult writeScreenshot(const ScreenshotSource &source, const QString &folder, const QString &fileName);

} // namespace interactive
