// The channel between the player and its reader process: blocks gathered into runs arrive whole
// and in the order they were given among the other messages, through a receiver that reads
// whatever has arrived at once; and the reader, waiting for its blocks to be taken, is woken
// when the last of them is, never before and never missed.

#include "dvd/engine/readerchannel.h"
#include "dvd/engine/readershared.h"

#include <gtest/gtest.h>

#include <semaphore>
#include <sys/socket.h>
#include <thread>
#include <vector>

using engine::DataSocket;
using engine::ReaderMessage;

namespace {

struct Sent {
    ReaderMessage type;
    std::uint64_t number; // a block's number, or what a plain message carries
    std::size_t size;     // bytes after the header
    bool more = false;    // a block sent with more to come
};

std::vector<std::uint8_t> bytesFor(std::uint64_t number, std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(number * 31 + i * 7);
    return bytes;
}

// Sends `script` from one end of a socket pair on a thread of its own and returns what the
// other end received, message by message, until the sender hung up.
std::vector<Sent> roundTrip(const std::vector<Sent> &script)
{
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    DataSocket sender{engine::UniqueFd(fds[0])};
    DataSocket receiver{engine::UniqueFd(fds[1])};
    std::thread sending([&] {
        for (const Sent &message : script) {
            const std::vector<std::uint8_t> bytes = bytesFor(message.number, message.size);
            if (message.type == ReaderMessage::Block) {
                engine::ReaderBlockHeader header;
                header.number = message.number;
                EXPECT_TRUE(sender.sendBlock(header, bytes, message.more));
            } else {
                EXPECT_TRUE(sender.sendPlain(message.type, message.number, bytes));
            }
        }
        ::shutdown(sender.fd(), SHUT_WR);
    });
    std::vector<Sent> got;
    while (const std::optional<engine::ReaderPacket> packet = receiver.receive()) {
        Sent message{packet->type, 0, 0};
        std::size_t header = sizeof(std::uint64_t);
        if (packet->type == ReaderMessage::Block) {
            const auto block = packet->as<engine::ReaderBlockHeader>();
            EXPECT_TRUE(block);
            message.number = block ? block->number : 0;
            header = sizeof(engine::ReaderBlockHeader);
        } else {
            message.number = packet->as<std::uint64_t>().value_or(0);
        }
        const auto tail = packet->after(header);
        message.size = tail.size();
        EXPECT_EQ(std::vector<std::uint8_t>(tail.begin(), tail.end()), bytesFor(message.number, message.size))
            << "the bytes of message " << got.size();
        got.push_back(message);
    }
    sending.join();
    return got;
}

std::vector<Sent> blocks(std::uint64_t from, int count, bool moreButLast)
{
    std::vector<Sent> run;
    for (int i = 0; i < count; ++i)
        run.push_back({ReaderMessage::Block, from + std::uint64_t(i), 2048, moreButLast && i + 1 < count});
    return run;
}

} // namespace

TEST(ReaderChannel, GatheredBlocksArriveWholeAndInOrderAmongTheOtherMessages)
{
    struct Case {
        const char *what;
        std::vector<Sent> script;
    };
    const auto join = [](std::initializer_list<std::vector<Sent>> parts) {
        std::vector<Sent> all;
        for (const auto &part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const Sent published{ReaderMessage::Published, 7, 300};
    const Sent flush{ReaderMessage::Flush, 9, 0};
    const Sent opened{ReaderMessage::Opened, 11, 300 * 1024}; // more than the receiver reads at once
    const std::vector<Case> cases{
        {"one block at a time", blocks(1, 5, false)},
        {"a VOBU of 40 blocks: runs of the most gathered, then the rest", blocks(1, 40, true)},
        {"a message between gathered blocks goes after them", join({blocks(1, 5, true), {published}, blocks(6, 5, true), {flush}, blocks(11, 3, false)})},
        {"a message larger than the receiver's buffer among blocks", join({blocks(1, 3, true), {opened}, blocks(4, 20, true), {opened}, blocks(24, 1, false)})},
        {"odd sizes, so that messages straddle the receiver's reads", join({{{ReaderMessage::Block, 1, 1, true}, {ReaderMessage::Block, 2, 2047, true}}, {published}, {{ReaderMessage::Block, 3, 65537, false}}, blocks(4, 33, true), {flush}})},
    };
    for (const Case &c : cases) {
        const std::vector<Sent> got = roundTrip(c.script);
        ASSERT_EQ(got.size(), c.script.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].type, c.script[i].type) << c.what << ", message " << i;
            EXPECT_EQ(got[i].number, c.script[i].number) << c.what << ", message " << i;
            EXPECT_EQ(got[i].size, c.script[i].size) << c.what << ", message " << i;
        }
    }
}

TEST(ReaderShared, TheReaderWaitingForItsBlocksIsWokenOnceTheLastIsTakenAndNeverMissed)
{
    // The reader sends runs of blocks (a VOBU) and waits for every one of them to be taken; the
    // player takes them one by one as they come. A wake-up missed leaves the reader asleep for
    // good (the test does not end); one too early shows as a count short of what was sent.
    for (const std::uint32_t run : {1u, 2u, 7u, 16u, 250u}) {
        engine::ReaderShared shared;
        // Start near the counter's wrap, as a long play gets there.
        shared.blocksTaken = 0xFFFFFFFFu - 3000;
        const std::uint32_t start = shared.blocksTaken;
        constexpr std::uint32_t total = 20000;
        std::counting_semaphore<> available(0);
        std::thread player([&] {
            for (std::uint32_t i = 0; i < total; ++i) {
                available.acquire();
                shared.tookBlock();
            }
        });
        std::uint32_t sent = start;
        std::uint32_t early = 0;
        while (sent - start < total) {
            const std::uint32_t count = std::min(run, total - (sent - start));
            available.release(std::ptrdiff_t(count));
            sent += count;
            shared.waitTaken(sent);
            if (std::int32_t(shared.blocksTaken.load() - sent) < 0)
                ++early;
        }
        player.join();
        EXPECT_EQ(early, 0u) << "runs of " << run;
        EXPECT_EQ(shared.blocksTaken.load(), start + total) << "runs of " << run;
    }
}
