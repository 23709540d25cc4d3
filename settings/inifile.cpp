#include "settings/inifile.h"

#include "settings/atomicfile.h"
#include "settings/iniline.h"
#include "settings/iniscan.h"
#include "settings/profileint.h"
#include "settings/textsource.h"
#include "settings/unixfd.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {
// Non-blocking so that a FIFO or device put in the file's place cannot stall the program.
UnixFd openForScan(const QString &path)
{
    return UnixFd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

bool hasOuterBlank(const QString &text)
{
    return !text.isEmpty() && (isIniBlank(text.front()) || isIniBlank(text.back()));
}

// A program that holds the file locked is working on it: a rewrite waits a little for it, then
// refuses rather than replace what that program may be writing. File systems without locks do not
// refuse writes.
constexpr int kLockAttempts = 20;
constexpr timespec kLockPause{0, 25'000'000};

enum class Lock { Held, Busy, Unsupported };

Lock tryLock(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return Lock::Held;
    return errno == EWOULDBLOCK || errno == EINTR ? Lock::Busy : Lock::Unsupported;
}

// A program that replaces the file (a new one renamed over it) while it holds the lock leaves
// whoever waited for that lock with the old, unlinked copy.
bool replacedSince(int fd, const QString &path)
{
    struct stat held {};
    struct stat now {};
    if (::fstat(fd, &held) != 0 || ::stat(QFile::encodeName(path).constData(), &now) != 0)
        return true;
    return held.st_dev != now.st_dev || held.st_ino != now.st_ino;
}

// Why the file cannot be used when a symbolic link in its place points to nothing; a write
// would otherwise replace the link with a file of its own.
std::optional<QString> danglingLinkReason(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return std::nullopt;
    if (::stat(name.constData(), &st) == 0 || errno != ENOENT)
        return std::nullopt;
    return QStringLiteral("it is a symbolic link to %1, which does not exist").arg(QFileInfo(path).symLinkTarget());
}

// Why `section`, `key` and `value` cannot be stored so that reading gives them back, if so.
std::optional<QString> unstorableReason(const QString &section, const QString &key, const QString &value)
{
    if (section.isEmpty() || hasLineBreak(section) || section.contains(u']') || hasOuterBlank(section)
        || !section.isValidUtf16())
        return QStringLiteral("section name \"%1\" cannot be stored").arg(section);
    if (key.isEmpty() || hasLineBreak(key) || key.contains(u'=') || key.front() == u'[' || key.front() == u';'
        || hasOuterBlank(key) || !key.isValidUtf16())
        return QStringLiteral("key name \"%1\" cannot be stored").arg(key);
    if (hasLineBreak(value) || !value.isValidUtf16())
        return QStringLiteral("the value of key \"%1\" cannot be stored").arg(key);
    return std::nullopt;
}

// Reading trims blanks and drops one pair of quotes; a value that would lose either is quoted.
QByteArray storedValue(const QString &value)
{
    const bool quoteLike = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
                           && value.back() == value.front();
    if (hasOuterBlank(value) || quoteLike)
        return '"' + value.toUtf8() + '"';
    return value.toUtf8();
}

// Writes the new file in place of `target` from `old`, the file there now (locked), or none;
// `shownName` names it in errors.
void rewrite(const QString &shownName, const QString &target, const UnixFd &old, const QString &section,
             const QString &key, const QString &value)
{
    struct stat st {};
    if (old.valid() && ::fstat(old.get(), &st) != 0)
        throwSettingsError(shownName, QString::fromLocal8Bit(std::strerror(errno)));
    const IniKeyLocation where = old.valid() ? locateIniKey(old.get(), section, key) : IniKeyLocation();
    // What is added is in the file's own encoding; what is kept is copied as it is.
    const auto text = [&where](const QByteArray &utf8) { return encodeText(utf8, where.encoding); };
    const auto fileOffset = [&](qint64 textOffset) { return fileOffsetOf(old.get(), where.encoding, textOffset); };

    const QByteArray eol = where.crlf ? "\r\n" : "\n";
    const QByteArray completion = where.lastLineEndsInCr ? QByteArray("\r\n") : eol;
    const QByteArray keyLine = key.toUtf8() + '=' + storedValue(value) + eol;
    const qint64 size = old.valid() ? qint64(st.st_size) : 0;

    AtomicFile out(target, shownName);
    if (where.keyFound) {
        out.copyRange(old.get(), 0, fileOffset(where.valueBegin));
        out.write(text(storedValue(value)));
        out.copyRange(old.get(), fileOffset(where.valueEnd), size);
    } else if (where.sectionFound) {
        const qint64 insertAt = fileOffset(where.insertAt);
        out.copyRange(old.get(), 0, insertAt);
        if (where.insertNeedsLineEnd)
            out.write(text(completion));
        out.write(text(keyLine));
        out.copyRange(old.get(), insertAt, size);
    } else {
        // A UTF-16 file cut inside a code unit (an odd size: its mark is two bytes) ends in half a
        // unit that is no text; what is added goes before that byte, or every unit after it would
        // be read out of step.
        const qint64 textEnd = where.encoding != TextEncoding::Utf8 && size % 2 == 1 ? size - 1 : size;
        if (old.valid())
            out.copyRange(old.get(), 0, textEnd);
        if (where.lastLineUnterminated && size > 0)
            out.write(text(completion));
        out.write(text('[' + section.toUtf8() + ']' + eol + keyLine));
        if (old.valid())
            out.copyRange(old.get(), textEnd, size);
    }
    // The old file stays open, and locked, until the new one is in its place.
    out.commit(old.valid() ? std::optional<mode_t>(st.st_mode & 07777) : std::nullopt);
}
} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

std::optional<QString> IniFile::lookup(const QString &section, const QString &key) const
{
    const UnixFd fd = openForScan(path_);
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const IniKeyLocation where = locateIniKey(fd.get(), section, key);
    if (!where.keyFound)
        return std::nullopt;
    return iniValueText(where.rawValue);
}

std::optional<QString> IniFile::unreadableReason() const
{
    const UnixFd fd = openForScan(path_);
    if (!fd.valid())
        return errno == ENOENT ? danglingLinkReason(path_) : std::optional(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("not a regular file");
    // The whole file, so that a read error past the keys looked up so far is found too.
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got == 0)
            return std::nullopt;
        if (got < 0 && errno != EINTR)
            return QString::fromLocal8Bit(std::strerror(errno));
    }
}

std::optional<QString> IniFile::unwritableReason() const
{
    if (const auto reason = danglingLinkReason(path_))
        return reason;
    const QFileInfo info(path_);
    const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : path_;
    const QByteArray name = QFile::encodeName(target);
    if (::access(name.constData(), F_OK) == 0 && ::access(name.constData(), W_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // The new file is made beside the old one and renamed over it.
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    return lookup(section, key).value_or(defaultValue);
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    return parseProfileInteger(readString(section, key, QString())).value_or(defaultValue);
}

std::vector<std::optional<QString>> IniFile::readStrings(const QString &section, const QStringList &keys) const
{
    const UnixFd fd = openForScan(path_);
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::vector<std::optional<QString>>(std::size_t(keys.size()));
    return readIniKeys(fd.get(), section, keys);
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    if (const auto reason = unstorableReason(section, key, value))
        throwSettingsError(path_, *reason);

    for (int attempt = 1;; ++attempt) {
        const bool lastAttempt = attempt == kLockAttempts;
        if (const auto reason = danglingLinkReason(path_))
            throwSettingsError(path_, *reason);
        // Replacing a symbolic link's target keeps the link.
        const QFileInfo info(path_);
        const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : path_;

        const UnixFd old = openForScan(target);
        if (!old.valid()) {
            if (errno != ENOENT)
                throwSettingsError(path_, QString::fromLocal8Bit(std::strerror(errno)));
            rewrite(path_, target, UnixFd(), section, key, value);
            return;
        }
        struct stat st {};
        if (::fstat(old.get(), &st) != 0)
            throwSettingsError(path_, QString::fromLocal8Bit(std::strerror(errno)));
        if (!S_ISREG(st.st_mode))
            throwSettingsError(path_, QStringLiteral("not a regular file"));
        // Renaming over a read-only file would succeed; refuse it as the file's owner asked.
        if (::access(QFile::encodeName(target).constData(), W_OK) != 0)
            throwSettingsError(path_, QString::fromLocal8Bit(std::strerror(errno)));
        if (tryLock(old.get()) == Lock::Busy) {
            if (lastAttempt)
                throwSettingsError(path_, QStringLiteral("the file is locked by another program"));
            ::nanosleep(&kLockPause, nullptr);
            continue;
        }
        // Only what the file holds once the lock is ours counts.
        if (replacedSince(old.get(), target)) {
            if (lastAttempt)
                throwSettingsError(path_, QStringLiteral("another program keeps replacing the file"));
            continue;
        }
        rewrite(path_, target, old, section, key, value);
        return;
    }
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}
