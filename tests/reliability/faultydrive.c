// See faultydrive.h. Plain C, so that the C library's own declarations (fortified or not) do not
// get in the way of defining its functions.
#define _GNU_SOURCE
#include "faultydrive.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

// Defines C library calls such as open, read, stat and chdir in the test executable, so that they
// consult rule tables before passing on to the real functions. open and open64 record descriptors
// of disc files and directories, which lets a later read or fchdir be traced back to a path. Reads
// then go through applyRules, which matches path endings and byte ranges, while calls naming a
// path go through applyPathRulesTo, which matches absolute directories. The tables, counters and
// gone-disc root share g_mutex; blocked calls sleep on g_cleared until faultydrive_clear empties
// the tables and bumps the generation.
enum { MaxRules = 16, MaxFiles = 256, MaxPath = 512 };

// A read rule. The range is half-open, a negative `to` leaves it without an end, and slots are
// tried in index order.
struct Rule {
    int used;
    char suffix[64];
    int64_t from, to;
    enum FaultyDriveAction action;
    int delay_ms;
};

struct File {
    int fd; // -1 when free
    char path[MaxPath];
};

// A rule on an absolute path and what lies below it. `error` is the errno used by FaultyDriveFail,
// after the delay has passed.
struct PathRule {
    int used;
    int calls; // FaultyDrivePathCalls
    char path[MaxPath];
    enum FaultyDriveAction action;
    int delay_ms;
    int error;
};

static pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
static struct PathRule g_pathRules[MaxRules];
static int g_pathRuleCount; // read without the lock first, so that the calls of a test without path rules pass at once
// Neither this nor the other counters go back to zero in faultydrive_clear, so a test that shares
// its process with others has to compare against an earlier value.
static int g_pathCalls;
static int g_mainThreadPathCalls;
static pthread_cond_t g_cleared = PTHREAD_COND_INITIALIZER;
static struct Rule g_rules[MaxRules];
static struct File g_files[MaxFiles];
// Zeroed static memory would make free slots look like descriptor 0, so prepareFiles has to mark
// them -1 before the table is first used.
static int g_filesReady;
// A waiter compares this with the value it saw before sleeping, which tells a real clear from a
// spurious wakeup.
static unsigned g_generation; // bumped by every clear
// Calls asleep in a FaultyDriveBlock rule, counting both reads and path calls.
static int g_blocked;
static int g_failed;

struct ReadCount {
    char path[MaxPath];
    int reads;
};
// Filled from the front and never emptied, so the first empty path marks the end of the used
// entries.
static struct ReadCount g_counts[MaxFiles];

typedef int (*OpenFn)(const char *, int, ...);
typedef ssize_t (*ReadFn)(int, void *, size_t);
typedef ssize_t (*PreadFn)(int, void *, size_t, off_t);
typedef int (*CloseFn)(int);

// RTLD_NEXT finds the next definition after this one in the search order, the C library's. Calling
// open by name from here would come back to the replacement below.
static OpenFn realOpen(void)
{
    static OpenFn fn;
    if (!fn)
        fn = (OpenFn)dlsym(RTLD_NEXT, "open");
    return fn;
}
static OpenFn realOpen64(void)
{
    static OpenFn fn;
    if (!fn)
        fn = (OpenFn)dlsym(RTLD_NEXT, "open64");
    return fn;
}
static ReadFn realRead(void)
{
    static ReadFn fn;
    if (!fn)
        fn = (ReadFn)dlsym(RTLD_NEXT, "read");
    return fn;
}
static PreadFn realPread(void)
{
    static PreadFn fn;
    if (!fn)
        fn = (PreadFn)dlsym(RTLD_NEXT, "pread");
    return fn;
}
static PreadFn realPread64(void)
{
    static PreadFn fn;
    if (!fn)
        fn = (PreadFn)dlsym(RTLD_NEXT, "pread64");
    return fn;
}
static CloseFn realClose(void)
{
    static CloseFn fn;
    if (!fn)
        fn = (CloseFn)dlsym(RTLD_NEXT, "close");
    return fn;
}

static int endsWith(const char *text, const char *suffix)
{
    const size_t n = strlen(text), m = strlen(suffix);
    // The length test comes first because a suffix longer than the text would put the pointer
    // before the start of the string. An empty suffix matches any path.
    return m <= n && strcmp(text + n - m, suffix) == 0;
}

static int onGoneDisc(const char *path);

// Under g_mutex.
static void prepareFiles(void)
{
    if (g_filesReady)
        return;
    for (int i = 0; i < MaxFiles; ++i)
        g_files[i].fd = -1;
    g_filesReady = 1;
}

static int interesting(const char *path)
{
    // The disc's files only: anything else passes untouched and unrecorded.
    return path && (endsWith(path, ".VOB") || endsWith(path, ".IFO") || endsWith(path, ".BUP"));
}

// The disc's files for the read rules; directories for fchdir's path rules.
static void remember(int fd, const char *path, int flags)
{
    if (fd < 0 || !path || !(interesting(path) || (flags & O_DIRECTORY)))
        return;
    pthread_mutex_lock(&g_mutex);
    prepareFiles();
    for (int i = 0; i < MaxFiles; ++i) {
        // Takes the first free slot. With all 256 taken the descriptor goes unrecorded, and its
        // reads then pass without rules or counts.
        if (g_files[i].fd == -1) {
            g_files[i].fd = fd;
            strncpy(g_files[i].path, path, MaxPath - 1);
            g_files[i].path[MaxPath - 1] = 0;
            break;
        }
    }
    pthread_mutex_unlock(&g_mutex);
}

// Under g_mutex: the path of `fd`, or NULL.
static const char *pathOf(int fd)
{
    prepareFiles();
    for (int i = 0; i < MaxFiles; ++i)
        if (g_files[i].fd == fd)
            return g_files[i].path;
    return NULL;
}

// Call under g_mutex. Once 256 different paths are known, reads of a further one are not counted.
static void count(const char *path)
{
    for (int i = 0; i < MaxFiles; ++i) {
        if (g_counts[i].path[0] == 0) {
            strncpy(g_counts[i].path, path, MaxPath - 1);
            g_counts[i].reads = 1;
            return;
        }
        if (strcmp(g_counts[i].path, path) == 0) {
            ++g_counts[i].reads;
            return;
        }
    }
}

// Applies the rules to a read of `size` bytes at `offset` of `fd`; 0 to go on, -1 to fail.
// `zeroFrom`/`zeroTo` get the range of the read's bytes to zero afterwards (empty: none).
static int applyRules(int fd, int64_t offset, size_t size, int64_t *zeroFrom, int64_t *zeroTo)
{
    *zeroFrom = *zeroTo = 0;
    pthread_mutex_lock(&g_mutex);
    const char *path = pathOf(fd);
    if (!path) {
        pthread_mutex_unlock(&g_mutex);
        return 0;
    }
    // Counted before any rule is applied, so reads that fail or block are included in
    // faultydrive_reads.
    count(path);
    char copy[MaxPath];
    strcpy(copy, path);
    // onGoneDisc takes g_mutex itself, and a default mutex is not recursive: calling it with the
    // lock held would deadlock.
    pthread_mutex_unlock(&g_mutex);
    if (onGoneDisc(copy)) {
        // A read refused because the disc is gone does not add to g_failed, which counts the hits
        // of FaultyDriveFail rules only.
        errno = EIO;
        return -1;
    }
    pthread_mutex_lock(&g_mutex);
    // Goes round again only after a block has been lifted, so that the read is checked against the
    // rules in force by then.
    for (;;) {
        const struct Rule *hit = NULL;
        for (int i = 0; i < MaxRules && !hit; ++i) {
            const struct Rule *rule = &g_rules[i];
            // Overlap of two half-open ranges. A read of 2048 bytes at 2048 covers 2048 to 4095: a
            // rule from 4096 misses it, since 4096 > 4096 is false, and so does one whose `to` is
            // 2048.
            if (rule->used && endsWith(path, rule->suffix) && offset + (int64_t)size > rule->from
                && (rule->to < 0 || offset < rule->to)) {
                if (rule->action == FaultyDriveZero) {
                    // The range is clipped to the read and made relative to its buffer. For 2048
                    // bytes at 2048 and a rule from 3000 to 3500, bytes 952 up to 1452 of the
                    // buffer are zeroed. The search then continues, so that a later rule can still
                    // delay, fail or block the same read.
                    const int64_t end = rule->to < 0 ? offset + (int64_t)size : rule->to;
                    *zeroFrom = (rule->from > offset ? rule->from : offset) - offset;
                    *zeroTo = (end < offset + (int64_t)size ? end : offset + (int64_t)size) - offset;
                    continue;
                }
                hit = rule;
            }
        }
        if (!hit) {
            pthread_mutex_unlock(&g_mutex);
            return 0;
        }
        if (hit->action == FaultyDriveFail) {
            ++g_failed;
            pthread_mutex_unlock(&g_mutex);
            errno = EIO;
            return -1;
        }
        if (hit->action == FaultyDriveDelay) {
            // Taken before unlocking, because a clear may wipe the rule during the sleep.
            const int ms = hit->delay_ms;
            pthread_mutex_unlock(&g_mutex);
            // nanosleep rejects a nanosecond part of a full second or more, hence the split: 1500
            // ms becomes 1 s and 500000000 ns.
            struct timespec pause = {ms / 1000, (long)(ms % 1000) * 1000000L};
            nanosleep(&pause, NULL);
            return 0;
        }
        // Blocked until the rules are cleared; then the read goes on as if nothing happened.
        const unsigned generation = g_generation;
        // Raised before the wait releases the lock, so a test polling faultydrive_blocked sees the
        // reader once it is asleep.
        ++g_blocked;
        while (generation == g_generation)
            pthread_cond_wait(&g_cleared, &g_mutex);
        --g_blocked;
    }
}

// Moving by 0 from the current position reports it without changing it. read needs this because,
// unlike pread, it is given no offset.
static int64_t positionOf(int fd) { return (int64_t)lseek(fd, 0, SEEK_CUR); }

// Whether `path` is `root` or lies below it, by whole components.
static int under(const char *path, const char *root)
{
    const size_t n = strlen(root);
    // With root "/mnt/disc", "/mnt/disc/VIDEO_TS" matches and "/mnt/disc2" does not. A root ending
    // in "/" would miss its own children, as the character after it is then part of a name. The
    // comparison is of text only; links are not resolved.
    return strncmp(path, root, n) == 0 && (path[n] == '\0' || path[n] == '/');
}

// The gone disc's root: set here, or (for a process started by the test) in $FAULTYDRIVE_GONE_FILE.
static char g_goneRoot[MaxPath];

static ssize_t realWrite(int fd, const void *buffer, size_t size)
{
    return ((ssize_t(*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write"))(fd, buffer, size);
}

// Whether `path` lies on the gone disc.
static int onGoneDisc(const char *path)
{
    // Roots are absolute, so a relative path never matches, whatever the current directory is.
    if (!path || path[0] != '/')
        return 0;
    char root[MaxPath] = "";
    pthread_mutex_lock(&g_mutex);
    strcpy(root, g_goneRoot);
    pthread_mutex_unlock(&g_mutex);
    const char *shared = getenv("FAULTYDRIVE_GONE_FILE");
    // A root set in this process wins; the shared file is read only without one. It is read again
    // on each such call, so a disc that goes or comes back while a child process runs is noticed
    // there.
    if (!root[0] && shared) {
        // The real functions are used because the replacements call onGoneDisc themselves and
        // would recurse without end.
        const int fd = realOpen()(shared, O_RDONLY | O_CLOEXEC, 0);
        if (fd >= 0) {
            const ssize_t got = realRead()(fd, root, MaxPath - 1);
            // A failed read or an empty file leaves an empty root, which means that no disc is
            // gone.
            root[got > 0 ? got : 0] = 0;
            realClose()(fd);
        }
    }
    return root[0] && under(path, root);
}

// On Linux the thread id of a process's first thread equals the process id.
static int onMainThread(void) { return gettid() == getpid(); }

// Applies the path rules for `kind` of call to a call naming `path`; 0 to go on, -1 (errno set)
// to fail it.
static int applyPathRulesTo(const char *path, int kind)
{
    // Checked before the shortcut below, because a gone disc is not a path rule and does not show
    // in g_pathRuleCount.
    if (onGoneDisc(path)) {
        errno = EIO;
        return -1;
    }
    if (!path || path[0] != '/' || __atomic_load_n(&g_pathRuleCount, __ATOMIC_ACQUIRE) == 0)
        return 0;
    pthread_mutex_lock(&g_mutex);
    const struct PathRule *hit = NULL;
    for (int i = 0; i < MaxRules && !hit; ++i)
        if (g_pathRules[i].used && (g_pathRules[i].calls & kind) && under(path, g_pathRules[i].path))
            hit = &g_pathRules[i];
    if (!hit) {
        pthread_mutex_unlock(&g_mutex);
        return 0;
    }
    const int main = onMainThread();
    // Counted before the rule takes effect, so a test can see a call that is still held up.
    ++g_pathCalls;
    if (main)
        ++g_mainThreadPathCalls;
    // Copied while the lock is held: once it is released, a clear may zero the slot `hit` points
    // to.
    const enum FaultyDriveAction action = hit->action;
    const int delay = hit->delay_ms, error = hit->error;
    if (action == FaultyDriveBlock) {
        const unsigned generation = g_generation;
        ++g_blocked;
        if (main) {
            // Only the main thread could clear the rule: give up rather than hang the test.
            struct timespec deadline;
            // pthread_cond_timedwait measures against CLOCK_REALTIME unless the condition was set
            // up otherwise. The deadline is an absolute time, so spurious wakeups do not lengthen
            // the two seconds.
            clock_gettime(CLOCK_REALTIME, &deadline);
            deadline.tv_sec += 2;
            while (generation == g_generation)
                if (pthread_cond_timedwait(&g_cleared, &g_mutex, &deadline) == ETIMEDOUT)
                    break;
        } else {
            while (generation == g_generation)
                pthread_cond_wait(&g_cleared, &g_mutex);
        }
        --g_blocked;
        pthread_mutex_unlock(&g_mutex);
        // Whether released or timed out, the call then goes on to the real function instead of
        // failing.
        return 0;
    }
    pthread_mutex_unlock(&g_mutex);
    // Shared by FaultyDriveDelay and FaultyDriveFail, so a failing rule can first be slow. errno
    // is set after the sleep, which could itself change it.
    if (delay > 0) {
        struct timespec pause = {delay / 1000, (long)(delay % 1000) * 1000000L};
        nanosleep(&pause, NULL);
    }
    if (action == FaultyDriveFail) {
        errno = error;
        return -1;
    }
    return 0;
}

// For calls that look something up, as opposed to chdir and fchdir, which pass
// FaultyDriveEntering.
static int applyPathRules(const char *path) { return applyPathRulesTo(path, FaultyDriveLookups); }

// Looks the function up anew at each use; the cast supplies the signature that dlsym's plain
// pointer lacks.
#define REAL(name, type) ((type)dlsym(RTLD_NEXT, name))

// The path-taking calls: each applies the path rules, then is the C library's own.
#define PATH_CALL2(name, ret, fail, t1, t2)                                                        \
    ret name(t1 a, t2 b)                                                                            \
    {                                                                                               \
        if (applyPathRules(a) < 0)                                                                  \
            return fail;                                                                            \
        return REAL(#name, ret (*)(t1, t2))(a, b);                                                  \
    }

// The 64 variants are symbols of their own, so code built for large files would bypass the rules
// if only the plain names were defined.
PATH_CALL2(stat, int, -1, const char *, struct stat *)
PATH_CALL2(stat64, int, -1, const char *, struct stat64 *)
PATH_CALL2(lstat, int, -1, const char *, struct stat *)
PATH_CALL2(lstat64, int, -1, const char *, struct stat64 *)
PATH_CALL2(access, int, -1, const char *, int)

int chdir(const char *path)
{
    if (applyPathRulesTo(path, FaultyDriveEntering) < 0)
        return -1;
    return REAL("chdir", int (*)(const char *))(path);
}

// There is only a descriptor to go by, so the path comes from what open or open64 recorded. A
// descriptor without a recorded path goes straight to the real call.
int fchdir(int fd)
{
    char path[MaxPath] = "";
    pthread_mutex_lock(&g_mutex);
    const char *known = pathOf(fd);
    if (known)
        strcpy(path, known);
    // Released first because applyPathRulesTo locks the mutex again; that is also why the path was
    // copied.
    pthread_mutex_unlock(&g_mutex);
    if (path[0] && applyPathRulesTo(path, FaultyDriveEntering) < 0)
        return -1;
    return REAL("fchdir", int (*)(int))(fd);
}

DIR *opendir(const char *path)
{
    if (applyPathRules(path) < 0)
        return NULL;
    return REAL("opendir", DIR * (*)(const char *))(path);
}

// The rules look at `path` alone. An absolute path makes `dirfd` irrelevant, and a relative or
// empty one passes without being matched.
int statx(int dirfd, const char *path, int flags, unsigned mask, struct statx *buffer)
{
    if (applyPathRules(path) < 0)
        return -1;
    return REAL("statx", int (*)(int, const char *, int, unsigned, struct statx *))(dirfd, path, flags, mask, buffer);
}

int fstatat(int dirfd, const char *path, struct stat *buffer, int flags)
{
    if (applyPathRules(path) < 0)
        return -1;
    return REAL("fstatat", int (*)(int, const char *, struct stat *, int))(dirfd, path, buffer, flags);
}

int fstatat64(int dirfd, const char *path, struct stat64 *buffer, int flags)
{
    if (applyPathRules(path) < 0)
        return -1;
    return REAL("fstatat64", int (*)(int, const char *, struct stat64 *, int))(dirfd, path, buffer, flags);
}

int faccessat(int dirfd, const char *path, int mode, int flags)
{
    if (applyPathRules(path) < 0)
        return -1;
    return REAL("faccessat", int (*)(int, const char *, int, int))(dirfd, path, mode, flags);
}

// The common part of openat and openat64. `name` picks the real function, and `args` must already
// be started by the caller, who also ends it.
static int openAt(const char *name, int dirfd, const char *path, int flags, va_list args)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE))
        mode = va_arg(args, mode_t);
    if (applyPathRules(path) < 0)
        return -1;
    return REAL(name, int (*)(int, const char *, int, ...))(dirfd, path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = openAt("openat", dirfd, path, flags, args);
    va_end(args);
    return fd;
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = openAt("openat64", dirfd, path, flags, args);
    va_end(args);
    return fd;
}

int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    // The rules come before the real open, so a call that is made to fail neither creates nor
    // truncates the file.
    if (applyPathRules(path) < 0)
        return -1;
    const int fd = realOpen()(path, flags, mode);
    // Ties the descriptor to its path for later reads and fchdir. A failed open is ignored there.
    remember(fd, path, flags);
    return fd;
}

int open64(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    if (applyPathRules(path) < 0)
        return -1;
    const int fd = realOpen64()(path, flags, mode);
    remember(fd, path, flags);
    return fd;
}

// Applies a FaultyDriveZero range after the real read, limited to the bytes that arrived. With a
// range of 952 to 1452 and only 1000 bytes read, 48 bytes are cleared. The returned count stays as
// it was, so end of file and errors pass through.
static ssize_t zeroed(ssize_t got, void *buffer, int64_t from, int64_t to)
{
    if (got > 0 && to > from && from < got)
        memset((char *)buffer + from, 0, (size_t)((to < got ? to : got) - from));
    return got;
}

ssize_t read(int fd, void *buffer, size_t size)
{
    int64_t from, to;
    // The position has to be taken before the real read, which moves it.
    if (applyRules(fd, positionOf(fd), size, &from, &to) < 0)
        return -1;
    return zeroed(realRead()(fd, buffer, size), buffer, from, to);
}

ssize_t pread(int fd, void *buffer, size_t size, off_t offset)
{
    int64_t from, to;
    // The offset is given by the caller, so the descriptor's own position plays no part in
    // matching.
    if (applyRules(fd, (int64_t)offset, size, &from, &to) < 0)
        return -1;
    return zeroed(realPread()(fd, buffer, size, offset), buffer, from, to);
}

ssize_t pread64(int fd, void *buffer, size_t size, off_t offset)
{
    int64_t from, to;
    if (applyRules(fd, (int64_t)offset, size, &from, &to) < 0)
        return -1;
    return zeroed(realPread64()(fd, buffer, size, offset), buffer, from, to);
}

int close(int fd)
{
    // The slot is freed before the real close. Afterwards, another thread could already have been
    // given the same number by open, and its new entry would be wiped here.
    pthread_mutex_lock(&g_mutex);
    prepareFiles();
    for (int i = 0; i < MaxFiles; ++i)
        if (g_files[i].fd == fd)
            g_files[i].fd = -1;
    pthread_mutex_unlock(&g_mutex);
    return realClose()(fd);
}

// Returns the slot index, or -1 when all 16 are in use. Lower slots are tried first in applyRules,
// so after a clear the order of adding decides which of two overlapping rules applies.
int faultydrive_add(const char *path_suffix, int64_t from, int64_t to, enum FaultyDriveAction action, int delay_ms)
{
    pthread_mutex_lock(&g_mutex);
    int number = -1;
    for (int i = 0; i < MaxRules; ++i) {
        if (!g_rules[i].used) {
            g_rules[i].used = 1;
            // At most 63 characters of the suffix are kept.
            strncpy(g_rules[i].suffix, path_suffix, sizeof g_rules[i].suffix - 1);
            g_rules[i].suffix[sizeof g_rules[i].suffix - 1] = 0;
            g_rules[i].from = from;
            g_rules[i].to = to;
            g_rules[i].action = action;
            g_rules[i].delay_ms = delay_ms;
            number = i;
            break;
        }
    }
    pthread_mutex_unlock(&g_mutex);
    return number;
}

int faultydrive_add_path(const char *path, enum FaultyDriveAction action, int delay_ms, int error)
{
    return faultydrive_add_path_calls(path, FaultyDriveLookups | FaultyDriveEntering, action, delay_ms, error);
}

int faultydrive_add_path_calls(const char *path, int calls, enum FaultyDriveAction action, int delay_ms, int error)
{
    pthread_mutex_lock(&g_mutex);
    int number = -1;
    for (int i = 0; i < MaxRules; ++i) {
        // A path too long for the slot is refused with -1 instead of cut, as a shortened path
        // would match a different directory.
        if (!g_pathRules[i].used && strlen(path) < MaxPath) {
            g_pathRules[i].used = 1;
            g_pathRules[i].calls = calls;
            strcpy(g_pathRules[i].path, path);
            g_pathRules[i].action = action;
            g_pathRules[i].delay_ms = delay_ms;
            g_pathRules[i].error = error;
            number = i;
            // Raised last, once the slot is filled. It pairs with the unlocked load in
            // applyPathRulesTo, which skips the table while the count is 0.
            __atomic_add_fetch(&g_pathRuleCount, 1, __ATOMIC_RELEASE);
            break;
        }
    }
    pthread_mutex_unlock(&g_mutex);
    return number;
}

int faultydrive_path_calls(void)
{
    pthread_mutex_lock(&g_mutex);
    const int calls = g_pathCalls;
    pthread_mutex_unlock(&g_mutex);
    return calls;
}

int faultydrive_main_thread_path_calls(void)
{
    pthread_mutex_lock(&g_mutex);
    const int calls = g_mainThreadPathCalls;
    pthread_mutex_unlock(&g_mutex);
    return calls;
}

// Sets the root for this process and, when the variable is set, writes it to the shared file for
// others. Read and path rules stay as they are.
void faultydrive_disc_gone(const char *root)
{
    pthread_mutex_lock(&g_mutex);
    strncpy(g_goneRoot, root, MaxPath - 1);
    pthread_mutex_unlock(&g_mutex);
    const char *shared = getenv("FAULTYDRIVE_GONE_FILE");
    if (shared) {
        const int fd = realOpen()(shared, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // Written without a line end, because onGoneDisc takes the whole content as the root.
            realWrite(fd, root, strlen(root));
            realClose()(fd);
        }
    }
}

void faultydrive_clear(void)
{
    const char *shared = getenv("FAULTYDRIVE_GONE_FILE");
    if (shared) {
        // Truncating is enough: an empty file reads as no gone disc in the other processes.
        const int fd = realOpen()(shared, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0)
            realClose()(fd);
    }
    pthread_mutex_lock(&g_mutex);
    g_goneRoot[0] = 0;
    memset(g_rules, 0, sizeof g_rules);
    memset(g_pathRules, 0, sizeof g_pathRules);
    __atomic_store_n(&g_pathRuleCount, 0, __ATOMIC_RELEASE);
    // Changed under the same lock that emptied the tables, so a woken call finds the old rules
    // gone. Without the new number the waiters would go back to sleep after the broadcast.
    ++g_generation;
    pthread_cond_broadcast(&g_cleared);
    pthread_mutex_unlock(&g_mutex);
}

// Includes blocked path calls. Just after a clear it may still be above 0, since each waiter
// lowers it only once it has woken and has the lock.
int faultydrive_blocked(void)
{
    pthread_mutex_lock(&g_mutex);
    const int blocked = g_blocked;
    pthread_mutex_unlock(&g_mutex);
    return blocked;
}

int faultydrive_reads(const char *path_suffix)
{
    pthread_mutex_lock(&g_mutex);
    int reads = 0;
    // Sums over the files that match, so ".VOB" gives the total for all recorded VOBs.
    for (int i = 0; i < MaxFiles && g_counts[i].path[0]; ++i)
        if (endsWith(g_counts[i].path, path_suffix))
            reads += g_counts[i].reads;
    pthread_mutex_unlock(&g_mutex);
    return reads;
}

// Path calls that were made to fail are not included; faultydrive_path_calls counts those.
int faultydrive_failed(void)
{
    pthread_mutex_lock(&g_mutex);
    const int failed = g_failed;
    pthread_mutex_unlock(&g_mutex);
    return failed;
}
