#pragma once
// SerialQueue<T>: the bounded FIFO between two engine threads, ffplay style. Every item carries
// the serial of the timeline it belongs to (T::serial). flush(s) drops what is queued and makes
// the queue refuse any later item with a serial below s, so a producer that fetched data before
// a jump cannot sneak stale data in after it. abort() wakes every waiter for shutdown.
//
// A producer held by a full queue is woken only once a quarter of it has drained (by cost and
// by span), not on every item taken: a reader far ahead of its decoder then reads a run of
// blocks per wake-up instead of trading one thread switch for every 2 KB packet.
//
// Threads: one producer and one consumer, plus any thread calling flush/abort. Guarded by
// m_mutex; m_changed signals every state change (item in, flush, abort, the queue drained to
// its low-water mark or empty).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace engine {

template <class T>
class SerialQueue {
public:
    using Cost = std::function<std::size_t(const T &)>;
    // An item's place on its timeline, when it has one; with it the queue can also be bounded
    // by how much time it holds.
    using Position = std::function<std::optional<std::int64_t>(const T &)>;

    explicit SerialQueue(std::size_t capacity, Cost cost = [](const T &) { return std::size_t(1); })
        : m_capacity(capacity), m_cost(std::move(cost))
    {
    }

    // Also full when the queued items of the incoming item's timeline span `maxSpan` or more.
    void limitSpan(Position position, std::int64_t maxSpan)
    {
        std::lock_guard lock(m_mutex);
        m_position = std::move(position);
        m_maxSpan = maxSpan;
    }

    // Producer. Blocks while the queue is full (an item larger than the capacity still goes in
    // when the queue is empty). Returns false when aborted; a stale item is dropped silently.
    bool push(T item)
    {
        const std::size_t cost = m_cost(item);
        std::unique_lock lock(m_mutex);
        const std::optional<std::int64_t> position = m_position ? m_position(item) : std::nullopt;
        if (!fits(cost, item.serial, position)) {
            // Held: wait for room for a run of items, not for the first one taken.
            m_changed.wait(lock, [&] {
                return m_aborted || item.serial < m_flushSerial || m_used == 0
                    || (fits(cost, item.serial, position) && roomForRun(item.serial, position));
            });
        }
        if (m_aborted)
            return false;
        if (item.serial < m_flushSerial)
            return true;
        m_used += cost;
        m_items.push_back(std::move(item));
        m_changed.notify_all();
        return true;
    }

    // Producer, never blocking: false when the item would have to wait (or the queue is aborted).
    bool tryPush(T item)
    {
        const std::size_t cost = m_cost(item);
        std::lock_guard lock(m_mutex);
        if (m_aborted)
            return false;
        if (item.serial < m_flushSerial)
            return true;
        const std::optional<std::int64_t> position = m_position ? m_position(item) : std::nullopt;
        if (!fits(cost, item.serial, position))
            return false;
        m_used += cost;
        m_items.push_back(std::move(item));
        m_changed.notify_all();
        return true;
    }

    // Consumer. Blocks until an item comes; nullopt when aborted.
    std::optional<T> pop()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_aborted || !m_items.empty(); });
        if (m_aborted)
            return std::nullopt;
        return take();
    }

    // Never blocks (the audio device's callback uses it).
    std::optional<T> tryPop()
    {
        std::unique_lock lock(m_mutex, std::try_to_lock);
        if (!lock.owns_lock() || m_aborted || m_items.empty())
            return std::nullopt;
        return take();
    }

    void flush(int serial)
    {
        std::lock_guard lock(m_mutex);
        m_items.clear();
        m_used = 0;
        if (serial > m_flushSerial)
            m_flushSerial = serial;
        m_changed.notify_all();
    }

    void abort()
    {
        std::lock_guard lock(m_mutex);
        m_aborted = true;
        m_changed.notify_all();
    }

    // Waits until the queue is empty; false on abort or timeout.
    bool waitEmpty(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_aborted || m_items.empty(); }) && !m_aborted;
    }

    // The same until `deadline`, and false as soon as `otherwise()` holds; whoever makes it hold
    // calls interrupt() after.
    template <class Predicate>
    bool waitEmptyUntil(std::chrono::steady_clock::time_point deadline, Predicate otherwise)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_until(lock, deadline, [&] { return m_aborted || m_items.empty() || otherwise(); });
        return !m_aborted && m_items.empty();
    }

    // Consumer: waits until an item is queued or the queue is aborted, or `otherwise()` holds;
    // whoever makes it hold calls interrupt() after.
    template <class Predicate>
    void waitForItem(Predicate otherwise)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_aborted || !m_items.empty() || otherwise(); });
    }

    // Wakes every wait, to look at what it waits for again.
    void interrupt()
    {
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }

    // Sleeps until `deadline`, returning early (true) when a flush to a serial above `serial`
    // or an abort happens meanwhile.
    template <class Clock, class Duration>
    bool waitFlushedUntil(int serial, std::chrono::time_point<Clock, Duration> deadline)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_until(lock, deadline, [&] { return m_aborted || m_flushSerial > serial; });
    }

    int flushSerial() const
    {
        std::lock_guard lock(m_mutex);
        return m_flushSerial;
    }
    std::size_t size() const
    {
        std::lock_guard lock(m_mutex);
        return m_items.size();
    }
    bool aborted() const
    {
        std::lock_guard lock(m_mutex);
        return m_aborted;
    }

private:
    bool fits(std::size_t cost, int serial, std::optional<std::int64_t> position) const
    {
        return m_used == 0
            || (m_used + cost <= m_capacity && (m_maxSpan <= 0 || spanWith(serial, position) < m_maxSpan));
    }

    // Three quarters of the capacity and of the span at most: room for a run of items.
    bool roomForRun(int serial, std::optional<std::int64_t> position) const
    {
        return m_used <= m_capacity - m_capacity / 4 && spanWith(serial, position) <= m_maxSpan - m_maxSpan / 4;
    }

    // Where the newest item that tells lies, for the newest item's timeline.
    std::optional<std::int64_t> lastPosition() const
    {
        if (!m_position)
            return std::nullopt;
        const int serial = m_items.back().serial;
        for (auto it = m_items.rbegin(); it != m_items.rend() && it->serial == serial; ++it)
            if (const std::optional<std::int64_t> position = m_position(*it))
                return position;
        return std::nullopt;
    }

    // The time the queued items of `serial` would cover with an item at `position`; 0 when
    // the queue is not bounded by time or nothing tells.
    std::int64_t spanWith(int serial, std::optional<std::int64_t> position) const
    {
        if (!position || m_maxSpan <= 0)
            return 0;
        for (const T &queued : m_items) {
            if (queued.serial != serial)
                continue;
            if (const std::optional<std::int64_t> first = m_position(queued))
                return *position - *first;
        }
        return 0;
    }

    T take()
    {
        T item = std::move(m_items.front());
        m_items.pop_front();
        m_used -= m_cost(item);
        // A held producer waits for room for a run; waking it for less only to sleep again
        // would cost a thread switch per item.
        if (m_items.empty() || roomForRun(m_items.back().serial, lastPosition()))
            m_changed.notify_all();
        return item;
    }

    const std::size_t m_capacity;
    const Cost m_cost;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<T> m_items;
    std::size_t m_used = 0;
    Position m_position;
    std::int64_t m_maxSpan = 0;
    int m_flushSerial = 0;
    bool m_aborted = false;
};

} // namespace engine
