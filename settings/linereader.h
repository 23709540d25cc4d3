#pragma once
// LineReader: the lines of an open file, read in fixed-size chunks so that memory stays bounded
// whatever the file holds (one 100 MB line, binary data, no line end at all).
//
// A line ends at "\n"; a "\r" right before it belongs to the line end, so CRLF and LF files read
// alike. The lines are those of the file's text as TextSource gives it (a UTF-16 file reads as
// UTF-8), and so are their offsets; fileOffsetOf turns them into offsets in the file. A byte order
// mark at the very start is not part of the first line. A line longer
// than kMaxLineBytes is reported as overlong with no content: it can be neither a section header
// nor a key, and its bytes are skipped rather than held.

#include "settings/textsource.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

struct FileLine {
    qint64 begin = 0;       // offset of the line's first byte
    qint64 contentEnd = 0;  // offset just past the content, before "\r\n" or "\n"
    qint64 end = 0;         // offset just past the line end (== contentEnd at end of file without one)
    bool overlong = false;
    // A last line without a line end whose last byte is "\r" (known for overlong lines too).
    bool endsInCr = false;
    QByteArrayView content; // valid until the next call to next()

    bool hasLineEnd() const { return end > contentEnd; }
};

class LineReader {
public:
    static constexpr qsizetype kMaxLineBytes = 1 << 20;

    // Reads from `fd` starting at offset 0; does not own it.
    explicit LineReader(int fd);

    bool next(FileLine &line);

    bool hadBom() const { return bom_; }
    TextEncoding encoding() { return source_.encoding(); }
    // True when the first line that has a line end ends in "\r\n".
    bool firstLineEndIsCrlf() const { return crlf_; }

private:
    bool fill();

    TextSource source_;
    QByteArray buffer_;
    qsizetype pos_ = 0;       // start of the unread part of buffer_
    qint64 bufferOffset_ = 0; // file offset of buffer_[0]
    bool eof_ = false;
    bool started_ = false;
    bool bom_ = false;
    bool crlf_ = false;
    bool sawLineEnd_ = false;
};
