#include "dvd/engine/directoryreader.h"

#include "dvd/engine/lingeringthreads.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMetaObject>

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

struct DirectoryReader::Shared {
    std::mutex mutex;
    DirectoryReader *receiver = nullptr;  // under mutex; null once the reader is gone
    quint64 newestRequest = 0;            // under mutex; 0 when none is wanted
    quint64 newestEntering = 0;           // under mutex
    quint64 postedRequest = 0;            // under mutex; the newest request whose listing is posted
    std::condition_variable posted;       // signalled with postedRequest
    std::mutex entering;                  // held across each change of the current directory
};

// An open directory: entering through it (fchdir) needs no second walk down its path, and it
// stays the directory that was checked and listed.
class DirectoryReader::Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { ::close(m_fd); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

namespace {

// The reasons in the dialog's own words for the common cases, the system's for the rest.
QString reasonFor(int error)
{
    switch (error) {
    case ENOENT: return QStringLiteral("No such file or directory");
    case ENOTDIR: return QStringLiteral("Not a directory");
    case EACCES: return QStringLiteral("Permission denied");
    default: return qt_error_string(error);
    }
}

} // namespace

DirectoryReader::DirectoryReader(QObject *parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->receiver = this;
}

DirectoryReader::~DirectoryReader()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->receiver = nullptr;
    }
    // A call that has not returned keeps its thread; LingeringThreads joins it once it does.
    for (Worker &worker : m_workers)
        LingeringThreads::instance().adopt(std::move(worker.thread));
}

void DirectoryReader::start(std::function<void()> work)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([work = std::move(work), done] {
        work();
        done->store(true);
    });
    m_workers.push_back({std::move(thread), std::move(done)});
}

void DirectoryReader::releaseFinished()
{
    // Handed over rather than joined here: a finished thread may still be on its way out, and
    // this thread waits for nobody.
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->done->load()) {
            LingeringThreads::instance().adopt(std::move(it->thread));
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

quint64 DirectoryReader::read(const QString &directory)
{
    releaseFinished();
    const quint64 request = ++m_lastRequest;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->newestRequest = request;
    }
    start([shared = m_shared, request, directory] {
        Listing listing{request, directory, {}, {}};
        std::shared_ptr<Descriptor> handle;
        // The dialog's questions in its order - is it there, a directory, listable, then can it
        // be entered - each refusal in the system's reason (a directory behind one that may not
        // be searched is refused, not missing).
        const QByteArray path = QFile::encodeName(directory);
        struct stat status {};
        if (::stat(path.constData(), &status) != 0) {
            listing.error = reasonFor(errno);
        } else if (!S_ISDIR(status.st_mode)) {
            listing.error = reasonFor(ENOTDIR);
            listing.isFile = true;
        } else if (::faccessat(AT_FDCWD, path.constData(), R_OK, AT_EACCESS) != 0) {
            // Before entering: a directory that can be entered but not listed is refused.
            listing.error = reasonFor(errno);
        } else if (const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd < 0) {
            listing.error = reasonFor(errno);
        } else {
            handle = std::make_shared<Descriptor>(fd);
            if (::faccessat(AT_FDCWD, path.constData(), X_OK, AT_EACCESS) != 0)
                listing.error = reasonFor(errno);
            else
                listing.subdirectories =
                    QDir(directory).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        }
        if (!listing.error.isEmpty())
            handle.reset();
        std::lock_guard lock(shared->mutex);
        if (shared->receiver && shared->newestRequest == request) {
            DirectoryReader *receiver = shared->receiver;
            QMetaObject::invokeMethod(
                receiver, [receiver, listing, handle] { receiver->answerListing(listing, handle); },
                Qt::QueuedConnection);
            shared->postedRequest = request;
            shared->posted.notify_all();
        }
    });
    m_reading = request;
    return request;
}

void DirectoryReader::awaitListing(std::chrono::milliseconds patience)
{
    const quint64 request = m_reading;
    if (request == 0)
        return;
    {
        std::unique_lock lock(m_shared->mutex);
        if (!m_shared->posted.wait_for(lock, patience, [&] { return m_shared->postedRequest == request; }))
            return;
    }
    // The answer is in this reader's queue: taken out now, with whatever was queued before it.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void DirectoryReader::answerListing(Listing listing, std::shared_ptr<Descriptor> directory)
{
    releaseFinished();
    if (listing.request != m_reading)
        return;  // cancelled after it was posted
    m_reading = 0;
    if (listing.error.isEmpty()) {
        m_listed = listing.request;
        m_listedDirectory = listing.directory;
        m_listedHandle = std::move(directory);
    }
    emit listed(listing);
}

void DirectoryReader::enter(quint64 request)
{
    releaseFinished();
    if (request != m_listed || !m_listedHandle)
        return;
    std::shared_ptr<Descriptor> handle = std::move(m_listedHandle);
    m_listed = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->newestEntering = request;
    }
    start([shared = m_shared, request, directory = m_listedDirectory, handle] {
        QString error;
        bool entered = false;
        {
            // One change at a time, each only while it is still the newest: an older one held up
            // in the kernel finishes before a newer one starts, never after it.
            std::lock_guard order(shared->entering);
            bool newest = false;
            {
                std::lock_guard lock(shared->mutex);
                newest = shared->newestEntering == request;
            }
            if (newest) {
                entered = true;
                if (::fchdir(handle->fd()) != 0)
                    error = reasonFor(errno);
            }
        }
        std::lock_guard lock(shared->mutex);
        if (entered && shared->receiver && shared->newestEntering == request) {
            DirectoryReader *receiver = shared->receiver;
            QMetaObject::invokeMethod(
                receiver, [receiver, request, directory, error] { receiver->answerEntering(request, directory, error); },
                Qt::QueuedConnection);
        }
    });
    m_entering = request;
}

void DirectoryReader::answerEntering(quint64 request, const QString &directory, const QString &error)
{
    releaseFinished();
    if (request != m_entering)
        return;
    m_entering = 0;
    emit entered(request, directory, error);
}

void DirectoryReader::cancel()
{
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->newestRequest == m_reading)
        m_shared->newestRequest = 0;
    m_reading = 0;
}

} // namespace engine
