// See faultydrive.h. Plain C, so that the C library's own declarations (fortified or not) do not
// get in the way of defining its functions.
#define _GNU_SOURCE
#include "faultydrive.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

enum { MaxRules = 16, MaxFiles = 256, MaxPath = 512 };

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

static pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_cleared = PTHREAD_COND_INITIALIZER;
static struct Rule g_rules[MaxRules];
static struct File g_files[MaxFiles];
static int g_filesReady;
static unsigned g_generation; // bumped by every clear
static int g_blocked;
static int g_failed;

struct ReadCount {
    char path[MaxPath];
    int reads;
};
static struct ReadCount g_counts[MaxFiles];

typedef int (*OpenFn)(const char *, int, ...);
typedef ssize_t (*ReadFn)(int, void *, size_t);
typedef ssize_t (*PreadFn)(int, void *, size_t, off_t);
typedef int (*CloseFn)(int);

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
    return m <= n && strcmp(text + n - m, suffix) == 0;
}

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

static void remember(int fd, const char *path)
{
    if (fd < 0 || !interesting(path))
        return;
    pthread_mutex_lock(&g_mutex);
    prepareFiles();
    for (int i = 0; i < MaxFiles; ++i) {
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
    count(path);
    for (;;) {
        const struct Rule *hit = NULL;
        for (int i = 0; i < MaxRules && !hit; ++i) {
            const struct Rule *rule = &g_rules[i];
            if (rule->used && endsWith(path, rule->suffix) && offset + (int64_t)size > rule->from
                && (rule->to < 0 || offset < rule->to)) {
                if (rule->action == FaultyDriveZero) {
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
            const int ms = hit->delay_ms;
            pthread_mutex_unlock(&g_mutex);
            struct timespec pause = {ms / 1000, (long)(ms % 1000) * 1000000L};
            nanosleep(&pause, NULL);
            return 0;
        }
        // Blocked until the rules are cleared; then the read goes on as if nothing happened.
        const unsigned generation = g_generation;
        ++g_blocked;
        while (generation == g_generation)
            pthread_cond_wait(&g_cleared, &g_mutex);
        --g_blocked;
    }
}

static int64_t positionOf(int fd) { return (int64_t)lseek(fd, 0, SEEK_CUR); }

int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    const int fd = realOpen()(path, flags, mode);
    remember(fd, path);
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
    const int fd = realOpen64()(path, flags, mode);
    remember(fd, path);
    return fd;
}

static ssize_t zeroed(ssize_t got, void *buffer, int64_t from, int64_t to)
{
    if (got > 0 && to > from && from < got)
        memset((char *)buffer + from, 0, (size_t)((to < got ? to : got) - from));
    return got;
}

ssize_t read(int fd, void *buffer, size_t size)
{
    int64_t from, to;
    if (applyRules(fd, positionOf(fd), size, &from, &to) < 0)
        return -1;
    return zeroed(realRead()(fd, buffer, size), buffer, from, to);
}

ssize_t pread(int fd, void *buffer, size_t size, off_t offset)
{
    int64_t from, to;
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
    pthread_mutex_lock(&g_mutex);
    prepareFiles();
    for (int i = 0; i < MaxFiles; ++i)
        if (g_files[i].fd == fd)
            g_files[i].fd = -1;
    pthread_mutex_unlock(&g_mutex);
    return realClose()(fd);
}

int faultydrive_add(const char *path_suffix, int64_t from, int64_t to, enum FaultyDriveAction action, int delay_ms)
{
    pthread_mutex_lock(&g_mutex);
    int number = -1;
    for (int i = 0; i < MaxRules; ++i) {
        if (!g_rules[i].used) {
            g_rules[i].used = 1;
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

void faultydrive_clear(void)
{
    pthread_mutex_lock(&g_mutex);
    memset(g_rules, 0, sizeof g_rules);
    ++g_generation;
    pthread_cond_broadcast(&g_cleared);
    pthread_mutex_unlock(&g_mutex);
}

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
    for (int i = 0; i < MaxFiles && g_counts[i].path[0]; ++i)
        if (endsWith(g_counts[i].path, path_suffix))
            reads += g_counts[i].reads;
    pthread_mutex_unlock(&g_mutex);
    return reads;
}

int faultydrive_failed(void)
{
    pthread_mutex_lock(&g_mutex);
    const int failed = g_failed;
    pthread_mutex_unlock(&g_mutex);
    return failed;
}
