#pragma once
// Clock: the master clock of playback, a timeline position that runs in real time from the last
// point it was set. The audio output sets it as samples are played (audio is master); with no
// sound the presenter anchors it to the first picture of a timeline. After a user jump the
// picture anchors it first: a chapter's first sound is multiplexed some hundred milliseconds
// ahead of its first decodable picture, and letting that sound start the clock would hold the
// first picture still on screen until the clock reached it. The time source is injectable so
// tests can drive it.
//
// Threads: set by the audio device thread and the presenter, read by the presenter and the UI
// thread; the presenter, the reader's waits for the viewer and the silent output wait on it
// (waitChange), and so do the outputs waiting for sound. All fields guarded by m_mutex, which
// m_changed waits with.

#include "dvd/engine/mediatime.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace engine {

class Clock {
public:
    using TimeSource = std::function<std::chrono::steady_clock::time_point()>;

    explicit Clock(TimeSource now = [] { return std::chrono::steady_clock::now(); });

    enum class Source { Sound, Picture };

    // `position` is heard/seen at time `at`. Ignored (false) for a serial older than the clock's,
    // and for sound while a jump still waits for its first picture (on its own timeline or a
    // later one).
    bool set(Ticks90k position, int serial, std::chrono::steady_clock::time_point at, Source source = Source::Sound);
    bool set(Ticks90k position, int serial, Source source = Source::Sound) { return set(position, serial, m_now(), source); }

    // A new timeline begins; the clock is unset until someone anchors it. With
    // First::Picture, sound may anchor it only after the picture has, or once
    // PictureWait has passed without one (a timeline may have no picture for a while).
    enum class First { Any, Picture };
    static constexpr std::chrono::milliseconds PictureWait{500};
    void reset(int serial, First first = First::Any);

    // The position now; nullopt when unset or on another timeline.
    std::optional<Ticks90k> position(int serial) const;

    // Which timeline the clock is on, and whether the audio output last set it.
    int serial() const;
    // True when sound set the clock on this timeline within the last quarter second.
    bool drivenByAudio(int serial) const;

    // While paused the position stands still (setting it moves it, but it does not run);
    // resuming runs on from where it stood.
    void setPaused(bool paused);
    bool paused() const;
    // A resume can wait for the sound. An output that closed its device during the pause arms
    // this; a resume then leaves the position standing until the sound sets the clock (the
    // device open again, its first sound taken) or SoundWait has passed, when it runs on from
    // where it stood by itself. So the picture neither runs ahead while the device opens nor is
    // set back when the sound comes. Disarmed by the sound's first set after it, or by the
    // output (no device again, or no sound to wait for), which also ends a hold under way.
    static constexpr std::chrono::milliseconds SoundWait{200};
    void holdResumeForSound(bool hold);
    // Armed, and not yet ended by the sound or the output.
    bool holdingForSound() const;
    // Programme time per real time, > 0; a change takes effect from the position now.
    void setRate(double rate);
    double rate() const;
    std::chrono::steady_clock::time_point now() const { return m_now(); }
    const TimeSource &timeSource() const { return m_now; }

    // The changes so far; read it before looking at the clock, and wait with it. A change is
    // whatever moves the time a picture is due at: a pause or resume, another rate, a reset,
    // a set onto another timeline, the first after a reset or one that moves the position by
    // more than 10 ms; and interrupt(). The sound setting the clock as it runs is none.
    std::uint64_t changes() const;
    // Sleeps for `duration` (forever when none), returning early when the clock has changed
    // since `seen`. True when it did.
    bool waitChange(std::uint64_t seen, std::optional<std::chrono::microseconds> duration) const;
    // Counts a change and wakes every wait.
    void interrupt();

private:
    void changed(); // m_mutex held
    // Where the set position has run to by `now` (m_mutex held, m_set): it stands while paused
    // and while a resume waits for the sound.
    Ticks90k runningAt(std::chrono::steady_clock::time_point now) const;

    const TimeSource m_now;
    mutable std::mutex m_mutex;
    int m_serial = 0;
    bool m_set = false;
    Ticks90k m_position{0};
    std::chrono::steady_clock::time_point m_at{};
    Source m_source = Source::Picture;
    bool m_awaitPicture = false; // reset with First::Picture and not set since
    std::chrono::steady_clock::time_point m_resetAt{};
    bool m_paused = false;
    bool m_holdArmed = false;                             // holdResumeForSound(true), no sound since
    std::chrono::steady_clock::time_point m_holdUntil{}; // the resume's stand ends then at the latest
    double m_rate = 1.0;
    std::uint64_t m_changes = 0;
    mutable std::condition_variable m_changed;
};

} // namespace engine
