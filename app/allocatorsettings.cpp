#include "app/allocatorsettings.h"

#include <cstdlib> // defines __GLIBC__ where it is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepLargeBlocksReturnable()
{
#if defined(__GLIBC__)
    // Fixing M_MMAP_THRESHOLD also fixes the trim threshold, so the main heap's free top is
    // returned too.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}
