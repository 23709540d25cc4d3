#pragma once
// AudioChoice: the user's choice of audio stream, as the decoder and the sound device see it.
//
// The disc's own choice travels with the sound instead: every block carries the AudioPlan of
// the navigation state it was read under. The reader runs a second or two ahead of what is
// heard, so when it reaches the end of a program chain first and the disc moves on (a menu, the
// next title), the new place's streams must not reach the sound of the old one still queued.
// A choice the user makes is heard at once: it also applies to the sound read before it under
// the same plan, and every chunk decoded before it is stale.
//
// Threads: choose() where a stream change runs (the UI thread or the reader, always under the
// navigation lock), the rest on the decoder and sound device threads; m_mutex guards the choice, the generation is atomic.

#include "dvd/engine/audioformat.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace engine {

class AudioChoice {
public:
    // Blocks numbered `fromBlock` and later carry the choice in their plan already.
    void choose(const AudioPlan &plan, std::uint64_t fromBlock)
    {
        std::lock_guard lock(m_mutex);
        m_plan = plan;
        m_fromBlock = fromBlock;
        m_chosen = true;
        ++m_generation;
    }

    // The stream a packet of block `block`, read under `plan`, is heard from.
    int streamFor(const AudioPlan &plan, std::uint64_t block) const
    {
        std::lock_guard lock(m_mutex);
        if (m_chosen && block < m_fromBlock && plan.streams == m_plan.streams)
            return m_plan.chosen;
        return plan.chosen;
    }

    // Changes with every choice: sound decoded under an older one is not played.
    int generation() const { return m_generation.load(); }

private:
    mutable std::mutex m_mutex;
    AudioPlan m_plan;
    std::uint64_t m_fromBlock = 0;
    bool m_chosen = false;
    std::atomic<int> m_generation{0};
};

} // namespace engine
