#pragma once
// How the C library's allocator treats the player's memory, set once at the start of main before
// any thread exists.

// Large blocks (a decoded picture, a converted frame, a packet queue's chunk) are mapped on their
// own and given back to the system when freed. glibc otherwise raises that threshold each time
// such a block is freed, after which the blocks come from the arenas of whichever thread asked,
// and every Play's decoder, presenter and reader threads leave tens of megabytes there that
// later Plays do not reuse. The threshold is glibc's own starting value, only kept fixed.
void keepLargeBlocksReturnable();
