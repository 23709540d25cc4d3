#include "dvd/engine/clock.h"

#include <cmath>

namespace engine {

namespace {

Ticks90k scaled(std::chrono::steady_clock::duration elapsed, double rate)
{
    if (rate == 1.0)
        return std::chrono::duration_cast<Ticks90k>(elapsed);
    return Ticks90k(std::llround(std::chrono::duration<double, Ticks90k::period>(elapsed).count() * rate));
}

} // namespace

Clock::Clock(TimeSource now) : m_now(std::move(now)) {}

bool Clock::set(Ticks90k position, int serial, std::chrono::steady_clock::time_point at, Source source)
{
    std::lock_guard lock(m_mutex);
    if (serial < m_serial)
        return false;
    // The wait covers the timelines the disc itself starts before anything is shown (libdvdnav
    // often breaks the timeline again right after a jump).
    if (m_awaitPicture && source == Source::Sound && m_now() - m_resetAt < PictureWait)
        return false;
    m_awaitPicture = false;
    m_serial = serial;
    m_set = true;
    m_position = position;
    m_at = at;
    m_source = source;
    return true;
}

void Clock::reset(int serial, First first)
{
    std::lock_guard lock(m_mutex);
    if (serial < m_serial)
        return;
    m_serial = serial;
    m_set = false;
    m_awaitPicture = first == First::Picture;
    m_resetAt = m_now();
}

std::optional<Ticks90k> Clock::position(int serial) const
{
    std::lock_guard lock(m_mutex);
    if (!m_set || serial != m_serial)
        return std::nullopt;
    if (m_paused)
        return m_position;
    return m_position + scaled(m_now() - m_at, m_rate);
}

void Clock::setPaused(bool paused)
{
    std::lock_guard lock(m_mutex);
    if (paused == m_paused)
        return;
    const auto now = m_now();
    if (paused && m_set)
        m_position += scaled(now - m_at, m_rate);
    m_at = now;
    m_paused = paused;
}

void Clock::setRate(double rate)
{
    std::lock_guard lock(m_mutex);
    if (rate <= 0 || rate == m_rate)
        return;
    const auto now = m_now();
    if (!m_paused && m_set)
        m_position += scaled(now - m_at, m_rate);
    m_at = now;
    m_rate = rate;
}

double Clock::rate() const
{
    std::lock_guard lock(m_mutex);
    return m_rate;
}

bool Clock::paused() const
{
    std::lock_guard lock(m_mutex);
    return m_paused;
}

bool Clock::drivenByAudio(int serial) const
{
    std::lock_guard lock(m_mutex);
    return m_set && m_serial == serial && m_source == Source::Sound && m_now() - m_at < std::chrono::milliseconds(250);
}

int Clock::serial() const
{
    std::lock_guard lock(m_mutex);
    return m_serial;
}

} // namespace engine
