#pragma once
// TextSource: an open settings file as UTF-8 text, whatever its encoding.
//
// A file that starts with a UTF-16 byte order mark (FF FE little-endian, FE FF big-endian: what
// the Unicode profile functions write) is UTF-16; any other file is UTF-8 and passes through
// untouched. UTF-16 text comes out as UTF-8 with its mark as the UTF-8 mark, so that the line
// reading above sees one kind of text. Every offset in the text stands for one offset in the file
// (fileOffsetOf), so that a rewrite copies the file's own bytes, never converted ones: a lone
// surrogate becomes its three-byte form (which reads as U+FFFD), and a last odd byte (half a code
// unit, where a file was cut) is no text at all, so that what is added at the end goes before it
// and stays readable.

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

enum class TextEncoding { Utf8, Utf16Le, Utf16Be };

class TextSource {
public:
    // Reads `fd` from its current offset, which must be the file's start; does not own it.
    explicit TextSource(int fd);

    // Known once the first bytes have been read (this reads them if need be).
    TextEncoding encoding();

    // Appends the text of the next chunk of the file to `text`; false at the end of the file or
    // on a read error (both end the text).
    bool append(QByteArray &text);

private:
    void start();
    bool readRaw();

    int fd_;
    TextEncoding encoding_ = TextEncoding::Utf8;
    bool started_ = false;
    bool eof_ = false;
    bool markPending_ = false; // a UTF-16 file's mark, not yet given as the UTF-8 one
    QByteArray raw_; // bytes read and not yet passed on (for UTF-16, at most a split code point)
};

// The offset in the file that `textOffset` in its text (as TextSource gives it) stands for.
// Reads `fd` with pread, so the descriptor's own offset is left alone.
qint64 fileOffsetOf(int fd, TextEncoding encoding, qint64 textOffset);

// `utf8` (valid UTF-8) in `encoding`, for writing into a file of that encoding.
QByteArray encodeText(QByteArrayView utf8, TextEncoding encoding);
