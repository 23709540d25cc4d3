#pragma once
// Worker: the thread that serves one purpose of the window (the folder checks, the directory
// listings, the changes of directory), kept for the process's life, so that a call costs no new
// thread (and the allocator no new arena for one). Calls run in the order they are posted. A
// call may be stuck in the kernel for good (a hung mount): when one is still running as the next
// is posted, that next call and everything after it go to a fresh thread, and the stuck one ends
// once its call returns, joined by LingeringThreads; the later calls never wait for it.
//
// Threads: any thread posts; each of the worker's threads runs its own queue. Worker::m_mutex
// guards m_current (the thread posts go to) and m_started; each thread's Lane::mutex guards its
// queue, `running` and `retired`, and Lane::changed wakes the thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace offthread {

class Worker {
public:
    // `name` is what `top -H` and debuggers show (15 bytes at most on Linux).
    explicit Worker(std::string name);
    // Joins an idle thread; one stuck in a call is left to the end of the process.
    ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    // Runs `call` (which may block) and then `report` (which must not: it tells the caller, and
    // the thread already counts as free while it runs, so the caller may post the next call at
    // once) on the worker's thread after the calls posted before.
    void post(std::function<void()> call, std::function<void()> report = {});

    const std::string &name() const { return m_name; }
    // Threads this worker has started: one, plus one for each call found stuck.
    std::size_t threadsStarted() const;

private:
    struct Lane;

    void startLane();

    const std::string m_name;
    mutable std::mutex m_mutex;
    std::shared_ptr<Lane> m_current;
    std::thread m_thread;  // m_current's
    std::size_t m_started = 0;
};

} // namespace offthread
