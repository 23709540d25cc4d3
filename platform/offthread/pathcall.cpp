#include "platform/offthread/pathcall.h"

#include "platform/offthread/worker.h"

#include <QMetaObject>

#include <condition_variable>
#include <mutex>

namespace offthread {

namespace {

Worker &folderChecks()
{
    static Worker worker(PathCall::WorkerName);
    return worker;
}

} // namespace

struct PathCall::Shared {
    std::mutex mutex;
    std::condition_variable answered;
    PathCall *receiver = nullptr;  // null once the PathCall is gone
    quint64 wanted = 0;            // the call whose answer is still wanted; 0 for none
    bool done = false;             // the wanted call has answered
    bool late = false;             // the caller stopped waiting: the answer is to be posted
};

PathCall::PathCall(std::chrono::milliseconds patience) : m_patience(patience), m_shared(std::make_shared<Shared>())
{
    m_shared->receiver = this;
}

PathCall::~PathCall()
{
    cancel();
    std::lock_guard lock(m_shared->mutex);
    m_shared->receiver = nullptr;
}

void PathCall::startErased(std::function<void()> work, std::function<void()> then)
{
    cancel();
    const quint64 call = ++m_lastCall;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->wanted = call;
        m_shared->done = false;
        m_shared->late = false;
    }
    auto stillWanted = [shared = m_shared, call] {
        std::lock_guard lock(shared->mutex);
        return shared->wanted == call;
    };
    // Set once the work has returned (a work that threw gives no answer; the worker logs it).
    auto answered = std::make_shared<bool>(false);
    auto report = [shared = m_shared, call, answered] {
        std::lock_guard lock(shared->mutex);
        if (!*answered || shared->wanted != call)
            return;  // dropped meanwhile
        shared->done = true;
        if (shared->late && shared->receiver) {
            PathCall *receiver = shared->receiver;
            QMetaObject::invokeMethod(
                &receiver->m_receiver, [receiver, call] { receiver->answerLate(call); }, Qt::QueuedConnection);
        }
        shared->answered.notify_all();
    };
    // A call dropped before its turn (behind a stuck one) is not asked at all.
    folderChecks().post(
        [stillWanted, answered, work = std::move(work)]() mutable {
            if (stillWanted()) {
                work();
                *answered = true;
            }
        },
        std::move(report));
    m_then = std::move(then);
    m_pending = true;

    bool inTime = false;
    {
        std::unique_lock lock(m_shared->mutex);
        inTime = m_shared->answered.wait_for(lock, m_patience, [this] { return m_shared->done; });
        if (!inTime)
            m_shared->late = true;  // under the same lock as the last look: the answer is posted
    }
    if (inTime)
        finish()();
}

void PathCall::answerLate(quint64 call)
{
    if (!m_pending || call != m_lastCall)
        return;  // cancelled or replaced after it was posted
    finish()();
}

std::function<void()> PathCall::finish()
{
    // Everything is settled before the answer runs, so that it may start the next call.
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->wanted = 0;
    }
    m_pending = false;
    return std::exchange(m_then, {});
}

void PathCall::cancel()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->wanted = 0;
    }
    m_pending = false;
    m_then = {};
    // Still inside its call or not yet started: either way nobody here waits for it.
}

} // namespace offthread
