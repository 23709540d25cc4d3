#pragma once
// NavHistory: the published navigation state, the recent versions of it that pictures still on
// their way refer to (NavStamp), and the stream choices asked for and not yet run, shown over
// it. The reader keeps one; the player keeps a copy fed from the reader process's publications,
// so both answer snapshotAt alike.
//
// Not locked: the owner holds its snapshot lock around every call.

#include "dvd/engine/navsnapshot.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <type_traits>
#include <utility>

namespace engine {

struct StreamChoice {
    int audio = -1, subpicture = -1; // logical; -1 leaves it
    std::optional<bool> subpictureOn;
    int angle = -1;
};

// One publication of the reader's state: under `version` (a new one, or the newest again), its
// title time a VOBU's to keep when `vobuTime`; `choicesRun` counts the stream choices that had
// run by then, `selectionsRun` the button selections.
struct NavPublication {
    NavSnapshot state;
    int version = 0;
    bool vobuTime = false;
    std::uint64_t choicesRun = 0;
    std::uint64_t selectionsRun = 0;
};

class NavHistory {
public:
    // Returns the version `state` is published under: a new one when asked, else the newest's.
    // `vobuTime`: the state's title time is a VOBU's, to be kept for snapshotAt.
    int publish(const NavSnapshot &state, bool newVersion, bool vobuTime);
    // A publication made by another history (the reader process's), taken as it is.
    void record(const NavPublication &publication);
    NavSnapshot published() const;
    // The state when the block of `stamp` was read, with the stream choices (VM registers,
    // changed at once) taken from the newest state.
    // With the picture's `pts` (on the blocks' timeline) the title time is the picture's own.
    NavSnapshot at(std::int64_t stamp, std::optional<Ticks90k> pts = std::nullopt) const;

    void choose(const StreamChoice &choice) { m_chosen.push_back(choice); }
    // The newest choice will not run after all (it could not be sent).
    void withdrawLast()
    {
        if (!m_chosen.empty())
            m_chosen.pop_back();
    }
    // The oldest choice has run (or failed): the state shows what the VM made of it.
    void chosenRan();
    std::uint64_t choicesRun() const { return m_choicesRun; }

    // A menu button selection asked for and not yet run shows over the state as the choices do,
    // so that a key right after an arrow (Enter, another arrow) starts from the button the arrow
    // went to, not from the one before it.
    void selectionAsked(int button) { m_selected.push_back(button); }
    void withdrawLastSelection()
    {
        if (!m_selected.empty())
            m_selected.pop_back();
    }
    void selectionRan();
    std::uint64_t selectionsRun() const { return m_selectionsRun; }

private:
    int m_version = 1;
    NavSnapshot m_latest;
    std::deque<StreamChoice> m_chosen;
    std::uint64_t m_choicesRun = 0;
    std::deque<int> m_selected;
    std::uint64_t m_selectionsRun = 0;
    std::deque<std::pair<int, NavSnapshot>> m_history; // recent versions, oldest first
    struct VobuTime {
        int version;
        std::uint32_t sector;
        Ticks90k time;
        Ticks90k start; // the VOBU's first picture's PTS on the blocks' timeline
        Ticks90k length;
    };
    std::deque<VobuTime> m_vobuTimes; // the title time of recent VOBUs, oldest first
};

static_assert(std::is_trivially_copyable_v<NavPublication>);

} // namespace engine
