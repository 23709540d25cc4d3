#pragma once
// Mount points this test executable must not ask anything: path-taking file calls (stat, statfs,
// open, opendir, chdir, realpath and their kin) are interposed in the executable, and each one
// naming a path on an armed mount point is recorded, then carried out as usual. A hung network
// mount or a drive retrying a bad disc blocks exactly these calls, so a dialog that records none
// cannot be frozen by such a mount. Relative paths are taken as not on the armed mounts.

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Arms `count` mount points (absolute, no trailing "/" except for "/"); clears the record.
void untouchable_arm(const char *const *mountPoints, int count);
// Disarms.
void untouchable_disarm(void);
// Calls recorded since arming; the first is described in `first` ("statfs64 /sys").
int untouchable_touches(char *first, size_t size);

#ifdef __cplusplus
}
#endif
