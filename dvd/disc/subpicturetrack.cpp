#include "dvd/disc/subpicturetrack.h"

#include <algorithm>

namespace dvd {

void SubpictureTrack::pushFragment(const std::uint8_t *data, std::size_t size,
                                   std::optional<std::int64_t> pts)
{
    std::optional<SubpictureUnit> unit = assembler_.push(data, size, pts);
    if (!unit)
        return;
    // A unit without a PTS (never seen from spumux, possible on damaged discs) follows the last.
    const std::optional<std::int64_t> at = unit->pts ? unit->pts : lastPts_;
    if (!at)
        return;
    if (std::optional<Subpicture> sp = decodeSubpicture(unit->bytes.data(), unit->bytes.size()))
        push(std::move(*sp), *at);
}

void SubpictureTrack::push(Subpicture subpicture, std::int64_t pts)
{
    lastPts_ = pts;
    Timed timed;
    timed.start = pts + subpicture.startDelay;
    if (subpicture.endDelay)
        timed.end = pts + *subpicture.endDelay;
    timed.subpicture = std::move(subpicture);
    timed.id = nextId_++;
    // Out of order means the timeline restarted without a flush: what was queued is stale.
    if (!units_.empty() && timed.start < units_.back().start)
        units_.clear();
    units_.push_back(std::move(timed));
    while (units_.size() > kMaxQueued)
        units_.pop_front();
}

void SubpictureTrack::clear()
{
    units_.clear();
    assembler_.reset();
    lastPts_.reset();
    cache_ = {};
}

void SubpictureTrack::setClut(const Clut &clut)
{
    if (clut == clut_)
        return;
    clut_ = clut;
    ++clutVersion_;
}

const Subpicture *SubpictureTrack::visibleAt(std::int64_t pts, bool displayOn)
{
    while (units_.size() > 1 && units_[1].start <= pts)
        units_.pop_front();
    if (units_.empty())
        return nullptr;
    const Timed &current = units_.front();
    if (current.start > pts || (current.end && pts >= *current.end))
        return nullptr;
    if (!displayOn && !current.subpicture.forced)
        return nullptr;
    return &current.subpicture;
}

namespace {

// A unit's display area may be much larger than what it draws (a whole-screen area around one
// line of text); what must stay uncovered is what can be seen.
QRect visibleBounds(const QImage &image)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = y;
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

std::optional<SubpictureTrack::Overlay> SubpictureTrack::overlayAt(std::int64_t pts, bool displayOn,
                                                                   const std::optional<Highlight> &highlight)
{
    const Subpicture *sp = visibleAt(pts, displayOn);
    if (!sp || sp->rect.isEmpty())
        return std::nullopt;
    const std::uint64_t id = units_.front().id;
    if (cache_.id != id || cache_.clutVersion != clutVersion_ || cache_.highlight != highlight) {
        cache_.id = id;
        cache_.clutVersion = clutVersion_;
        cache_.highlight = highlight;
        cache_.image = renderSubpicture(*sp, clut_, highlight);
        cache_.visible = visibleBounds(cache_.image);
    }
    return Overlay{cache_.image, sp->rect, cache_.visible.translated(sp->rect.topLeft())};
}

} // namespace dvd
