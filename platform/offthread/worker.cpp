#include "platform/offthread/worker.h"

#include "platform/offthread/lingeringthreads.h"
#include "platform/offthread/offthreadlog.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <pthread.h>
#include <utility>

namespace offthread {

struct Worker::Lane {
    struct Call {
        std::function<void()> call;
        std::function<void()> report;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Call> queue;
    bool running = false;  // inside a call (not its report)
    bool retired = false;  // ends once its queue is empty

    void run(const std::string &name)
    {
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return retired || !queue.empty(); });
            if (queue.empty())
                return;
            Call next = std::move(queue.front());
            queue.pop_front();
            running = true;
            lock.unlock();
            // Nothing thrown leaves the thread: a failed call is logged and the next one runs.
            try {
                next.call();
            } catch (const std::exception &error) {
                qCWarning(lcOffThread) << name.c_str() << "call failed:" << error.what();
            } catch (...) {
                qCWarning(lcOffThread) << name.c_str() << "call failed";
            }
            lock.lock();
            running = false;
            if (next.report) {
                lock.unlock();
                next.report();
                lock.lock();
            }
        }
    }
};

Worker::Worker(std::string name) : m_name(std::move(name)) {}

Worker::~Worker()
{
    std::lock_guard lock(m_mutex);
    if (!m_current)
        return;
    bool stuck = false;
    {
        std::lock_guard laneLock(m_current->mutex);
        m_current->retired = true;
        m_current->queue.clear();
        stuck = m_current->running;
    }
    m_current->changed.notify_all();
    if (stuck)
        m_thread.detach();  // the process ends around it
    else
        m_thread.join();
}

void Worker::startLane()
{
    auto lane = std::make_shared<Lane>();
    m_thread = std::thread([lane, name = m_name] { lane->run(name); });
    m_current = std::move(lane);
    ++m_started;
}

void Worker::post(std::function<void()> call, std::function<void()> report)
{
    std::lock_guard lock(m_mutex);
    if (!m_current)
        startLane();
    std::unique_lock laneLock(m_current->mutex);
    if (m_current->running) {
        // Stuck, or slow enough to be treated so: the calls waiting behind it move to a fresh
        // thread with this one, and the old thread ends after its call.
        std::deque<Lane::Call> waiting = std::exchange(m_current->queue, {});
        m_current->retired = true;
        laneLock.unlock();
        m_current->changed.notify_all();
        LingeringThreads::instance().adopt(std::move(m_thread));
        startLane();
        laneLock = std::unique_lock(m_current->mutex);
        m_current->queue = std::move(waiting);
    }
    m_current->queue.push_back({std::move(call), std::move(report)});
    laneLock.unlock();
    m_current->changed.notify_all();
}

std::size_t Worker::threadsStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

} // namespace offthread
