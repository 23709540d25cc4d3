// libFuzzer target: the INI round-trip check on arbitrary inputs.

#include "tests/fuzz/iniroundtrip.h"

#include <QDir>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
// Each fuzzing process works in a directory of its own, in memory when /dev/shm exists.
QString &scratchDir()
{
    static QString dir;
    return dir;
}

void removeScratchDir()
{
    QDir(scratchDir()).removeRecursively();
}

QString scratchPath()
{
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    scratchDir() = base + QStringLiteral("/cordalune-inifuzz-%1").arg(::getpid());
    QDir().mkpath(scratchDir());
    std::atexit(removeScratchDir);
    return scratchDir() + QStringLiteral("/Cordalune.ini");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = scratchPath();
    const std::string broken = checkIniRoundTrip(QByteArrayView(data, qsizetype(size)), path);
    if (!broken.empty()) {
        std::fprintf(stderr, "INI round trip broken: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
