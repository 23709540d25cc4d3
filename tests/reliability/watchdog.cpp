/*
 * Runs a waiting thread beside a test: destruction in time wakes and joins it, otherwise it
 * reports the label and the last phase and aborts the process.
 */
#include "watchdog.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace reliability {

Watchdog::Watchdog(std::string label, std::chrono::seconds limit)
    : m_label(std::move(label)), m_thread([this, limit] { run(limit); })
{
}

Watchdog::~Watchdog()
{
    {
        // Set under the mutex, so the wake-up cannot slip between run()'s check of the flag and
        // its sleep.
        std::lock_guard lock(m_mutex);
        m_disarmed = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void Watchdog::phase(std::string what)
{
    std::lock_guard lock(m_mutex);
    m_phase = std::move(what);
}

void Watchdog::run(std::chrono::seconds limit)
{
    std::unique_lock lock(m_mutex);
    // False means the limit passed; the lock then stays held, so the phase cannot change during
    // the report.
    if (m_changed.wait_for(lock, limit, [this] { return m_disarmed; }))
        return;
    std::fprintf(stderr, "\nHANG: %s: still \"%s\" after %lld s; stacks follow\n", m_label.c_str(),
                 m_phase.c_str(), static_cast<long long>(limit.count()));
    std::fflush(stderr);
    // Best effort: gdb may be missing or not allowed to attach.
    const std::string command = "command -v gdb >/dev/null && timeout 60 gdb -q -batch -p "
        + std::to_string(::getpid()) + " -ex 'thread apply all bt' 1>&2 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "(no stacks: gdb missing or cannot attach)\n");
    std::abort();
}

std::chrono::seconds hangLimit(std::chrono::seconds base)
{
    const char *scale = std::getenv("CORDALUNE_WATCHDOG_SCALE");
    // Unset, zero, negative or non-numeric gives factor 1; with 3, a base of 10 s becomes 30 s.
    const long factor = scale ? std::strtol(scale, nullptr, 10) : 1;
    return base * (factor > 0 ? factor : 1);
}

} // namespace reliability
