#pragma once
// What one line of an INI file is, by the private-profile reading of it.
//
// Leading and trailing blanks (space, tab, CR, VT, FF) never count. A line starting with "[" is a
// section header named by the text up to the first "]" (or the line's end); one starting with ";"
// is a comment; one with "=" after a non-empty name is a key whose value is everything after the
// first "="; anything else (blank lines, stray text) is ignored by reads and kept by writes.

#include <QByteArrayView>
#include <QString>

enum class IniLineKind { Ignored, Section, Key };

struct IniLine {
    IniLineKind kind = IniLineKind::Ignored;
    QByteArrayView name;    // section or key name, blanks trimmed, still UTF-8
    qsizetype valueOffset = 0; // key lines: index just past the first "=" in the line's content
};

bool isIniBlank(char c);
bool isIniBlank(QChar c);
QByteArrayView trimIniBlanks(QByteArrayView text);

IniLine classifyIniLine(QByteArrayView content);

// UTF-8 to text, invalid bytes as U+FFFD, a leading U+FEFF kept as a character.
QString decodeIniText(QByteArrayView utf8);

// Case-insensitive name match; `wantedUtf8` and `wantedAscii` describe the name looked for.
bool iniNameMatches(QByteArrayView nameUtf8, const QString &wanted, QByteArrayView wantedUtf8, bool wantedAscii);

// The text value of a key line's raw value bytes: blanks trimmed, one matching pair of quotes
// removed, cut to the longest value a read returns.
QString iniValueText(QByteArrayView rawValue);

inline constexpr qsizetype kMaxIniValueLength = 2047;
