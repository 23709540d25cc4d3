#pragma once
// IniFile: reads and writes one INI file by the Windows private-profile rules.
//
// Every read is a fresh lookup in the file's current contents on disk; every write is an
// immediate update on disk. Reads never fail (a missing or unreadable file, section or key gives
// the default) and never wait: they take no lock and heed none, since every write replaces the
// file whole, so another program's lock cannot make a present file read as empty;
// unreadableReason() tells an unreadable file from a missing one. A write takes the file's lock
// first and only then reads what it holds, so that it builds on what another program holding the
// lock left there, and replaces the whole file atomically (a complete new file renamed over the
// old one), so the file on disk is always either the old or the new one; a refused write throws
// SettingsError naming the file. Text on disk is UTF-8 (a leading byte order mark is skipped and
// kept), or UTF-16 in either byte order when the file starts with that byte order mark: what a
// write adds is in the file's own encoding. Every line a write does not touch stays byte for byte
// as it was, and new lines end the way the file's first line does ("\n" in a new file). A
// symbolic link in the file's place is followed and kept; one that points to nothing is neither
// read nor replaced.

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniFile {
public:
    // Binds to `path`; no file access happens yet.
    explicit IniFile(QString path);

    const QString &path() const { return path_; }

    // Why the file cannot be read, when it is there but cannot be (a missing file reads as empty
    // and is no problem). Reads from such a file give the defaults.
    std::optional<QString> unreadableReason() const;

    // Why a write would be refused, as far as the file's and its folder's permissions tell without
    // writing (a full disk or a lock held for long still refuse later).
    std::optional<QString> unwritableReason() const;

    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // The values of `keys` in `section` as readString gives each (nothing where it would give the
    // default), from one reading of the file: for a section of many keys read together.
    std::vector<std::optional<QString>> readStrings(const QString &section, const QStringList &keys) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);

private:
    // The key's text value as read, when the file, the section and the key all exist.
    std::optional<QString> lookup(const QString &section, const QString &key) const;

    QString path_;
};
