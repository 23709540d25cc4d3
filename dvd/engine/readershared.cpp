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

// The player's count goes up and then it reads what the reader waits for; the reader says what
// it waits for and then reads the count. Sequentially consistent, so at least one side sees the
// other's write: either the reader sees the block taken, or the player sees that it is awaited.

void ReaderShared::tookBlock()
{
    const std::uint32_t taken = blocksTaken.fetch_add(1) + 1;
    if (taken == blocksAwaited.load())
        futex(blocksTaken, FUTEX_WAKE, 1);
}

void ReaderShared::waitTaken(std::uint32_t count)
{
    blocksAwaited.store(count);
    for (;;) {
        const std::uint32_t now = blocksTaken.load();
        if (std::int32_t(now - count) >= 0)
            return;
        // Sleeps only while the word still holds `now`; a wake-up, EINTR or EAGAIN looks again.
        futex(blocksTaken, FUTEX_WAIT, now);
    }
}

} // namespace engine
