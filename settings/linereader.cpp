#include "settings/linereader.h"

#include <cerrno>
#include <unistd.h>

namespace {
constexpr qsizetype kChunk = 64 * 1024;
}

LineReader::LineReader(int fd) : fd_(fd) {}

// Appends one chunk; false at end of file or on a read error (both end the lines).
bool LineReader::fill()
{
    if (eof_)
        return false;
    if (pos_ > 0) {
        bufferOffset_ += pos_;
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
    const qsizetype old = buffer_.size();
    buffer_.resize(old + kChunk);
    ssize_t got;
    do {
        got = ::read(fd_, buffer_.data() + old, kChunk);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        buffer_.resize(old);
        eof_ = true;
        return false;
    }
    buffer_.resize(old + got);
    return true;
}

bool LineReader::next(FileLine &line)
{
    if (!started_) {
        started_ = true;
        while (buffer_.size() < 3 && fill()) {
        }
        if (buffer_.startsWith("\xEF\xBB\xBF")) {
            bom_ = true;
            pos_ = 3;
        }
    }

    // Bytes after pos_ already searched for the line end; fill() may move the buffer under us.
    qsizetype searched = 0;
    bool overlong = false;
    const qint64 begin = bufferOffset_ + pos_;
    for (;;) {
        const qsizetype nl = buffer_.indexOf('\n', pos_ + searched);
        if (nl >= 0) {
            qsizetype contentEnd = nl;
            if (contentEnd > pos_ && buffer_[contentEnd - 1] == '\r')
                --contentEnd;
            if (!sawLineEnd_) {
                sawLineEnd_ = true;
                crlf_ = contentEnd < nl;
            }
            line.begin = begin;
            line.contentEnd = bufferOffset_ + contentEnd;
            line.end = bufferOffset_ + nl + 1;
            line.overlong = overlong || (line.contentEnd - begin) > kMaxLineBytes;
            line.content = line.overlong ? QByteArrayView()
                                         : QByteArrayView(buffer_.constData() + pos_, contentEnd - pos_);
            pos_ = nl + 1;
            return true;
        }
        if (buffer_.size() - pos_ > kMaxLineBytes + 1) {
            // Too long to be a header or a key: drop what is held and look only for its end.
            overlong = true;
            const bool endsInCr = buffer_.endsWith('\r');
            bufferOffset_ += buffer_.size();
            buffer_.clear();
            pos_ = 0;
            if (endsInCr) {
                // Keep the "\r" so that a following "\n" still forms a CRLF line end.
                buffer_.append('\r');
                --bufferOffset_;
            }
        }
        searched = buffer_.size() - pos_;
        if (!fill())
            break;
    }
    if (pos_ >= buffer_.size() && !overlong)
        return false;
    // Last line, without a line end.
    line.begin = begin;
    line.contentEnd = bufferOffset_ + buffer_.size();
    line.end = line.contentEnd;
    line.overlong = overlong || (line.contentEnd - begin) > kMaxLineBytes;
    line.content = line.overlong ? QByteArrayView()
                                 : QByteArrayView(buffer_.constData() + pos_, buffer_.size() - pos_);
    pos_ = buffer_.size();
    return true;
}
