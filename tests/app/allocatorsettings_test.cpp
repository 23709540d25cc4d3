// The allocator as main sets it up: a freed large block does not move glibc's threshold, so the
// large blocks after it are still mapped on their own and given back when freed, instead of
// staying in the heap of whichever thread freed them.

#include "app/allocatorsettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>

namespace {

// Kept where the compiler must assume it is read, so no allocation below is left out.
void *volatile held = nullptr;

constexpr std::size_t KiB = 1024;

} // namespace

TEST(AllocatorSettings, LargeBlocksStayMappedAfterALargerOneIsFreed)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator replaces glibc's";
#endif
    keepLargeBlocksReturnable();
    // glibc's default raises the threshold to the size of a freed mapped block (up to 32 MiB).
    held = std::malloc(8 * 1024 * KiB);
    std::free(held);
    // A picture, a converted frame, a packet queue's chunk.
    for (const std::size_t size : {200 * KiB, 622 * KiB, 4 * 1024 * KiB}) {
        const std::size_t before = mallinfo2().hblks;
        held = std::malloc(size);
        EXPECT_EQ(mallinfo2().hblks, before + 1) << size / KiB << " KiB was not mapped on its own";
        std::free(held);
        EXPECT_EQ(mallinfo2().hblks, before) << size / KiB << " KiB was not given back";
    }
}
