// See untouchablemounts.h. Plain C, so that the C library's own declarations (fortified or not)
// do not get in the way of defining its functions.
#define _GNU_SOURCE
#include "untouchablemounts.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

// MaxPath counts the terminating NUL, so the longest mount point that fits has 511 characters.
enum { MaxMounts = 128, MaxPath = 512 };

// Guards the four variables below, since a wrapper can run on one thread while the test arms,
// disarms or reads the record on another.
static pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
static char g_mounts[MaxMounts][MaxPath];
static int g_count;
static int g_touches;
// Holds the call name, a space and the path of the first touch. The extra 32 bytes leave room for
// the name; a caller's path may exceed MaxPath, and snprintf then cuts the text short.
static char g_first[MaxPath + 32];

void untouchable_arm(const char *const *mountPoints, int count)
{
    pthread_mutex_lock(&g_mutex);
    g_count = 0;
    for (int i = 0; i < count && g_count < MaxMounts; ++i) {
        // g_count advances only for a path that fits, so a skipped one leaves no gap in the table.
        // Paths of 512 characters or more, and those after the table's 128 entries are full, are
        // dropped without an error.
        if (strlen(mountPoints[i]) < MaxPath)
            strcpy(g_mounts[g_count++], mountPoints[i]);
    }
    g_touches = 0;
    g_first[0] = '\0';
    pthread_mutex_unlock(&g_mutex);
}

void untouchable_disarm(void)
{
    pthread_mutex_lock(&g_mutex);
    // An empty table is enough to stop note() from matching. The touch count and the first
    // description stay, so they can still be read after disarming, until the next arm clears them.
    g_count = 0;
    pthread_mutex_unlock(&g_mutex);
}

// Returns the count and copies the description under one lock, so the two belong together. With a
// null buffer or size 0 only the count is returned; with no touches the copied text is empty.
int untouchable_touches(char *first, size_t size)
{
    pthread_mutex_lock(&g_mutex);
    const int touches = g_touches;
    if (first && size > 0)
        snprintf(first, size, "%s", g_first);
    pthread_mutex_unlock(&g_mutex);
    return touches;
}

// Compares whole path components: for the mount "/media/disc" (n = 11), "/media/disc/a" matches
// because path[11] is '/', while "/media/disc2" fails because path[11] is '2'. A trailing slash on
// the mount would break this test.
static int within(const char *path, const char *mount)
{
    const size_t n = strlen(mount);
    // The root needs its own case: with n = 1, "/home" would be judged by path[1], which is 'h',
    // and be refused.
    if (strcmp(mount, "/") == 0)
        return 1;
    return strncmp(path, mount, n) == 0 && (path[n] == '\0' || path[n] == '/');
}

// Runs before the real call, so a call that then blocks or fails has already been counted. The
// lock is released on return, so a blocked call does not hold up other threads' wrappers.
static void note(const char *call, const char *path)
{
    if (!path || path[0] != '/')
        return;
    pthread_mutex_lock(&g_mutex);
    for (int i = 0; i < g_count; ++i) {
        if (within(path, g_mounts[i])) {
            if (g_touches++ == 0)
                snprintf(g_first, sizeof g_first, "%s %s", call, path);
            // One call counts once, even when armed mounts are nested, such as "/" and "/media"
            // for the path "/media/x".
            break;
        }
    }
    pthread_mutex_unlock(&g_mutex);
}

// RTLD_NEXT finds the next definition after this object in the search order. Calling the function
// by its plain name would enter the wrapper again and recurse without end.
#define REAL(name, type) ((type)dlsym(RTLD_NEXT, name))

// Each wrapper notes the path, then calls the C library's own function.
#define FORWARD2(name, ret, t1, t2)                                                                 \
    ret name(t1 a, t2 b)                                                                            \
    {                                                                                               \
        note(#name, a);                                                                             \
        return REAL(#name, ret (*)(t1, t2))(a, b);                                                  \
    }

// The variants are separate symbols: large-file builds call the 64 names, and fortified builds can
// turn an open without a mode into __open_2. A name without a wrapper would go by unrecorded.
FORWARD2(stat, int, const char *, struct stat *)
FORWARD2(stat64, int, const char *, struct stat64 *)
FORWARD2(lstat, int, const char *, struct stat *)
FORWARD2(lstat64, int, const char *, struct stat64 *)
FORWARD2(statfs, int, const char *, struct statfs *)
FORWARD2(statfs64, int, const char *, struct statfs64 *)
FORWARD2(statvfs, int, const char *, struct statvfs *)
FORWARD2(statvfs64, int, const char *, struct statvfs64 *)
FORWARD2(access, int, const char *, int)
FORWARD2(realpath, char *, const char *, char *)
FORWARD2(__open_2, int, const char *, int)
FORWARD2(__open64_2, int, const char *, int)

int chdir(const char *path)
{
    note("chdir", path);
    return REAL("chdir", int (*)(const char *))(path);
}

char *canonicalize_file_name(const char *path)
{
    note("canonicalize_file_name", path);
    return REAL("canonicalize_file_name", char *(*)(const char *))(path);
}

DIR *opendir(const char *path)
{
    note("opendir", path);
    return REAL("opendir", DIR * (*)(const char *))(path);
}

ssize_t readlink(const char *path, char *buffer, size_t size)
{
    note("readlink", path);
    return REAL("readlink", ssize_t (*)(const char *, char *, size_t))(path, buffer, size);
}

// The system ignores dirfd for an absolute path, so the path alone decides whether the call
// counts. A relative or empty path is forwarded without being recorded, whatever dirfd refers to.
int statx(int dirfd, const char *path, int flags, unsigned mask, struct statx *buffer)
{
    note("statx", path);
    return REAL("statx", int (*)(int, const char *, int, unsigned, struct statx *))(dirfd, path, flags, mask, buffer);
}

int fstatat(int dirfd, const char *path, struct stat *buffer, int flags)
{
    note("fstatat", path);
    return REAL("fstatat", int (*)(int, const char *, struct stat *, int))(dirfd, path, buffer, flags);
}

int fstatat64(int dirfd, const char *path, struct stat64 *buffer, int flags)
{
    note("fstatat64", path);
    return REAL("fstatat64", int (*)(int, const char *, struct stat64 *, int))(dirfd, path, buffer, flags);
}

int faccessat(int dirfd, const char *path, int mode, int flags)
{
    note("faccessat", path);
    return REAL("faccessat", int (*)(int, const char *, int, int))(dirfd, path, mode, flags);
}

// Reads the optional mode only when the flags say the caller passed one; fetching an absent
// variadic argument is undefined.
static mode_t modeOf(int flags, va_list args)
{
    // O_TMPFILE shares a bit with O_DIRECTORY, so all of its bits must be present. A plain
    // O_DIRECTORY open would pass a simple non-zero test and read a mode that was not given.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    note("open", path);
    // The mode is passed on in every case; it is 0 when the caller gave none, and open ignores it
    // without a creating flag.
    return REAL("open", int (*)(const char *, int, ...))(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    note("open64", path);
    return REAL("open64", int (*)(const char *, int, ...))(path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    note("openat", path);
    return REAL("openat", int (*)(int, const char *, int, ...))(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    note("openat64", path);
    return REAL("openat64", int (*)(int, const char *, int, ...))(dirfd, path, flags, mode);
}
