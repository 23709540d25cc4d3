#pragma once
// LingeringThreads: the owner of reader threads that were still inside a disc read when their
// playback was stopped, and of workers' threads found stuck in a call (worker.h). Stop must
// never wait for the drive, nor a later call for a stuck one, so such a thread is handed over
// here; one closer thread ("lingering") joins them, in order, as their calls return and they
// release their handles. At normal exit whatever has
// finished is joined; a read that never returns cannot be waited for, and its thread is left to
// the end of the process (logged). The closer ends when it has nothing left to join; the next
// adoption starts another.
//
// Threads: any thread adopts; the closer thread joins. m_mutex guards m_pending, m_joining,
// m_closing and m_closer; m_changed signals each change.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

namespace offthread {

class LingeringThreads {
public:
    static LingeringThreads &instance();

    void adopt(std::thread thread);
    // Waits until every adopted thread has ended and been joined; false on timeout.
    bool settle(std::chrono::milliseconds timeout);
    std::size_t count() const;

    ~LingeringThreads();

private:
    LingeringThreads() = default;
    void closeAll();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::thread> m_pending;
    bool m_joining = false;
    bool m_closing = false; // a closer runs
    std::thread m_closer;
};

} // namespace offthread
