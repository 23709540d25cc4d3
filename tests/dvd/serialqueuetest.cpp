// The queues between engine threads: serials make stale items fall away after a jump, abort
// releases every waiter, and the bounds (bytes, time covered) hold the producer back.

#include "dvd/engine/packetqueue.h"
#include "dvd/engine/serialqueue.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

using engine::PacketQueue;
using engine::QueuedPacket;
using engine::SerialQueue;
using engine::Ticks90k;
using namespace std::chrono_literals;

namespace {

struct Item {
    int serial = 0;
    int value = 0;
};

QueuedPacket packet(int serial, std::optional<std::int64_t> pts, std::size_t bytes = 10)
{
    QueuedPacket p;
    p.serial = serial;
    p.data.resize(bytes);
    if (pts)
        p.pts = Ticks90k(*pts);
    return p;
}

} // namespace

TEST(SerialQueue, FlushDropsQueuedItemsAndRefusesOlderSerials)
{
    SerialQueue<Item> queue(10);
    queue.push({1, 10});
    queue.push({1, 11});
    queue.flush(2);
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_TRUE(queue.push({1, 12})); // fetched before the jump: silently dropped
    EXPECT_TRUE(queue.push({2, 20}));
    EXPECT_TRUE(queue.push({3, 30})); // a later timeline is welcome
    EXPECT_EQ(queue.pop()->value, 20);
    EXPECT_EQ(queue.pop()->value, 30);
    EXPECT_EQ(queue.flushSerial(), 2);
}

TEST(SerialQueue, FlushNeverMovesTheSerialBack)
{
    SerialQueue<Item> queue(10);
    queue.flush(5);
    queue.flush(3);
    EXPECT_EQ(queue.flushSerial(), 5);
    queue.push({4, 1});
    EXPECT_EQ(queue.size(), 0u);
}

TEST(SerialQueue, AbortReleasesBlockedConsumerAndProducer)
{
    SerialQueue<Item> empty(1);
    std::optional<Item> popped{Item{}};
    std::thread consumer([&] { popped = empty.pop(); });

    SerialQueue<Item> full(1);
    full.push({0, 1});
    bool pushed = true;
    std::thread producer([&] { pushed = full.push({0, 2}); });

    empty.abort();
    full.abort();
    consumer.join();
    producer.join();
    EXPECT_FALSE(popped);
    EXPECT_FALSE(pushed);
    EXPECT_FALSE(full.tryPush({0, 3}));
    EXPECT_FALSE(full.tryPop());
}

TEST(SerialQueue, FullQueueMakesRoomWhenConsumed)
{
    SerialQueue<Item> queue(2);
    queue.push({0, 1});
    queue.push({0, 2});
    EXPECT_FALSE(queue.tryPush({0, 3}));
    std::thread producer([&] { queue.push({0, 3}); });
    EXPECT_EQ(queue.pop()->value, 1);
    producer.join();
    EXPECT_EQ(queue.pop()->value, 2);
    EXPECT_EQ(queue.pop()->value, 3);
}

TEST(SerialQueue, FlushReleasesAProducerWaitingOnAFullQueue)
{
    SerialQueue<Item> queue(1);
    queue.push({0, 1});
    std::thread producer([&] { queue.push({0, 2}); }); // stale once the flush comes
    queue.flush(1);
    producer.join();
    EXPECT_EQ(queue.size(), 0u);
}

TEST(SerialQueue, WaitFlushedReturnsEarlyOnFlush)
{
    SerialQueue<Item> queue(1);
    std::thread jumper([&] { queue.flush(7); });
    // A day-long deadline: only the flush can end this wait.
    EXPECT_TRUE(queue.waitFlushedUntil(0, std::chrono::steady_clock::now() + 24h));
    jumper.join();
}

TEST(PacketQueue, OversizedPacketStillGoesIntoAnEmptyQueue)
{
    PacketQueue queue(100, Ticks90k(90000));
    EXPECT_TRUE(queue.tryPush(packet(0, std::nullopt, 500)));
    EXPECT_FALSE(queue.tryPush(packet(0, std::nullopt, 1)));
}

TEST(PacketQueue, BoundedByTheTimeItCovers)
{
    PacketQueue queue(1 << 20, Ticks90k(90000));
    EXPECT_TRUE(queue.tryPush(packet(0, 0)));
    EXPECT_TRUE(queue.tryPush(packet(0, std::nullopt))); // no timestamp: no time
    EXPECT_TRUE(queue.tryPush(packet(0, 89999)));
    EXPECT_FALSE(queue.tryPush(packet(0, 90000)));
    // A new timeline's packets are not measured against the old one's.
    EXPECT_TRUE(queue.tryPush(packet(1, 5)));
    queue.pop();
    EXPECT_TRUE(queue.tryPush(packet(0, 90000)));
}

// A reader far ahead of its decoder is woken for a run of blocks, not for each packet taken:
// held by a full queue, it stays held until a quarter of the queue (by bytes, or by the time it
// covers) has drained, and then goes on.
TEST(PacketQueue, AProducerHeldByAFullQueueWaitsForAQuarterToDrain)
{
    struct Case {
        const char *bound;
        std::size_t capacityBytes;
        std::int64_t ptsStep;  // 90 kHz between packets
    };
    // Eight packets of 10 (+64 bookkeeping) bytes fill the first queue by bytes; eight packets
    // 0.125 s apart fill the second by the second it may cover.
    const Case cases[] = {{"bytes", 8 * 74, 0}, {"time covered", 1 << 20, 11250}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bound);
        PacketQueue queue(c.capacityBytes, Ticks90k(90000));
        for (int i = 0; i < 8; ++i)
            ASSERT_TRUE(queue.tryPush(packet(0, i * c.ptsStep)));
        std::atomic<bool> pushed{false};
        std::thread producer([&] {
            queue.push(packet(0, 8 * c.ptsStep));
            pushed = true;
        });
        std::this_thread::sleep_for(50ms); // the producer is held by now
        queue.pop(); // room for the one packet, but not yet for a run
        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(pushed) << "woken by a single packet taken";
        queue.pop(); // a quarter drained
        producer.join();
        EXPECT_TRUE(pushed);
        EXPECT_EQ(queue.size(), 7u);
    }
}
