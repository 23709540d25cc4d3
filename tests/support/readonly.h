#pragma once
// ReadOnly: makes a file or folder read-only as the system enforces it for this process, for its
// lifetime - its write permission bits taken away for an ordinary user, the immutable attribute
// for root (whom permission bits do not stop). applied() is false where neither works (root on a
// file system without the attribute, or without the capability to set it): skip the test then.

#include <QFile>
#include <QString>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

class ReadOnly {
public:
    explicit ReadOnly(const QString &path) : m_path(QFile::encodeName(path))
    {
        struct stat st {};
        if (::stat(m_path.constData(), &st) != 0)
            return;
        m_mode = st.st_mode & 07777;
        m_applied = ::geteuid() == 0 ? setImmutable(true) : ::chmod(m_path.constData(), m_mode & ~0222) == 0;
    }
    ~ReadOnly()
    {
        if (!m_applied)
            return;
        if (::geteuid() == 0)
            setImmutable(false);
        else
            ::chmod(m_path.constData(), m_mode);
    }
    ReadOnly(const ReadOnly &) = delete;
    ReadOnly &operator=(const ReadOnly &) = delete;

    bool applied() const { return m_applied; }

private:
    bool setImmutable(bool on) const
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray m_path;
    mode_t m_mode = 0;
    bool m_applied = false;
};
