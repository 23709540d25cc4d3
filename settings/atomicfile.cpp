/*
 * Builds the new contents through one descriptor: the constructor opens the temporary file, write
 * and copyRange append to it in call order, and commit, called last and once, closes it and
 * renames it. Failed system calls go through fail, whose exception leaves committed_ false for the
 * destructor to act on.
 */
#include "settings/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void throwSettingsError(const QString &shownName, const QString &reason)
{
    throw SettingsError(QStringLiteral("Cannot write settings file %1: %2").arg(shownName, reason).toStdString());
}

AtomicFile::AtomicFile(const QString &target, const QString &shownName)
    : target_(QFile::encodeName(target)),
      directory_(QFile::encodeName(QFileInfo(target).absolutePath())),
      shownName_(shownName)
{
    const QByteArray base = QFile::encodeName(QFileInfo(target).fileName());
    for (int attempt = 0; attempt < 16; ++attempt) {
        temp_ = directory_ + "/." + base + ".tmp-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        // O_EXCL refuses a name already taken, so only EEXIST is worth another random name.
        fd_.reset(::open(temp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd_.valid())
            return;
        if (errno != EEXIST)
            break;
    }
    // Saved before temp_.clear() can disturb errno.
    const int error = errno;
    temp_.clear();
    fail(error);
}

AtomicFile::~AtomicFile()
{
    if (!committed_ && !temp_.isEmpty()) {
        fd_.reset();
        ::unlink(temp_.constData());
    }
}

void AtomicFile::fail(int error) const
{
    throwSettingsError(shownName_, QString::fromLocal8Bit(std::strerror(error)));
}

void AtomicFile::write(QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    // A write may take fewer bytes than asked: if 6 of 10 are taken, the next round offers the
    // remaining 4.
    while (left > 0) {
        const ssize_t done = ::write(fd_.get(), data, size_t(left));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        data += done;
        left -= done;
    }
}

void AtomicFile::copyRange(int fd, qint64 begin, qint64 end)
{
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    while (begin < end) {
        const size_t want = size_t(std::min<qint64>(chunk.size(), end - begin));
        // pread takes its own offset, so the position of `fd` does not matter; a range of 100000
        // bytes is read as 65536, then 34464 at most.
        const ssize_t got = ::pread(fd, chunk.data(), want, off_t(begin));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(errno);
        if (got == 0)
            throwSettingsError(shownName_, QStringLiteral("the file changed while it was being rewritten"));
        write(QByteArrayView(chunk.constData(), got));
        begin += got;
    }
}

void AtomicFile::commit(std::optional<mode_t> mode)
{
    // The chain stops at the first step that fails, before a later call can overwrite its errno.
    if ((mode && ::fchmod(fd_.get(), *mode) != 0) || ::fsync(fd_.get()) != 0 || fd_.closeChecked() != 0)
        fail(errno);
    if (::rename(temp_.constData(), target_.constData()) != 0)
        fail(errno);
    // Set only after the rename, when temp_ no longer names a file for the destructor to remove.
    committed_ = true;
    // Make the rename itself durable; the new file is already whole, so a failure here is not one.
    UnixFd dir(::open(directory_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get());
}
