#pragma once
// Watchdog: turns a hang into a failed test. Armed for a whole test; when the limit passes before
// it is destroyed, it prints what the test was doing, every thread's stack (through gdb, when
// installed) and aborts the process - one failed test instead of a CI job that never ends.
// No timing is asserted: the limit is generous and only a hang reaches it.
//
// Threads: its own waiting thread; m_mutex guards m_phase and m_disarmed.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace reliability {

class Watchdog {
public:
    Watchdog(std::string label, std::chrono::seconds limit);
    ~Watchdog();

    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    // What the test does now; named in the report of a hang.
    void phase(std::string what);

private:
    void run(std::chrono::seconds limit);

    const std::string m_label;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_phase = "starting";
    bool m_disarmed = false;
    std::thread m_thread;
};

// A hang limit scaled for slow builds: CORDALUNE_WATCHDOG_SCALE (e.g. 3 under sanitizers).
std::chrono::seconds hangLimit(std::chrono::seconds base);

} // namespace reliability
