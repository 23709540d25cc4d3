#pragma once
// DirectoryMover: what the directory dialog asks of the file system when it moves to a
// directory - whether it is there, is a directory this process may list and enter, its
// subdirectories, and then entering it - done off the UI thread, because a hung network mount
// or a drive retrying a bad disc can hold any of these calls for good. Answers come back to the
// mover's own thread as queued calls; a newer request supersedes an older one, whose answer
// is then never given.
//
// Threads: the requests run on the "dir listing" Worker and the enterings on the "dir entering"
// one, shared by every mover of the process (a fresh thread only when a call is stuck;
// worker.h); the destructor never waits. The workers' calls share m_shared with the mover,
// which outlives it: Shared::mutex guards `receiver` (cleared by the destructor, so
// no answer is posted to a mover that is gone) and the request numbers, and Shared::posted
// tells a mover waiting in awaitListing that an answer is in its queue; Shared::entering
// serialises the changes of the process's current directory, so the newest one is the last.

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace offthread {

class DirectoryMover : public QObject {
    Q_OBJECT
public:
    struct Listing {
        quint64 request = 0;
        QString directory;           // as asked
        QStringList subdirectories;  // names, case ignored in the order, hidden ones left out
        QString error;               // why it cannot be listed or entered ("Permission denied"); empty when it can
        bool isFile = false;         // it is there but no directory (a disc image, a device)
    };

    // The worker threads every mover's listings and enterings run on.
    static constexpr const char *ListingWorkerName = "dir listing";
    static constexpr const char *EnteringWorkerName = "dir entering";

    explicit DirectoryMover(QObject *parent = nullptr);
    ~DirectoryMover() override;

    // Reads `directory` (absolute, "/" separators) and answers with listed(). Any earlier
    // request is dropped. Returns the request's number.
    quint64 read(const QString &directory);

    // Makes the directory of `request` - the last one listed without error - the process's
    // current directory, and answers with entered(). An earlier entering still under way can
    // finish before it, never after it.
    void enter(quint64 request);

    // Waits up to `patience` for the answer to the request under way and, when it comes in time,
    // gives it (listed()) before returning: a local disk answers in microseconds, so the caller
    // goes on in the order of a direct call. Past the patience the answer comes later, as ever.
    void awaitListing(std::chrono::milliseconds patience);

    // Drops the request under way, if any: its answer never comes.
    void cancel();

    // Requests and enterings started and not yet answered or dropped.
    bool busy() const { return m_reading != 0 || m_entering != 0; }

signals:
    void listed(const offthread::DirectoryMover::Listing &listing);
    // `error` empty when the directory is now the process's current directory.
    void entered(quint64 request, const QString &directory, const QString &error);

private:
    struct Shared;
    class Descriptor;

    void answerListing(Listing listing, std::shared_ptr<Descriptor> directory);
    void answerEntering(quint64 request, const QString &directory, const QString &error);

    std::shared_ptr<Shared> m_shared;
    quint64 m_lastRequest = 0;  // numbers only grow: a later request or entering has a greater one
    quint64 m_reading = 0;   // the request under way, 0 for none
    quint64 m_entering = 0;  // the newest entering under way, 0 for none
    // The newest listed request and the open directory it will be entered through.
    quint64 m_listed = 0;
    QString m_listedDirectory;
    std::shared_ptr<Descriptor> m_listedHandle;
};

} // namespace offthread
