/*
 * Holds one picture slot under m_mutex: present() and clear() change it and notify waiters under
 * the lock, then run the wake callback unlocked, so that callback may itself read the slot without
 * deadlock.
 */
#include "dvd/engine/videosink.h"

namespace engine {

void LatestFrameSink::present(const Picture &picture)
{
    {
        std::lock_guard lock(m_mutex);
        // The null check keeps a first picture, or one after clear(), from counting as a
        // replacement.
        if (!m_state.picture.isNull() && !m_taken)
            ++m_state.replacedUnpainted;
        m_state.picture = picture;
        m_taken = false;
        m_state.message.clear();
        ++m_state.presented;
        m_changed.notify_all();
    }
    if (m_wake)
        m_wake();
}

void LatestFrameSink::clear(const QString &message)
{
    {
        std::lock_guard lock(m_mutex);
        m_state.picture = Picture{};
        m_state.message = message;
        m_changed.notify_all();
    }
    if (m_wake)
        m_wake();
}

QSize LatestFrameSink::wantedSize() const
{
    std::lock_guard lock(m_mutex);
    return m_wantedSize;
}

void LatestFrameSink::setWantedSize(QSize size)
{
    std::lock_guard lock(m_mutex);
    m_wantedSize = size;
}

LatestFrameSink::State LatestFrameSink::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

LatestFrameSink::State LatestFrameSink::takeForPaint()
{
    std::lock_guard lock(m_mutex);
    m_taken = true;
    return m_state;
}

bool LatestFrameSink::waitFor(const std::function<bool(const State &)> &condition, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // The condition runs with m_mutex held, so calling this sink's locking methods from it would
    // deadlock.
    return m_changed.wait_for(lock, timeout, [&] { return condition(m_state); });
}

} // namespace engine
