#pragma once
// ReaderShared: the memory the player and its reader process share (a memfd both map).
//
// - `serials`: timeline serials. A jump takes its serial here on the player's side as it flushes,
//   so the reader's next timeline is newer than that flush.
// - `blocksTaken`: how many blocks the player has handed on to its queues. The reader, having
//   sent a block, waits until the player has taken it before it reads the next, so that it runs
//   no further ahead of the picture than a reader thread does: a full queue holds it back at
//   once, not after what a socket's buffer holds. (With a few dozen kilobytes in the socket, a reader on the
//   authored test discs ran two VOBUs further ahead: an angle change came after the title's last
//   VOBU boundary had been read, a menu call after the title had ended.)
// - `commandsSent`: how many commands the player has put on the control socket. A flush the
//   player makes for a jump releases a reader waiting for `blocksTaken` at once, while the jump's
//   command still travels; released, the reader waits until it has every command sent before
//   (they are on their way), so it takes the jump before its next read, as a reader thread does
//   (whose flush and command are queued together). Without that, a reader released by the flush
//   read on into the emptied queues: past the title's end before a menu call came, or to the end
//   of the disc, so that playback ended while the command waited.
// - `blocksAwaited`: the count of taken blocks the reader sleeps for. The player wakes it only
//   when `blocksTaken` reaches that count, not for every block (a reader that sends the blocks of
//   a VOBU without waiting for each needs no wake-up for each).
// The counters are lock-free atomics, so valid across processes; the reader waits for
// `blocksTaken` on a shared (not process-private) futex.

#include <atomic>
#include <cstdint>

namespace engine {

struct ReaderShared {
    std::atomic<int> serials{1};
    std::atomic<std::uint32_t> blocksTaken{0}; // wraps; compared as a difference
    std::atomic<std::uint32_t> blocksAwaited{0};
    std::atomic<std::uint64_t> commandsSent{0};

    static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::uint32_t>::is_always_lock_free
                  && std::atomic<std::uint64_t>::is_always_lock_free);

    // Player: one more block handed on; wakes the reader if it waits for this one.
    void tookBlock();
    // Player: one more command sent.
    void commandSent() { commandsSent.fetch_add(1, std::memory_order_release); }
    // Reader: returns once at least `count` blocks have been taken (the count wrapping).
    void waitTaken(std::uint32_t count);
};

} // namespace engine
