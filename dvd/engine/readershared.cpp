#include "dvd/engine/readershared.h"

#include <cerrno>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace engine {

namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t)); // the futex word

long futex(std::atomic<std::uint32_t> &word, int op, std::uint32_t value)
{
    // Not FUTEX_PRIVATE_FLAG: the waiter and the waker are different processes.
    return ::syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&word), op, value, nullptr, nullptr, 0);
}

} // namespace

void ReaderShared::tookBlock()
{
    blocksTaken.fetch_add(1, std::memory_order_release);
    futex(blocksTaken, FUTEX_WAKE, 1);
}

void ReaderShared::waitTaken(std::uint32_t count)
{
    for (;;) {
        const std::uint32_t now = blocksTaken.load(std::memory_order_acquire);
        if (std::int32_t(now - count) >= 0)
            return;
        // Sleeps only while the word still holds `now`; a wake-up, EINTR or EAGAIN looks again.
        futex(blocksTaken, FUTEX_WAIT, now);
    }
}

} // namespace engine
