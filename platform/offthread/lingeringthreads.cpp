#include "platform/offthread/lingeringthreads.h"

#include "platform/offthread/offthreadlog.h"

#include <pthread.h>

namespace offthread {

LingeringThreads &LingeringThreads::instance()
{
    static LingeringThreads threads;
    return threads;
}

void LingeringThreads::adopt(std::thread thread)
{
    std::lock_guard lock(m_mutex);
    m_pending.push_back(std::move(thread));
    if (!m_closing) {
        // The last closer has run out of work and is ending (or has ended): a new one.
        if (m_closer.joinable())
            m_closer.join();
        m_closing = true;
        m_closer = std::thread([this] { closeAll(); });
    }
    m_changed.notify_all();
}

void LingeringThreads::closeAll()
{
    // Ends when nothing is left to join, so that no thread of ours idles for the process's life.
    pthread_setname_np(pthread_self(), "lingering");
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_pending.empty()) {
            m_closing = false;
            m_changed.notify_all();
            return;
        }
        std::thread thread = std::move(m_pending.front());
        m_pending.pop_front();
        m_joining = true;
        lock.unlock();
        thread.join();
        lock.lock();
        m_joining = false;
        m_changed.notify_all();
    }
}

bool LingeringThreads::settle(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return m_pending.empty() && !m_joining && !m_closing; });
}

std::size_t LingeringThreads::count() const
{
    std::lock_guard lock(m_mutex);
    return m_pending.size() + (m_joining ? 1 : 0);
}

LingeringThreads::~LingeringThreads()
{
    const bool settled = settle(std::chrono::seconds(1));
    if (settled) {
        if (m_closer.joinable())
            m_closer.join();
        return;
    }
    // A drive that never answers: its reader cannot be joined, and the process ends around it.
    qCWarning(lcOffThread) << "a disc or directory read did not return before exit;" << count() << "thread(s) left behind";
    std::lock_guard lock(m_mutex);
    for (std::thread &thread : m_pending)
        thread.detach();
    m_pending.clear();
    if (m_closer.joinable())
        m_closer.detach();
}

} // namespace offthread
