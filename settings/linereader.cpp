#include "settings/linereader.h"

LineReader::LineReader(int fd) : source_(fd) {}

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
    if (!source_.append(buffer_)) {
        eof_ = true;
        return false;
    }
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
            line.endsInCr = false;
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
    // An overlong line's dropped part never ends in "\r": that byte is kept (see above).
    line.endsInCr = buffer_.size() > pos_ && buffer_.back() == '\r';
    line.content = line.overlong ? QByteArrayView()
                                 : QByteArrayView(buffer_.constData() + pos_, buffer_.size() - pos_);
    pos_ = buffer_.size();
    return true;
}
