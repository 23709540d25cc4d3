#include "dvd/engine/readerprogram.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

namespace engine {

namespace {

std::mutex programMutex;
std::optional<QString> namedProgram; // guarded by programMutex

QString programBesideExecutable()
{
    // /proc/self/exe rather than argv[0] or the application object: right however the program
    // was started (the launcher on PATH execs the real path) and before any QCoreApplication.
    const QFileInfo executable(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    const QFileInfo reader(executable.dir(), QStringLiteral("cordalune-reader"));
    if (executable.fileName().isEmpty() || !reader.isFile() || !reader.isExecutable()) {
        qWarning() << "no disc reader beside" << executable.filePath() << "- the disc is read in this process";
        return {};
    }
    return reader.absoluteFilePath();
}

} // namespace

QString readerProgram()
{
    std::lock_guard lock(programMutex);
    if (namedProgram)
        return *namedProgram;
    static const QString beside = programBesideExecutable();
    return beside;
}

void setReaderProgram(std::optional<QString> program)
{
    std::lock_guard lock(programMutex);
    namedProgram = std::move(program);
}

} // namespace engine
