#include "platform/offthread/directorymover.h"

#include "platform/offthread/worker.h"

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

namespace offthread {

struct DirectoryMover::Shared {
    std::mutex mutex;
    DirectoryMover *receiver = nullptr;  // under mutex; null once the mover is gone
    quint64 newestRequest = 0;            // under mutex; 0 when none is wanted
    quint64 newestEntering = 0;           // under mutex
    quint64 postedRequest = 0;            // under mutex; the newest request whose listing is posted
    std::condition_variable posted;       // signalled with postedRequest
    std::mutex entering;                  // held across each change of the current directory
};

// An open directory: entering through it (fchdir) needs no second walk down its path, and it
// stays the directory that was checked and listed.
class DirectoryMover::Descriptor {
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

Worker &listings()
{
    static Worker worker(DirectoryMover::ListingWorkerName);
    return worker;
}

Worker &enterings()
{
    static Worker worker(DirectoryMover::EnteringWorkerName);
    return worker;
}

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

DirectoryMover::DirectoryMover(QObject *parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->receiver = this;
}

DirectoryMover::~DirectoryMover()
{
    // A call under way finishes on its worker; its answer goes nowhere.
    std::lock_guard lock(m_shared->mutex);
    m_shared->receiver = nullptr;
}

quint64 DirectoryMover::read(const QString &directory)
{
    const quint64 request = ++m_lastRequest;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->newestRequest = request;
    }
    // Filled by the call, read by its report on the same thread.
    struct Answer {
        Listing listing;
        std::shared_ptr<Descriptor> handle;
        bool read = false;
    };
    auto answer = std::make_shared<Answer>();
    answer->listing = Listing{request, directory, {}, {}};
    listings().post([shared = m_shared, request, directory, answer] {
        {
            // Superseded before its turn (behind a stuck one): not asked at all.
            std::lock_guard lock(shared->mutex);
            if (shared->newestRequest != request)
                return;
        }
        Listing &listing = answer->listing;
        std::shared_ptr<Descriptor> &handle = answer->handle;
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
        answer->read = true;
    }, [shared = m_shared, request, answer] {
        std::lock_guard lock(shared->mutex);
        if (answer->read && shared->receiver && shared->newestRequest == request) {
            DirectoryMover *receiver = shared->receiver;
            QMetaObject::invokeMethod(
                receiver,
                [receiver, listing = std::move(answer->listing), handle = std::move(answer->handle)] {
                    receiver->answerListing(listing, handle);
                },
                Qt::QueuedConnection);
            shared->postedRequest = request;
            shared->posted.notify_all();
        }
    });
    m_reading = request;
    return request;
}

void DirectoryMover::awaitListing(std::chrono::milliseconds patience)
{
    const quint64 request = m_reading;
    if (request == 0)
        return;
    {
        std::unique_lock lock(m_shared->mutex);
        if (!m_shared->posted.wait_for(lock, patience, [&] { return m_shared->postedRequest == request; }))
            return;
    }
    // The answer is in this mover's queue: taken out now, with whatever was queued before it.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void DirectoryMover::answerListing(Listing listing, std::shared_ptr<Descriptor> directory)
{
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

void DirectoryMover::enter(quint64 request)
{
    if (request != m_listed || !m_listedHandle)
        return;
    std::shared_ptr<Descriptor> handle = std::move(m_listedHandle);
    m_listed = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->newestEntering = request;
    }
    struct Answer {
        QString error;
        bool entered = false;
    };
    auto answer = std::make_shared<Answer>();
    enterings().post([shared = m_shared, request, handle, answer] {
        QString &error = answer->error;
        bool &entered = answer->entered;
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
    }, [shared = m_shared, request, directory = m_listedDirectory, answer] {
        std::lock_guard lock(shared->mutex);
        if (answer->entered && shared->receiver && shared->newestEntering == request) {
            DirectoryMover *receiver = shared->receiver;
            QMetaObject::invokeMethod(
                receiver,
                [receiver, request, directory, error = answer->error] { receiver->answerEntering(request, directory, error); },
                Qt::QueuedConnection);
        }
    });
    m_entering = request;
}

void DirectoryMover::answerEntering(quint64 request, const QString &directory, const QString &error)
{
    if (request != m_entering)
        return;
    m_entering = 0;
    emit entered(request, directory, error);
}

void DirectoryMover::cancel()
{
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->newestRequest == m_reading)
        m_shared->newestRequest = 0;
    m_reading = 0;
}

} // namespace offthread
