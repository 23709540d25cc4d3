/*
 * Interprets one line of INI text at a time. classifyIniLine works on raw bytes to find a section
 * or key name and where the value starts, iniNameMatches compares such a name with a wanted one,
 * and iniValueText turns raw value bytes into the final string.
 */
#include "settings/iniline.h"

#include <QStringDecoder>

#include <cstring>

bool isIniBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool isIniBlank(QChar c)
{
    // Without the range check, narrowing would turn U+0120 into 0x20, a space.
    return c.unicode() < 0x80 && isIniBlank(char(c.unicode()));
}

QByteArrayView trimIniBlanks(QByteArrayView text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isIniBlank(text[b]))
        ++b;
    while (e > b && isIniBlank(text[e - 1]))
        --e;
    return text.sliced(b, e - b);
}

IniLine classifyIniLine(QByteArrayView content)
{
    IniLine line;
    const QByteArrayView text = trimIniBlanks(content);
    if (text.isEmpty() || text[0] == ';')
        return line;
    if (text[0] == '[') {
        const QByteArrayView rest = text.sliced(1);
        const qsizetype close = rest.indexOf(']');
        line.kind = IniLineKind::Section;
        // Text after the bracket is ignored and a missing one is tolerated: "[ Main ] x" and
        // "[Main" both give "Main".
        line.name = trimIniBlanks(close >= 0 ? rest.first(close) : rest);
        return line;
    }
    // Searched in the untrimmed content, so that valueOffset counts from the line's start: "  Top
    // = 5" gives name "Top" and offset 7. Later '=' signs belong to the value.
    const qsizetype eq = content.indexOf('=');
    if (eq < 0)
        return line;
    const QByteArrayView name = trimIniBlanks(content.first(eq));
    if (name.isEmpty())
        return line;
    line.kind = IniLineKind::Key;
    line.name = name;
    line.valueOffset = eq + 1;
    return line;
}

QString decodeIniText(QByteArrayView utf8)
{
    // A stateless decoder that keeps U+FEFF: only the file's very first bytes can be a byte order
    // mark, and those never reach here.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

namespace {
bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool asciiEqualIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}
} // namespace

// `wantedUtf8` and `wantedAscii` must describe `wanted`, or the two branches would compare
// different names.
bool iniNameMatches(QByteArrayView nameUtf8, const QString &wanted, QByteArrayView wantedUtf8, bool wantedAscii)
{
    // Most names are ASCII on both sides; compare bytes then and decode only the rest.
    if (wantedAscii && isAscii(nameUtf8))
        return asciiEqualIgnoringCase(nameUtf8, wantedUtf8);
    return decodeIniText(nameUtf8).compare(wanted, Qt::CaseInsensitive) == 0;
}

QString iniValueText(QByteArrayView rawValue)
{
    // Blanks go before quotes, so those inside quotes survive; the size check keeps a lone quote
    // from pairing with itself.
    QByteArrayView text = trimIniBlanks(rawValue);
    if (text.size() >= 2 && (text[0] == '"' || text[0] == '\'') && text.back() == text[0])
        text = text.sliced(1, text.size() - 2);
    // Enough bytes for 2047 characters of any UTF-8 text; the exact cut is made after decoding.
    text = text.first(std::min<qsizetype>(text.size(), 4 * kMaxIniValueLength + 4));
    // A character split by the byte cut does no harm: 8192 bytes of valid UTF-8 decode to at least
    // 2730 UTF-16 units, so the damaged end lies past the limit.
    QString value = decodeIniText(text);
    if (value.size() > kMaxIniValueLength) {
        qsizetype cut = kMaxIniValueLength;
        // Cutting between the halves of a surrogate pair would leave invalid UTF-16, so the whole
        // pair is dropped.
        if (value[cut - 1].isHighSurrogate())
            --cut;
        value.truncate(cut);
    }
    return value;
}
