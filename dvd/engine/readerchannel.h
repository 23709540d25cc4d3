#pragma once
// ReaderChannel: the two sockets between the player and its reader process (readerprocess.h).
//
//   data    (stream, reader -> player): what NavOutput is told, and the reader's questions.
//           Blocking, so that a player whose queues are full holds the reader back exactly as a
//           full queue holds back a reader thread; the buffer is kept small (a few dozen blocks),
//           so a message that follows blocks is not held up long behind them.
//   control (sequenced packets, player -> reader): commands and answers. Whole messages, sent
//           without waiting, so the UI thread never waits for the reader.
//
// A message is a type and plain bytes. Every payload is a trivially copyable struct (both ends
// are this program, built together), except Opened (DiscInfo in a QDataStream) and Stopped (UTF-8).
// Threads: any thread sends (a mutex keeps data messages whole); one thread receives per socket.

#include "dvd/engine/audioformat.h"
#include "dvd/engine/discinfo.h"
#include "dvd/engine/mediatime.h"
#include "dvd/engine/navreader.h"

#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace engine {

enum class ReaderMessage : std::uint32_t {
    // reader -> player
    Opened = 1, Block, Flush, AudioChoice, Still, Ask, Published, Stopped, Gap,
    // player -> reader
    Command = 100, Answer,
};

struct ReaderBlockHeader {
    int serial = 0;
    Ticks90k offset{0};
    std::int64_t stamp = 0;
    std::uint64_t number = 0;
    AudioPlan audio;
    bool scan = false;
};

struct ReaderAudioChoice {
    AudioPlan plan;
    std::uint64_t fromBlock = 0;
};

// A Navigation call, as the player sends it to the reader.
struct ReaderCommand {
    enum class Kind : int { PlayTitle, PlayChapter, CallMenu, SeekTime, SetStreams, ResumeAt, SelectButton, ActivateButton, Scan };
    Kind kind = Kind::PlayTitle;
    int title = 0, chapter = 0, menuId = 0, button = 0;
    Ticks90k time{0};
    int audio = -1, subpicture = -1, angle = -1;
    int subpictureOn = -1; // -1 leaves it, else 0 or 1
    NavPosition position;
    ScanRequest scan;
    std::int64_t scanFrom = -1; // a sector, or -1: none
};

enum class ReaderQuestion : int { WaitIdle, Holding, WaitWhileHolding };
struct ReaderAsk {
    ReaderQuestion question = ReaderQuestion::WaitIdle;
    int timeoutMs = 0;
};

// A file descriptor, closed when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd &operator=(UniqueFd &&other) noexcept;
    ~UniqueFd();
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

struct ReaderPacket {
    ReaderMessage type{};
    std::vector<std::uint8_t> bytes;

    template <class T>
    std::optional<T> as() const
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (bytes.size() < sizeof(T))
            return std::nullopt;
        T value;
        std::memcpy(&value, bytes.data(), sizeof(T));
        return value;
    }
    // What follows a header of `headerSize` bytes.
    std::span<const std::uint8_t> after(std::size_t headerSize) const
    {
        return headerSize <= bytes.size() ? std::span(bytes).subspan(headerSize) : std::span<const std::uint8_t>();
    }
};

// Stream framing on the data socket. Blocks may be gathered and sent a run at a time (one
// write, one wake-up of the receiver, instead of one per block); every other message first
// sends what is gathered, so messages arrive in the order they were given. The receiver reads
// as much as has arrived at once and hands it out a message at a time.
class DataSocket {
public:
    // Blocks gathered at most before they go: what the reader's send buffer holds.
    static constexpr std::size_t MaxGathered = 16;

    explicit DataSocket(UniqueFd fd) : m_fd(std::move(fd)) {}
    // Blocks while the socket is full. False when the other end is gone.
    bool send(ReaderMessage type, std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail = {});
    template <class T>
    bool sendPlain(ReaderMessage type, const T &value, std::span<const std::uint8_t> tail = {})
    {
        static_assert(std::is_trivially_copyable_v<T>);
        return send(type, std::span(reinterpret_cast<const std::uint8_t *>(&value), sizeof value), tail);
    }
    // A Block message: with `more`, kept with the others gathered (up to MaxGathered) until a
    // message comes without it; then all of them go. False when the other end is gone.
    bool sendBlock(const ReaderBlockHeader &header, std::span<const std::uint8_t> data, bool more);
    // Blocks for the next message; nothing at the end of the stream or on an error.
    std::optional<ReaderPacket> receive();
    // Ends a receive() under way on this end (the other end sees the end of the stream).
    void shutdown();
    int fd() const { return m_fd.get(); }

private:
    bool sendGathered(); // m_sendMutex held
    bool fill(std::size_t bytes); // receiving thread: at least `bytes` unread in m_received

    UniqueFd m_fd;
    std::mutex m_sendMutex;
    std::vector<std::uint8_t> m_gathered; // framed Block messages not yet sent
    std::size_t m_gatheredBlocks = 0;
    std::vector<std::uint8_t> m_received; // receiving thread: [m_readAt, m_filled) read, not handed out
    std::size_t m_readAt = 0;
    std::size_t m_filled = 0;
};

// Sequenced packets on the control socket.
class ControlSocket {
public:
    explicit ControlSocket(UniqueFd fd) : m_fd(std::move(fd)) {}
    // Never waits: false when the packet cannot go now (the other end gone, or not reading).
    template <class T>
    bool sendPlain(ReaderMessage type, const T &value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        return send(type, std::span(reinterpret_cast<const std::uint8_t *>(&value), sizeof value));
    }
    bool send(ReaderMessage type, std::span<const std::uint8_t> payload);
    std::optional<ReaderPacket> receive();
    void shutdown();
    int fd() const { return m_fd.get(); }

private:
    UniqueFd m_fd;
};

static_assert(std::is_trivially_copyable_v<ReaderCommand>);

QByteArray encodeDiscInfo(const DiscInfo &disc);
std::optional<DiscInfo> decodeDiscInfo(std::span<const std::uint8_t> bytes);

} // namespace engine
