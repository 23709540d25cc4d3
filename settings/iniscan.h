#pragma once
// Finds where one key of one section lives in an INI file, reading it line by line; or reads
// several keys of one section in one pass.
//
// Only the first section with the wanted name counts, and in it only the first line of the wanted
// key: later duplicates are never read or written. The scan stops as soon as the answer is known.
// Offsets are in the file's text as LineReader reads it; for a UTF-16 file fileOffsetOf gives
// the file's own.

#include "settings/textsource.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>
#include <vector>

struct IniKeyLocation {
    TextEncoding encoding = TextEncoding::Utf8;
    bool bom = false;
    bool crlf = false;            // the file's first line end is "\r\n"

    bool sectionFound = false;
    bool keyFound = false;

    // keyFound: the raw bytes after the key's "=" (UTF-8) and where they lie in the text.
    QByteArray rawValue;
    qint64 valueBegin = 0;
    qint64 valueEnd = 0;

    // sectionFound && !keyFound: the offset just past the section's last key line (or its header),
    // and whether that line lacks a line end (the last line of a file without a final newline).
    qint64 insertAt = 0;
    bool insertNeedsLineEnd = false;

    // !sectionFound: the file's size and whether its last line lacks a line end.
    qint64 fileEnd = 0;
    bool lastLineUnterminated = false;

    // The unterminated last line ends in "\r": completing it with "\n" alone would turn that
    // "\r" from content into part of the line end.
    bool lastLineEndsInCr = false;
};

// Reads `fd` from its start; does not own it.
IniKeyLocation locateIniKey(int fd, const QString &section, const QString &key);

// The text values (iniValueText) of `keys` in the first section named `section`, each as
// locateIniKey would find it, or nothing; one pass over `fd` from its start, which stops at the
// section's end or once every key is found. Does not own `fd`.
std::vector<std::optional<QString>> readIniKeys(int fd, const QString &section, const QStringList &keys);
