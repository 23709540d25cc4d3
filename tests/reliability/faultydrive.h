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
//
// A path rule names a directory (or file) and holds for every call naming it or anything below
// it by an absolute path - stat and its kin (statx, lstat, fstatat), access and faccessat, open
// and openat, opendir, chdir: the calls a directory dialog makes on a volume that hangs. Such a
// call on the process's main thread (the UI thread of a test) is counted; blocked there it gives
// up after two seconds, since nothing could release it, so that a UI thread that waits for the
// volume makes its test fail instead of hang.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Zero: the read succeeds, with zeroes where it overlaps the range (a badly burnt copy).
enum FaultyDriveAction { FaultyDriveDelay = 1, FaultyDriveFail = 2, FaultyDriveBlock = 3, FaultyDriveZero = 4 };

// Returns the rule's number. `delay_ms` for FaultyDriveDelay only; `to` of -1 = to the end.
int faultydrive_add(const char *path_suffix, int64_t from, int64_t to, enum FaultyDriveAction action, int delay_ms);
// A path rule (see above) for `path` (absolute, no trailing "/"): FaultyDriveDelay delays each
// call by `delay_ms`; FaultyDriveFail delays it by `delay_ms`, then fails it with `error`
// (ENOENT, EACCES, EIO...); FaultyDriveBlock blocks it until the rules are cleared.
int faultydrive_add_path(const char *path, enum FaultyDriveAction action, int delay_ms, int error);
// The same for some of those calls only: the lookups (stat and its kin, access, open, opendir)
// or the entering (chdir, and fchdir on a directory opened by path with O_DIRECTORY).
enum FaultyDrivePathCalls { FaultyDriveLookups = 1, FaultyDriveEntering = 2 };
int faultydrive_add_path_calls(const char *path, int calls, enum FaultyDriveAction action, int delay_ms, int error);
// Calls so far that a path rule held up or failed, and of those the ones on the main thread.
int faultydrive_path_calls(void);
int faultydrive_main_thread_path_calls(void);
// The disc under `root` (absolute, no trailing "/") is gone, as an ejected one whose mount stays:
// every open, stat and read of anything under it fails with EIO, descriptors opened before
// too. Processes started from this one (the disc reader, linked with this file too) see it as
// well when $FAULTYDRIVE_GONE_FILE names a file for it before they start. Until cleared.
void faultydrive_disc_gone(const char *root);
// Removes every rule (the disc comes back) and wakes every blocked read (it then goes on as an ordinary read).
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
