#pragma once
// RememberedPlaces: resume across runs. With a resume store (settings/resumestore.h), each
// disc's place is remembered by its id at Stop (and so at Close) and forgotten when a title ends
// of itself; when a remembered disc is played again, the offer to resume there is asked
// (interactive::ResumeOffer) and Enter takes it, as PostStartCall resumes after a Stop. The
// volume is kept in the store too. The session feeds it the states it follows.
//
// Time is passed in (milliseconds on the session's steady clock), as the offer takes it.
//
// Threads: UI thread only.

#include "dvd/engine/discinfo.h"
#include "dvd/engine/navreader.h"
#include "dvd/interactive/resumeoffer.h"

#include <memory>
#include <optional>

class ResumeStore;

class RememberedPlaces {
public:
    void setStore(std::shared_ptr<ResumeStore> store) { m_store = std::move(store); }
    const std::shared_ptr<ResumeStore> &store() const { return m_store; }

    // `disc` has opened: asks about its remembered place, if it has one. False when nothing is
    // asked.
    bool offer(const engine::DiscInfo &disc, std::int64_t nowMs, std::int64_t patienceMs);
    void closeOffer() { m_offer.close(); }
    QString offerLine(std::int64_t nowMs) const { return m_offer.text(nowMs); }
    // `key` pressed: nothing when it is not the offer's; else where to resume, or nothing more
    // (from the start).
    std::optional<std::optional<engine::NavPosition>> answer(int key, std::int64_t nowMs);

    // At Stop: where the disc is left. In a menu, `menuReturn` (at `menuReturnTime` in its
    // title) stands for the place, when a title was left for the root menu.
    void remember(const engine::DiscInfo &disc, const engine::NavSnapshot &state, const std::optional<engine::NavPosition> &menuReturn,
                  engine::Ticks90k menuReturnTime, std::int64_t nowMs);
    // Each state followed while the disc plays: a title left near its end ended of itself.
    void follow(const engine::DiscInfo &disc, const engine::NavSnapshot &state);
    // The disc came to its end (or was stopped): the title followed last, if it ran to its end,
    // leaves nothing to resume.
    void ended(const engine::DiscInfo *disc);
    void forgetTitle() { m_watchedTitle.reset(); }

private:
    std::shared_ptr<ResumeStore> m_store;
    interactive::ResumeOffer m_offer;
    // The title last seen playing, and how far: left near its end, it ended of itself.
    struct WatchedTitle {
        int title = 0;
        engine::Ticks90k time{0};
        engine::Ticks90k length{0};
        int looks = 0;
    };
    std::optional<WatchedTitle> m_watchedTitle;
    // A title that ended of itself. For a moment after the disc has moved on the engine can still
    // answer with a look at that title (the picture on screen lags the reader); such a look, or a
    // Stop in the first second of playing that title again, is not a place to keep.
    std::optional<WatchedTitle> m_endedTitle;
};
