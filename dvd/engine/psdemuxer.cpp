/*
 * Walks a block of program stream from one start code to the next and hands the recognised packets
 * to the sink. feed picks a parser by the code byte; the parser returns the offset after its unit,
 * or 0 on failure, and resync then looks for the next pack start. parsePes cuts a packet out by
 * its length, and deliverPes reads its timestamps, kind and index. Payloads are views into the
 * caller's block, so a sink must copy what it wants to keep. Only the counters change from one
 * block to the next.
 */
#include "dvd/engine/psdemuxer.h"

#include "dvd/engine/enginelog.h"

namespace engine {

namespace {

constexpr std::uint8_t PackStart = 0xBA;
constexpr std::uint8_t SystemHeader = 0xBB;
constexpr std::uint8_t PrivateStream1 = 0xBD;
constexpr std::uint8_t PaddingStream = 0xBE;
constexpr std::uint8_t PrivateStream2 = 0xBF;

// Asks for four bytes though it compares three, so that callers can read the code byte behind the
// prefix straight away.
bool startCodeAt(std::span<const std::uint8_t> data, std::size_t at)
{
    return at + 4 <= data.size() && data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1;
}

// A 33-bit timestamp in the 5-byte PES layout; nullopt when the marker bits are wrong.
std::optional<Ticks90k> readTimestamp(const std::uint8_t *b)
{
    if ((b[0] & 1) == 0 || (b[2] & 1) == 0 || (b[4] & 1) == 0)
        return std::nullopt;
    // Joins 3, 8, 7, 8 and 7 bits, leaving out the markers. For the bytes 21 00 05 BF 21 the third
    // gives 2 << 15 = 65536, the fourth 191 << 7 = 24448 and the last 16: 90000 ticks, one second.
    const std::int64_t value = (std::int64_t(b[0] >> 1) & 0x07) << 30 | std::int64_t(b[1]) << 22
        | std::int64_t(b[2] >> 1) << 15 | std::int64_t(b[3]) << 7 | std::int64_t(b[4] >> 1);
    return Ticks90k(value);
}

} // namespace

PsDemuxer::PsDemuxer(Sink sink) : m_sink(std::move(sink)) {}

void PsDemuxer::feed(std::span<const std::uint8_t> data)
{
    std::size_t at = 0;
    while (at < data.size()) {
        if (!startCodeAt(data, at)) {
            ++m_stats.skipped;
            at = resync(data, at + 1);
            continue;
        }
        const std::uint8_t code = data[at + 3];
        std::size_t next;
        if (code == PackStart)
            next = parsePackHeader(data, at);
        else if (code >= 0xB9)
            next = parsePes(data, at);
        else
            next = 0;
        // 0 can stand for failure because a successful parser returns at least at + 4. The search
        // starts one byte on, or a bad pack header would be found again for ever.
        if (next == 0) {
            ++m_stats.skipped;
            at = resync(data, at + 1);
        } else {
            at = next;
        }
    }
}

std::size_t PsDemuxer::resync(std::span<const std::uint8_t> data, std::size_t from)
{
    for (std::size_t at = from; at + 4 <= data.size(); ++at) {
        if (startCodeAt(data, at) && data[at + 3] == PackStart)
            return at;
    }
    // With no pack start left, the rest of the block is dropped and feed's loop ends.
    return data.size();
}

std::size_t PsDemuxer::parsePackHeader(std::span<const std::uint8_t> data, std::size_t at)
{
    if (at + 5 > data.size())
        return 0;
    const std::uint8_t marker = data[at + 4];
    std::size_t length;
    if ((marker & 0xC0) == 0x40) { // MPEG-2
        if (at + 14 > data.size())
            return 0;
        // The low three bits count the stuffing bytes behind the header: 0xF8 gives a length of
        // 14, 0xFB one of 17.
        length = 14 + (data[at + 13] & 0x07);
    } else if ((marker & 0xF0) == 0x20) { // MPEG-1
        length = 12;
    } else {
        return 0;
    }
    if (at + length > data.size())
        return 0;
    ++m_stats.packs;
    return at + length;
}

std::size_t PsDemuxer::parsePes(std::span<const std::uint8_t> data, std::size_t at)
{
    if (at + 6 > data.size())
        return 0;
    const std::uint8_t streamId = data[at + 3];
    if (streamId == 0xB9) // program end
        return at + 4;
    const std::size_t length = std::size_t(data[at + 4]) << 8 | data[at + 5];
    // The length counts what follows the first six bytes. 07 EC is 2028, so the packet ends 2034
    // bytes on, which after a 14-byte pack header is exactly 2048.
    const std::size_t end = at + 6 + length;
    if (end > data.size()) {
        qCDebug(lcDemux) << "truncated packet of stream" << Qt::hex << streamId;
        return 0;
    }
    // The result does not depend on what deliverPes makes of the packet: one that it drops costs
    // only itself, and parsing goes on right behind it.
    deliverPes(streamId, data.subspan(at, end - at));
    return end;
}

void PsDemuxer::deliverPes(std::uint8_t streamId, std::span<const std::uint8_t> packet)
{
    // Ordinary parts of a stream with nothing for the sink, so they are not counted as skipped.
    if (streamId == SystemHeader || streamId == PaddingStream)
        return;
    if (streamId == PrivateStream2) {
        EsPacket nav;
        nav.kind = EsKind::Nav;
        nav.payload = packet.subspan(6);
        ++m_stats.packets;
        m_sink(nav);
        return;
    }

    const bool wanted = streamId == PrivateStream1 || streamId == 0xE0 || (streamId >= 0xC0 && streamId <= 0xC7);
    if (!wanted) {
        ++m_stats.skipped;
        return;
    }

    // The PES header: MPEG-2 layout when the byte after the length starts with '10', else MPEG-1.
    std::size_t at = 6;
    std::optional<Ticks90k> pts, dts;
    if (packet.size() > at && (packet[at] & 0xC0) == 0x80) {
        if (packet.size() < 9) {
            ++m_stats.skipped;
            return;
        }
        const std::uint8_t flags = packet[7];
        const std::size_t headerLength = packet[8];
        if (9 + headerLength > packet.size()) {
            ++m_stats.skipped;
            return;
        }
        // The length tests keep the reads inside the header: five bytes from 9 for the PTS, five
        // more from 14 for the DTS. A timestamp with wrong marker bits stays empty, but the
        // payload is still delivered.
        if ((flags & 0x80) && headerLength >= 5)
            pts = readTimestamp(&packet[9]);
        if ((flags & 0xC0) == 0xC0 && headerLength >= 10)
            dts = readTimestamp(&packet[14]);
        at = 9 + headerLength;
    } else {
        // MPEG-1 puts optional 0xFF stuffing first, then an optional two-byte buffer field
        // starting with the bits 01, then the timestamps: 0010 for a PTS, 0011 for a PTS and DTS,
        // 0x0F for neither. Each test looks at the byte where the step before it stopped, so the
        // order matters.
        while (at < packet.size() && packet[at] == 0xFF)
            ++at;
        if (at < packet.size() && (packet[at] & 0xC0) == 0x40)
            at += 2;
        if (at >= packet.size()) {
            ++m_stats.skipped;
            return;
        }
        if ((packet[at] & 0xF0) == 0x20) {
            if (at + 5 > packet.size()) {
                ++m_stats.skipped;
                return;
            }
            pts = readTimestamp(&packet[at]);
            at += 5;
        } else if ((packet[at] & 0xF0) == 0x30) {
            if (at + 10 > packet.size()) {
                ++m_stats.skipped;
                return;
            }
            pts = readTimestamp(&packet[at]);
            dts = readTimestamp(&packet[at + 5]);
            at += 10;
        } else if (packet[at] == 0x0F) {
            ++at;
        } else {
            ++m_stats.skipped;
            return;
        }
    }

    EsPacket es;
    es.pts = pts;
    es.dts = dts;
    if (streamId == 0xE0) {
        es.kind = EsKind::Video;
        es.payload = packet.subspan(at);
    } else if (streamId >= 0xC0) {
        es.kind = EsKind::MpegAudio;
        es.index = streamId - 0xC0;
        es.payload = packet.subspan(at);
    } else {
        if (at >= packet.size()) {
            ++m_stats.skipped;
            return;
        }
        const std::uint8_t sub = packet[at];
        // For audio, the sub-stream byte and three more; a subpicture has just the one byte. With
        // 0x81 at offset 14, the packet is AC-3 1 and its payload starts at 18.
        std::size_t skip = 4;
        if (sub >= 0x20 && sub <= 0x3F) {
            es.kind = EsKind::Subpicture;
            es.index = sub - 0x20;
            skip = 1;
        } else if (sub >= 0x80 && sub <= 0x87) {
            es.kind = EsKind::Ac3;
            es.index = sub - 0x80;
        } else if (sub >= 0x88 && sub <= 0x8F) {
            es.kind = EsKind::Dts;
            es.index = sub - 0x88;
        } else if (sub >= 0xA0 && sub <= 0xA7) {
            es.kind = EsKind::Lpcm;
            es.index = sub - 0xA0;
        } else {
            ++m_stats.skipped;
            return;
        }
        if (at + skip > packet.size()) {
            ++m_stats.skipped;
            return;
        }
        es.payload = packet.subspan(at + skip);
    }
    // Catches a packet that is all header, which the bounds tests above let through.
    if (es.payload.empty()) {
        ++m_stats.skipped;
        return;
    }
    ++m_stats.packets;
    m_sink(es);
}

} // namespace engine
