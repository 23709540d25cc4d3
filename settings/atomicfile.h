#pragma once
// AtomicFile: replaces one file as a whole. The new contents go to a temporary file in the same
// directory, which is flushed to disk and then renamed over the target, so that a crash or a kill
// at any moment leaves either the old file or the new one on disk, never a mix. A temporary file
// that is not committed is removed on destruction. Every failure throws SettingsError naming the
// file as the user knows it.

#include "settings/inifile.h"
#include "settings/unixfd.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <sys/types.h>

class AtomicFile {
public:
    // `target` is the file replaced; `shownName` the name error texts use.
    AtomicFile(const QString &target, const QString &shownName);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    void write(QByteArrayView bytes);
    // Copies bytes [begin, end) of the open file `fd`.
    void copyRange(int fd, qint64 begin, qint64 end);
    // Gives the new file `mode` (else the umask's default), makes it durable and puts it in place
    // of the target.
    void commit(std::optional<mode_t> mode);

private:
    [[noreturn]] void fail(int error) const;

    QByteArray target_;
    QByteArray directory_;
    QByteArray temp_;
    QString shownName_;
    UnixFd fd_;
    bool committed_ = false;
};

[[noreturn]] void throwSettingsError(const QString &shownName, const QString &reason);
