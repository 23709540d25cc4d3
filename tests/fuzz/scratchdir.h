#pragma once
// The folder a fuzzing process works in, of its own (several run side by side with -fork), in
// memory when /dev/shm exists, removed when the process exits.

#include <QDir>
#include <QString>

#include <cstdlib>
#include <unistd.h>

namespace fuzzscratch {

// /dev/shm/cordalune-<name>-<pid>, made on the first call; the same folder on every later one.
inline QString folder(const char *name)
{
    static QString dir;
    if (dir.isEmpty()) {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        dir = base + QStringLiteral("/cordalune-%1-%2").arg(QLatin1String(name)).arg(::getpid());
        QDir().mkpath(dir);
        std::atexit([] { QDir(dir).removeRecursively(); });
    }
    return dir;
}

} // namespace fuzzscratch
