#include "dvd/engine/clock.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

Ticks90k scaled(std::chrono::steady_clock::duration elapsed, double rate)
{
    if (rate == 1.0)
        return std::chrono::duration_cast<Ticks90k>(elapsed);
    return Ticks90k(std::llround(std::chrono::duration<double, Ticks90k::period>(elapsed).count() * rate));
}

// A set that moves the position further than this from where it ran to wakes the waits.
constexpr Ticks90k Resettled{90000 / 100};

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
    // A wait on the clock is measured from its position: it looks again when the position moves
    // other than by running on (another timeline, the first anchor after a reset, a jump the
    // sound makes as it joins); the sound's small corrections, a hundred a second, wake nobody.
    bool moved = serial != m_serial || !m_set;
    if (!moved)
        moved = std::chrono::abs(position - runningAt(at)) > Resettled;
    if (source == Source::Sound && m_holdArmed) {
        // The sound is back: it drives the clock from here; a resume standing for it runs now.
        moved = moved || (!m_paused && at < m_holdUntil);
        m_holdArmed = false;
    }
    if (moved)
        changed();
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
    changed();
}

std::optional<Ticks90k> Clock::position(int serial) const
{
    std::lock_guard lock(m_mutex);
    if (!m_set || serial != m_serial)
        return std::nullopt;
    return runningAt(m_now());
}

Ticks90k Clock::runningAt(std::chrono::steady_clock::time_point now) const
{
    if (m_paused)
        return m_position;
    const auto from = m_holdArmed ? std::max(m_at, m_holdUntil) : m_at;
    if (now <= from)
        return m_position;
    return m_position + scaled(now - from, m_rate);
}

void Clock::holdResumeForSound(bool hold)
{
    std::lock_guard lock(m_mutex);
    if (hold == m_holdArmed)
        return;
    const auto now = m_now();
    if (!hold) {
        // A resume standing for the sound runs on from here.
        const bool standing = !m_paused && now < m_holdUntil;
        if (m_set)
            m_position = runningAt(now);
        m_at = now;
        m_holdArmed = false;
        if (standing)
            changed();
        return;
    }
    if (!m_paused && m_set) {
        // Armed while running (no device and nothing to play): it waits for the next resume.
        m_position = runningAt(now);
        m_at = now;
    }
    m_holdUntil = m_paused ? std::chrono::steady_clock::time_point::max() : now;
    m_holdArmed = true;
}

bool Clock::holdingForSound() const
{
    std::lock_guard lock(m_mutex);
    return m_holdArmed;
}

void Clock::setPaused(bool paused)
{
    std::lock_guard lock(m_mutex);
    if (paused == m_paused)
        return;
    const auto now = m_now();
    if (paused && m_set)
        m_position = runningAt(now);
    m_at = now;
    m_paused = paused;
    if (!paused && m_holdArmed)
        m_holdUntil = now + SoundWait;
    changed();
}

void Clock::setRate(double rate)
{
    std::lock_guard lock(m_mutex);
    if (rate <= 0 || rate == m_rate)
        return;
    const auto now = m_now();
    if (!m_paused && m_set)
        m_position = runningAt(now);
    m_at = now;
    m_rate = rate;
    changed();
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

void Clock::changed()
{
    ++m_changes;
    m_changed.notify_all();
}

std::uint64_t Clock::changes() const
{
    std::lock_guard lock(m_mutex);
    return m_changes;
}

bool Clock::waitChange(std::uint64_t seen, std::optional<std::chrono::microseconds> duration) const
{
    std::unique_lock lock(m_mutex);
    const auto changedSince = [&] { return m_changes != seen; };
    if (!duration) {
        m_changed.wait(lock, changedSince);
        return true;
    }
    return m_changed.wait_for(lock, *duration, changedSince);
}

void Clock::interrupt()
{
    std::lock_guard lock(m_mutex);
    changed();
}

int Clock::serial() const
{
    std::lock_guard lock(m_mutex);
    return m_serial;
}

} // namespace engine
