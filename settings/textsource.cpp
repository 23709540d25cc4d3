/*
 * Presents a file as UTF-8 text, whether it holds UTF-8 or marked UTF-16, and maps positions in
 * that text back to the file. TextSource reads raw chunks into raw_, settles the encoding from the
 * first two bytes, then passes UTF-8 through or converts UTF-16 one code point at a time with
 * convertOne. fileOffsetOf repeats the same conversion to count bytes, so its offsets agree with
 * the text append gave. encodeText goes the other way, from UTF-8 to the file's encoding.
 */
#include "settings/textsource.h"

#include <QChar>
#include <QString>

#include <cerrno>
#include <utility>
#include <unistd.h>

namespace {

constexpr qsizetype kChunk = 64 * 1024;
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr qsizetype kUtf8MarkSize = 3;
constexpr qsizetype kUtf16MarkSize = 2;

// One code point of UTF-16 as UTF-8: at most four bytes.
struct Converted {
    qsizetype taken = 0; // file bytes it stands for; 0 when more bytes are needed first
    char bytes[4] = {};
    int size = 0;

    void put(char32_t c)
    {
        // Surrogates take the three-byte form like any other code point below U+10000.
        if (c < 0x80) {
            bytes[size++] = char(c);
        } else if (c < 0x800) {
            bytes[size++] = char(0xC0 | (c >> 6));
            bytes[size++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes[size++] = char(0xE0 | (c >> 12));
            bytes[size++] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[size++] = char(0x80 | (c & 0x3F));
        } else {
            bytes[size++] = char(0xF0 | (c >> 18));
            bytes[size++] = char(0x80 | ((c >> 12) & 0x3F));
            bytes[size++] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[size++] = char(0x80 | (c & 0x3F));
        }
    }
};

char16_t unitAt(const char *bytes, bool bigEndian)
{
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    return bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
}

// The code point at the start of `size` bytes of UTF-16; `atEnd` when no bytes follow them.
Converted convertOne(const char *bytes, qsizetype size, bool bigEndian, bool atEnd)
{
    Converted out;
    if (size < 2) {
        if (atEnd && size == 1)
            out.taken = 1; // half a code unit, where a file was cut: no text
        return out;
    }
    const char16_t unit = unitAt(bytes, bigEndian);
    if (QChar::isHighSurrogate(unit)) {
        // The low half may still be unread; taking nothing asks the caller for more bytes.
        if (size < 4 && !atEnd)
            return out;
        if (size >= 4) {
            const char16_t low = unitAt(bytes + 2, bigEndian);
            if (QChar::isLowSurrogate(low)) {
                out.put(QChar::surrogateToUcs4(unit, low));
                out.taken = 4;
                return out;
            }
        }
    }
    // A surrogate without its partner is converted alone, and what follows it is looked at next
    // time as its own unit.
    out.put(unit);
    out.taken = 2;
    return out;
}

// Appends what one read of `fd` gives; false at its end or on an error.
bool readInto(int fd, QByteArray &bytes)
{
    const qsizetype old = bytes.size();
    bytes.resize(old + kChunk);
    ssize_t got;
    do {
        got = ::read(fd, bytes.data() + old, kChunk);
    } while (got < 0 && errno == EINTR);
    bytes.resize(old + std::max<ssize_t>(got, 0));
    return got > 0;
}

} // namespace

TextSource::TextSource(int fd) : fd_(fd) {}

void TextSource::start()
{
    started_ = true;
    // A read may give a single byte, too little to tell the mark, so this goes on until two are
    // held or the file ends.
    while (raw_.size() < kUtf16MarkSize && !eof_)
        eof_ = !readInto(fd_, raw_);
    if (raw_.startsWith("\xFF\xFE"))
        encoding_ = TextEncoding::Utf16Le;
    else if (raw_.startsWith("\xFE\xFF"))
        encoding_ = TextEncoding::Utf16Be;
    if (encoding_ != TextEncoding::Utf8) {
        raw_.remove(0, kUtf16MarkSize);
        markPending_ = true;
    }
}

TextEncoding TextSource::encoding()
{
    if (!started_)
        start();
    return encoding_;
}

bool TextSource::readRaw()
{
    if (!eof_)
        eof_ = !readInto(fd_, raw_);
    return !eof_;
}

bool TextSource::append(QByteArray &text)
{
    if (!started_)
        start();
    if (encoding_ == TextEncoding::Utf8) {
        if (raw_.isEmpty() && !readRaw())
            return false;
        text += raw_;
        raw_.clear();
        return true;
    }

    // The UTF-16 mark was removed in start and is handed on once in its UTF-8 form, so LineReader
    // finds the same mark in either encoding.
    if (std::exchange(markPending_, false)) {
        text.append(kUtf8Mark, kUtf8MarkSize);
        return true;
    }
    const bool bigEndian = encoding_ == TextEncoding::Utf16Be;
    const qsizetype before = text.size();
    for (;;) {
        qsizetype pos = 0;
        for (;;) {
            // Once eof_ is set, convertOne takes even an incomplete tail, so raw_ empties and the
            // outer loop can end.
            const Converted one = convertOne(raw_.constData() + pos, raw_.size() - pos, bigEndian, eof_);
            if (one.taken == 0)
                break;
            text.append(one.bytes, one.size);
            pos += one.taken;
        }
        raw_.remove(0, pos);
        if (text.size() > before)
            return true;
        // A read may end inside a code point: read on until one is whole or the file ends.
        if (!readRaw() && raw_.isEmpty())
            return false;
    }
}

qint64 fileOffsetOf(int fd, TextEncoding encoding, qint64 textOffset)
{
    if (encoding == TextEncoding::Utf8 || textOffset <= 0)
        return textOffset;
    // The three mark bytes in the text stand for two in the file, so an offset from 1 to 3 lands
    // just past the file's mark.
    if (textOffset <= kUtf8MarkSize)
        return kUtf16MarkSize;
    const bool bigEndian = encoding == TextEncoding::Utf16Be;
    qint64 text = kUtf8MarkSize;
    qint64 file = kUtf16MarkSize;
    QByteArray raw;
    qsizetype pos = 0;
    bool atEnd = false;
    // For a file of FF FE 41 00 0A 00, text offset 5 is reached after two units: text runs 3, 4, 5
    // while file runs 2, 4, 6.
    while (text < textOffset) {
        // Four bytes hold any code point, so refilling below that until the file ends means no
        // pair is cut in two.
        if (raw.size() - pos < 4 && !atEnd) {
            raw.remove(0, pos);
            pos = 0;
            const qsizetype old = raw.size();
            raw.resize(old + kChunk);
            ssize_t got;
            do {
                // pread leaves the descriptor's own position alone. Here file is the offset of
                // raw's first byte, so file + old is the first byte not yet held.
                got = ::pread(fd, raw.data() + old, kChunk, off_t(file + old));
            } while (got < 0 && errno == EINTR);
            raw.resize(old + std::max<ssize_t>(got, 0));
            atEnd = got <= 0;
            continue;
        }
        const Converted one = convertOne(raw.constData() + pos, raw.size() - pos, bigEndian, atEnd);
        if (one.taken == 0)
            break; // the end of the file
        pos += one.taken;
        file += one.taken;
        text += one.size;
    }
    return file;
}

QByteArray encodeText(QByteArrayView utf8, TextEncoding encoding)
{
    if (encoding == TextEncoding::Utf8)
        return utf8.toByteArray();
    const QString text = QString::fromUtf8(utf8);
    QByteArray out;
    out.reserve(text.size() * 2);
    // A surrogate pair is already two units in a QString, so each unit is written by itself; no
    // mark is added.
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        const char high = char(unit >> 8);
        const char low = char(unit & 0xFF);
        if (encoding == TextEncoding::Utf16Be) {
            out += high;
            out += low;
        } else {
            out += low;
            out += high;
        }
    }
    return out;
}
