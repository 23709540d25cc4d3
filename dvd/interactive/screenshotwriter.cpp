#include "dvd/interactive/screenshotwriter.h"

#include "platform/offthread/worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>

#include <mutex>

namespace interactive {

namespace {

offthread::Worker &screenshots()
{
    static offthread::Worker worker(ScreenshotWriter::WorkerName);
    return worker;
}

} // namespace

struct ScreenshotWriter::Shared {
    std::mutex mutex;
    QObject *receiver = nullptr; // null once the writer is gone
};

ScreenshotWriter::ScreenshotWriter() : m_shared(std::make_shared<Shared>()) { m_shared->receiver = &m_receiver; }

ScreenshotWriter::~ScreenshotWriter()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->receiver = nullptr;
}

QString ScreenshotWriter::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).filePath(QStringLiteral("Cordalune"));
}

void ScreenshotWriter::save(ScreenshotSource source, const QString &folder, const QString &fileName,
                            std::function<void(const ScreenshotResult &)> then)
{
    // Shared by the call and its report, which run one after the other on the worker's thread.
    auto result = std::make_shared<ScreenshotResult>();
    auto picture = std::make_shared<ScreenshotSource>(std::move(source));
    screenshots().post(
        [picture, folder, fileName, result] {
            *result = writeScreenshot(*picture, folder, fileName);
            *picture = {}; // the picture's buffer goes back to the presenter's reuse now
        },
        [shared = m_shared, result, then = std::move(then)] {
            std::lock_guard lock(shared->mutex);
            if (shared->receiver) {
                // Posted under the lock: the receiver cannot go away meanwhile, and once it has
                // gone Qt drops what was posted to it.
                QMetaObject::invokeMethod(
                    shared->receiver, [then, result] { then(*result); }, Qt::QueuedConnection);
            }
        });
}

ScreenshotResult writeScreenshot(const ScreenshotSource &source, const QString &folder, const QString &fileName)
{
    const QImage image = composeScreenshot(source);
    if (image.isNull())
        return {{}, QStringLiteral("no picture to save")};
    if (!QDir().mkpath(folder))
        return {{}, QStringLiteral("cannot make the folder %1").arg(QDir::toNativeSeparators(folder))};
    const QFileInfo name(fileName);
    const QDir dir(folder);
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = n == 1 ? fileName : QStringLiteral("%1 (%2).%3").arg(name.completeBaseName()).arg(n).arg(name.suffix());
        QFile file(dir.filePath(candidate));
        // Never over a file already there, even one made a moment ago.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                continue;
            return {{}, file.errorString()};
        }
        if (!image.save(&file, "PNG") || !file.flush()) {
            const QString error = file.errorString().isEmpty() ? QStringLiteral("the picture could not be written") : file.errorString();
            file.close();
            file.remove();
            return {{}, error};
        }
        return {file.fileName(), {}};
    }
    return {{}, QStringLiteral("too many screenshots of the same moment")};
}

} // namespace interactive
