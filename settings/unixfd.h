#pragma once
// UnixFd: sole owner of one POSIX file descriptor, closed on destruction.

#include <unistd.h>
#include <utility>

class UnixFd {
public:
    UnixFd() = default;
    explicit UnixFd(int fd) : fd_(fd) {}
    UnixFd(UnixFd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UnixFd &operator=(UnixFd &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.fd_, -1));
        return *this;
    }
    UnixFd(const UnixFd &) = delete;
    UnixFd &operator=(const UnixFd &) = delete;
    ~UnixFd() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

    // Closes now and reports the close's own error (a delayed write error on some file systems).
    int closeChecked()
    {
        const int rc = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return rc;
    }

private:
    int fd_ = -1;
};
