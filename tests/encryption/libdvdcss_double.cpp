// A stand-in for libdvdcss.so.2, built only for the tests and loaded through LD_LIBRARY_PATH by
// the one test that wants it. It exports the five entry points libdvdread 6.1.3 resolves
// (dvdcss_open, _open_stream, _close, _seek, _read; a library that also has dvdcss_crack is taken
// for the old interface, so this one has none) and dvdcss_error. It behaves as libdvdcss does on
// a folder copy: reads the file it was opened on and, with DVDCSS_READ_DECRYPT, undoes the toy
// scrambling of toy_scramble.py sector by sector and clears the scrambling bits. With
// CORDALUNE_DOUBLE_WITHOUT_KEYS set it finds no keys and delivers the sectors as they are. The
// player reads the disc in its reader process: with CORDALUNE_DOUBLE_COUNT_FILE set, the count of
// descrambled sectors is kept in that file too, for the test to read from its own process.
// libdvdread calls it from whichever thread reads the disc; the handle table is locked.

#include "toyscramble.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kReadDecrypt = 1; // DVDCSS_READ_DECRYPT

struct Handle {
    int fd = -1;
    std::string error;
    ~Handle()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

std::mutex tableLock;
std::vector<std::unique_ptr<Handle>> table; // guarded by tableLock
std::atomic<int> descrambledSectors{0};

void keepCount(int count)
{
    const char *path = std::getenv("CORDALUNE_DOUBLE_COUNT_FILE");
    if (!path)
        return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // A fixed width, so that a shorter number never leaves digits of a longer one behind.
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%12d\n", count);
    [[maybe_unused]] const ssize_t written = ::pwrite(fd, text, std::size_t(length), 0);
    ::close(fd);
}

} // namespace

extern "C" {

typedef struct Handle *dvdcss_t;

__attribute__((visibility("default"))) dvdcss_t dvdcss_open(const char *target)
{
    const int fd = ::open(target, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto handle = std::make_unique<Handle>();
    handle->fd = fd;
    const std::lock_guard lock(tableLock);
    table.push_back(std::move(handle));
    return table.back().get();
}

// Streams (a disc read through callbacks) are not what the tests exercise.
__attribute__((visibility("default"))) dvdcss_t dvdcss_open_stream(void *, void *) { return nullptr; }

__attribute__((visibility("default"))) int dvdcss_close(dvdcss_t handle)
{
    const std::lock_guard lock(tableLock);
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->get() == handle) {
            table.erase(it);
            return 0;
        }
    }
    return -1;
}

// The key flags need no work: the toy scrambling has one key.
__attribute__((visibility("default"))) int dvdcss_seek(dvdcss_t handle, int blocks, int)
{
    const off_t at = ::lseek(handle->fd, off_t(blocks) * off_t(toyscramble::kSector), SEEK_SET);
    if (at < 0) {
        handle->error = std::strerror(errno);
        return -1;
    }
    return blocks;
}

__attribute__((visibility("default"))) int dvdcss_read(dvdcss_t handle, void *buffer, int blocks, int flags)
{
    auto *bytes = static_cast<std::uint8_t *>(buffer);
    const std::size_t wanted = std::size_t(blocks) * toyscramble::kSector;
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(handle->fd, bytes + got, wanted - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            handle->error = std::strerror(errno);
            return -1;
        }
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    const int whole = int(got / toyscramble::kSector);
    // A disc whose keys cannot be found is read scrambled, as the real library leaves it.
    if ((flags & kReadDecrypt) && !std::getenv("CORDALUNE_DOUBLE_WITHOUT_KEYS")) {
        int descrambled = 0;
        for (int i = 0; i < whole; ++i) {
            if (toyscramble::descramble(bytes + std::size_t(i) * toyscramble::kSector))
                ++descrambled;
        }
        if (descrambled > 0)
            keepCount(descrambledSectors += descrambled);
    }
    return whole;
}

__attribute__((visibility("default"))) const char *dvdcss_error(const dvdcss_t handle)
{
    return handle ? handle->error.c_str() : "no handle";
}

// For the test: proof that libdvdread's reads went through this library.
__attribute__((visibility("default"))) int cordalune_double_descrambled_sectors() { return descrambledSectors.load(); }

} // extern "C"
