/*
 * Turns the kernel's mount table into MountEntry records and finds the label of a mounted device.
 * On Linux currentMounts hands the table's text to parseMountInfo, which splits lines into fields
 * and then undoes the escapes; elsewhere the entries come from Qt's volume list. volumeLabel takes
 * one entry and matches its device against udev's links. No state is kept between calls.
 */
#include "dir/mounttable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_LINUX
#include <QStorageInfo>
#endif

namespace {

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

// Escapes stand for bytes, so they are undone before the bytes are decoded into characters.
QString fromFileSystem(const QByteArray &field)
{
    return QFile::decodeName(unescapeMountField(field));
}

// udev writes a label's unsafe bytes as "\xHH".
QString decodeUdevName(const QByteArray &name)
{
    QByteArray out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // An incomplete or non-hexadecimal escape falls through and is copied as it stands.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            bool ok = false;
            const int byte = name.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += char(byte);
                i += 3;
                continue;
            }
        }
        out += name[i];
    }
    return QString::fromUtf8(out);
}

} // namespace

QByteArray unescapeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1])
            && isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3])) {
            // Three bits per digit: "\040" gives (0 << 6) | (4 << 3) | 0 = 32, a space. The loop's
            // own step passes the backslash, the 3 added below the digits.
            out += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

QList<MountEntry> parseMountInfo(const QByteArray &text)
{
    // id parent major:minor root mount-point options [optional fields...] - type source super-options
    QList<MountEntry> mounts;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Optional fields vary in number, so the type and source are found from the "-" after
        // them. In "36 35 8:1 / /mnt/a rw - ext4 /dev/sda1 rw" it is field 6, the type 7 and the
        // source 8.
        const qsizetype separator = fields.indexOf(QByteArray("-"), 6);
        if (fields.size() < 6 || separator < 0 || separator + 2 >= fields.size())
            continue;
        MountEntry entry{fromFileSystem(fields[4]), fromFileSystem(fields[3]), unescapeMountField(fields[separator + 1]),
                         fromFileSystem(fields[separator + 2])};
        if (!entry.mountPoint.startsWith(QLatin1Char('/')) || entry.fileSystemType.isEmpty())
            continue;
        mounts << entry;
    }
    return mounts;
}

QList<MountEntry> currentMounts()
{
#ifdef Q_OS_LINUX
    // A kernel table in /proc: reading it asks no mounted file system anything.
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    return parseMountInfo(table.readAll());
#else
    // Elsewhere there is no such table; the system's volume list has to do.
    QList<MountEntry> mounts;
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes()) {
        if (storage.isValid())
            mounts << MountEntry{storage.rootPath(), QStringLiteral("/"), storage.fileSystemType(),
                                 QString::fromLocal8Bit(storage.device())};
    }
    return mounts;
#endif
}

QString volumeLabel(const MountEntry &entry)
{
    // A bind mount shows a folder of the file system; its label would name the whole.
    if (entry.root != QLatin1String("/") || !entry.source.startsWith(QLatin1String("/dev/")))
        return {};
    // Resolved through symbolic links so that it compares equal to the resolved label links below;
    // empty when the device node does not exist.
    const QString device = QFileInfo(entry.source).canonicalFilePath();
    if (device.isEmpty())
        return {};
    const QDir byLabel(QStringLiteral("/dev/disk/by-label"));
    // QDir::System is needed because the links lead to device nodes, which QDir::Files alone
    // leaves out.
    for (const QFileInfo &link : byLabel.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (link.isSymLink() && link.canonicalFilePath() == device)
            return decodeUdevName(QFile::encodeName(link.fileName()));
    }
    return {};
}
