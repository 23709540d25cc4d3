/*
 * Moves typed messages between two processes over sockets, and turns a DiscInfo into bytes and
 * back. On the stream socket each message is a Frame followed by its payload: senders share one
 * mutex and one gather buffer, and receive() cuts messages out of a second buffer that fill() tops
 * up without a lock, so it belongs to a single thread. The control socket needs no length, since
 * each packet is one message. The put and get overloads at the end are pairs that must agree in
 * field order and width.
 */
#include "dvd/engine/readerchannel.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace engine {

UniqueFd &UniqueFd::operator=(UniqueFd &&other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its dead number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

// Eight bytes in front of every stream message; length counts the payload alone, not the frame.
struct Frame {
    ReaderMessage type;
    std::uint32_t length;
};

// Uses up the caller's iovec array as it goes, so the array cannot be reused afterwards. A false
// return may come after part of a message has already gone out.
bool writeAll(int fd, iovec *parts, int count)
{
    while (count > 0) {
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = std::size_t(count);
        // MSG_NOSIGNAL makes a closed peer an error return here rather than a SIGPIPE that would
        // end the process.
        const ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        std::size_t left = std::size_t(sent);
        // Steps over the parts sent in full. With parts of 8, 40 and 2048 bytes and 100 sent, left
        // falls to 92, then 52, and the third part resumes at its byte 52 with 1996 to go. The >=
        // also drops empty parts, such as an absent tail; otherwise count would never reach zero.
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char *>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    return true;
}

// A larger message is not one of ours: the stream is taken to be broken.
constexpr std::uint32_t MaxMessage = 64u << 20;

} // namespace

bool DataSocket::send(ReaderMessage type, std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail)
{
    Frame frame{type, std::uint32_t(head.size() + tail.size())};
    iovec parts[3] = {{&frame, sizeof frame},
                      {const_cast<std::uint8_t *>(head.data()), head.size()},
                      {const_cast<std::uint8_t *>(tail.data()), tail.size()}};
    std::lock_guard lock(m_sendMutex);
    // One lock covers both writes, so no other thread's message can land between the gathered
    // blocks and this one, or inside either.
    return sendGathered() && writeAll(m_fd.get(), parts, 3);
}

bool DataSocket::sendBlock(const ReaderBlockHeader &header, std::span<const std::uint8_t> data, bool more)
{
    const Frame frame{ReaderMessage::Block, std::uint32_t(sizeof header + data.size())};
    std::lock_guard lock(m_sendMutex);
    const auto append = [this](const void *bytes, std::size_t size) {
        const auto *at = static_cast<const std::uint8_t *>(bytes);
        m_gathered.insert(m_gathered.end(), at, at + size);
    };
    append(&frame, sizeof frame);
    append(&header, sizeof header);
    append(data.data(), data.size());
    ++m_gatheredBlocks;
    // With more set throughout, the first 15 blocks are just stored and the 16th sends them all.
    // True for a stored block therefore says nothing about the connection; a failure shows in
    // whichever later call does the sending.
    if (more && m_gatheredBlocks < MaxGathered)
        return true;
    return sendGathered();
}

bool DataSocket::sendGathered()
{
    if (m_gathered.empty())
        return true;
    iovec part{m_gathered.data(), m_gathered.size()};
    const bool ok = writeAll(m_fd.get(), &part, 1);
    // Emptied after a failure too, so those blocks are not tried again. clear() keeps the vector's
    // capacity for the next run.
    m_gathered.clear();
    m_gatheredBlocks = 0;
    return ok;
}

// Counts from m_readAt, including bytes already buffered. It may move or reallocate m_received, so
// pointers into the buffer must be taken after the call.
bool DataSocket::fill(std::size_t bytes)
{
    if (m_filled - m_readAt >= bytes)
        return true;
    // What is left moves to the front; the buffer grows only for a message larger than it.
    if (m_readAt > 0 && m_filled > m_readAt)
        std::memmove(m_received.data(), m_received.data() + m_readAt, m_filled - m_readAt);
    m_filled -= m_readAt;
    m_readAt = 0;
    if (m_received.size() < std::max<std::size_t>(bytes, 64 * 1024))
        m_received.resize(std::max<std::size_t>(bytes, 64 * 1024));
    while (m_filled < bytes) {
        // Whatever has arrived, up to a few dozen blocks, in one read.
        ssize_t got;
        do {
            got = ::recv(m_fd.get(), m_received.data() + m_filled, m_received.size() - m_filled, 0);
        } while (got < 0 && errno == EINTR);
        // Zero is the end of the stream; a message cut off by it is not handed out.
        if (got <= 0)
            return false;
        m_filled += std::size_t(got);
    }
    return true;
}

std::optional<ReaderPacket> DataSocket::receive()
{
    Frame frame{};
    if (!fill(sizeof frame))
        return std::nullopt;
    // Copied because a message can start at any byte offset, and because the next fill() may move
    // the buffer.
    std::memcpy(&frame, m_received.data() + m_readAt, sizeof frame);
    // The length is checked before it is used to size the buffer. The frame has not been consumed
    // yet, so the second fill() asks for frame and payload together.
    if (frame.length > MaxMessage || !fill(sizeof frame + frame.length))
        return std::nullopt;
    const std::uint8_t *body = m_received.data() + m_readAt + sizeof frame;
    ReaderPacket packet;
    packet.type = frame.type;
    packet.bytes.assign(body, body + frame.length);
    m_readAt += sizeof frame + frame.length;
    return packet;
}

// Wakes a blocked recv but leaves the descriptor open until m_fd is destroyed, so its number
// cannot be reused under the receiving thread.
void DataSocket::shutdown() { ::shutdown(m_fd.get(), SHUT_RDWR); }

bool ControlSocket::send(ReaderMessage type, std::span<const std::uint8_t> payload)
{
    iovec parts[2] = {{&type, sizeof type}, {const_cast<std::uint8_t *>(payload.data()), payload.size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    ssize_t sent;
    do {
        // A full socket buffer fails at once with MSG_DONTWAIT; only an interrupted call is
        // repeated.
        sent = ::sendmsg(m_fd.get(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    return sent == ssize_t(sizeof type + payload.size());
}

std::optional<ReaderPacket> ControlSocket::receive()
{
    // Bounds a control message to 4092 payload bytes after the four-byte type; recv cuts off
    // whatever exceeds the buffer.
    std::uint8_t buffer[4096];
    ssize_t got;
    do {
        got = ::recv(m_fd.get(), buffer, sizeof buffer, 0);
    } while (got < 0 && errno == EINTR);
    // Covers an error (-1), the end (0) and a packet too short for a type. The cast keeps the
    // comparison signed; unsigned, -1 would pass as a huge size.
    if (got < ssize_t(sizeof(ReaderMessage)))
        return std::nullopt;
    ReaderPacket packet;
    std::memcpy(&packet.type, buffer, sizeof packet.type);
    packet.bytes.assign(buffer + sizeof packet.type, buffer + got);
    return packet;
}

void ControlSocket::shutdown() { ::shutdown(m_fd.get(), SHUT_RDWR); }

// DiscInfo in a QDataStream, field by field.
namespace {

void put(QDataStream &out, const AudioAttributes &a) { out << int(a.coding) << a.channels << a.languageCode; }
void get(QDataStream &in, AudioAttributes &a)
{
    int coding = 0;
    in >> coding >> a.channels >> a.languageCode;
    a.coding = AudioCoding(coding);
}
void put(QDataStream &out, const SubpictureAttributes &s) { out << s.languageCode; }
void get(QDataStream &in, SubpictureAttributes &s) { in >> s.languageCode; }
void put(QDataStream &out, const TitleFacts &t)
{
    out << t.chapters << t.angles << t.titleSet << qint64(t.times.length.count()) << quint32(t.times.chapterStarts.size());
    for (const Ticks90k start : t.times.chapterStarts)
        out << qint64(start.count());
}
void get(QDataStream &in, TitleFacts &t)
{
    qint64 length = 0;
    quint32 starts = 0;
    in >> t.chapters >> t.angles >> t.titleSet >> length >> starts;
    t.times.length = Ticks90k(length);
    t.times.chapterStarts.clear();
    // The status test stops a count larger than the data from looping on after the input has run
    // out.
    for (quint32 i = 0; i < starts && in.status() == QDataStream::Ok; ++i) {
        qint64 start = 0;
        in >> start;
        t.times.chapterStarts.push_back(Ticks90k(start));
    }
}
void put(QDataStream &out, const dvd::MenuTable::Unit &u) { out << u.language << u.menus; }
void get(QDataStream &in, dvd::MenuTable::Unit &u) { in >> u.language >> u.menus; }
// Declared ahead of the vector templates because argument-dependent lookup does not search an
// unnamed namespace: the templates can call only overloads already visible where they are defined.
void put(QDataStream &out, const StreamTable &t);
void get(QDataStream &in, StreamTable &t);
void put(QDataStream &out, const dvd::MenuTable &m);
void get(QDataStream &in, dvd::MenuTable &m);

template <class T>
void put(QDataStream &out, const std::vector<T> &list)
{
    out << quint32(list.size());
    for (const T &item : list)
        put(out, item);
}
template <class T>
void get(QDataStream &in, std::vector<T> &list)
{
    quint32 count = 0;
    in >> count;
    list.clear();
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        T item;
        get(in, item);
        list.push_back(std::move(item));
    }
}

void put(QDataStream &out, const StreamTable &t)
{
    put(out, t.audio);
    put(out, t.subpictures);
}
void get(QDataStream &in, StreamTable &t)
{
    get(in, t.audio);
    get(in, t.subpictures);
}
void put(QDataStream &out, const dvd::MenuTable &m) { put(out, m.units); }
void get(QDataStream &in, dvd::MenuTable &m) { get(in, m.units); }

} // namespace

// The bytes carry no field tags or version, so a field added or moved here needs the same change
// in decodeDiscInfo.
QByteArray encodeDiscInfo(const DiscInfo &disc)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << disc.navigationPath;
    put(out, disc.titles);
    put(out, disc.vmgMenu);
    put(out, disc.titleSetMenus);
    put(out, disc.titleSets);
    put(out, disc.menus.videoManager);
    put(out, disc.menus.titleSets);
    out << disc.discId;
    out << disc.volumeName;
    return bytes;
}

std::optional<DiscInfo> decodeDiscInfo(std::span<const std::uint8_t> bytes)
{
    // Wraps the caller's bytes without copying; they must stay alive while the stream reads them.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    QDataStream in(data);
    DiscInfo disc;
    in >> disc.navigationPath;
    get(in, disc.titles);
    get(in, disc.vmgMenu);
    get(in, disc.titleSetMenus);
    get(in, disc.titleSets);
    get(in, disc.menus.videoManager);
    get(in, disc.menus.titleSets);
    in >> disc.discId;
    in >> disc.volumeName;
    // One test is enough for all the reads above, since QDataStream keeps its first error status
    // until it is reset.
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return disc;
}

} // namespace engine
