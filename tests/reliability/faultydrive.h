#pragma once
// FaultyDrive: a drive that is slow, fails or hangs, for the files a test names - without FUSE.
// faultydrive.c defines open, read, pread and close for the executable it is linked into; the
// dynamic linker gives libdvdread (and libdvdcss, when present) those instead of the C
// library's, and each passes straight on unless a rule matches the file and the byte range.
//
// A rule names a file by the end of its path ("VTS_01_1.VOB", ".IFO") and a half-open byte range
// of it; a read that touches the range is delayed, fails with EIO, or blocks until the rule is
// cleared, or reads as zeroes. Rules hold for the process until cleared. Counts and the blocked readers are
// visible to the test. Thread-safe: any thread reads, the test thread sets rules.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Zero: the read succeeds, with zeroes where it overlaps the range (a badly burnt copy).
enum FaultyDriveAction { FaultyDriveDelay = 1, FaultyDriveFail = 2, FaultyDriveBlock = 3, FaultyDriveZero = 4 };

// Returns the rule's number. `delay_ms` for FaultyDriveDelay only; `to` of -1 = to the end.
int faultydrive_add(const char *path_suffix, int64_t from, int64_t to, enum FaultyDriveAction action, int delay_ms);
// Removes every rule and wakes every blocked read (it then goes on as an ordinary read).
void faultydrive_clear(void);
// Reads now blocked by a rule.
int faultydrive_blocked(void);
// Reads failed with EIO so far.
int faultydrive_failed(void);
// read/pread calls so far on files whose path ends in `path_suffix`.
int faultydrive_reads(const char *path_suffix);

#ifdef __cplusplus
}
#endif
