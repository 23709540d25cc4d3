#pragma once
// The folder a fuzzing process works in, of its own (several run side by side with -fork), in
// memory when /dev/shm exists, removed when the process exits. libFuzzer's jobs and crashing
// inputs end without exit handlers, so each new process also removes the folders of processes
// that are gone.

#include <QDir>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace fuzzscratch {

// /dev/shm/cordalune-<name>-<pid>, made on the first call; the same folder on every later one.
inline QString folder(const char *name)
{
    static QString dir;
    if (dir.isEmpty()) {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString prefix = QStringLiteral("cordalune-%1-").arg(QLatin1String(name));
        for (const QString &left : QDir(base).entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const pid_t pid = pid_t(left.mid(prefix.size()).toInt(&number));
            if (number && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
                QDir(QDir(base).filePath(left)).removeRecursively();
        }
        dir = base + QLatin1Char('/') + prefix + QString::number(::getpid());
        QDir().mkpath(dir);
        std::atexit([] { QDir(dir).removeRecursively(); });
    }
    return dir;
}

} // namespace fuzzscratch
