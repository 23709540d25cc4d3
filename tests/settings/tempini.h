#pragma once
// TempIni: a settings file path in a fresh temporary directory, with raw access to its bytes.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string_view>
#include <sys/stat.h>

class TempIni {
public:
    explicit TempIni(const QString &subdir = QString())
    {
        directory_ = subdir.isEmpty() ? dir_.path() : dir_.filePath(subdir);
        QDir().mkpath(directory_);
        path_ = directory_ + QStringLiteral("/Cordalune.ini");
    }

    const QString &path() const { return path_; }
    const QString &directory() const { return directory_; }
    QString scratch(const QString &name) const { return dir_.filePath(name); }

    void put(const QByteArray &bytes) const
    {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path_.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    unsigned mode() const
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path_).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    QByteArray bytes() const
    {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return file.readAll();
    }

    // Names in the directory other than the settings file: left-over temporary files show here.
    QStringList strayFiles() const
    {
        QStringList names = QDir(directory_).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeAll(QStringLiteral("Cordalune.ini"));
        return names;
    }

private:
    QTemporaryDir dir_;
    QString directory_;
    QString path_;
};

// Keeps embedded NUL bytes that a plain string literal conversion would stop at.
template <size_t N>
QByteArray raw(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

// `text` as UTF-16 after its byte order mark, as the Unicode profile functions write it; code
// units as given, so that a lone surrogate can be written too.
enum class ByteOrder { LittleEndian, BigEndian };
inline QByteArray utf16(std::u16string_view text, ByteOrder order = ByteOrder::LittleEndian)
{
    const bool big = order == ByteOrder::BigEndian;
    QByteArray bytes = big ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const char16_t unit : text) {
        const char high = char(unit >> 8);
        const char low = char(unit & 0xFF);
        bytes += big ? high : low;
        bytes += big ? low : high;
    }
    return bytes;
}

inline std::string printable(const QByteArray &bytes)
{
    std::string out;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (u < 0x20 || u >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else
            out += c;
    }
    return out;
}
