/*
 * Decides what the on-screen display says and for how long. OsdWatched::of cuts a navigation
 * snapshot down to the watched values, and osdChanges compares two of them to name what is worth
 * showing. Osd keeps two expiry times, a message and the key list flag; frame() combines these
 * with the facts of the moment into lines and a bar. The text helpers hold no state, and the clock
 * is the caller's, so the methods must be given times from the same one.
 */
#include "dvd/interactive/osd.h"

#include <algorithm>

namespace interactive {

OsdWatched OsdWatched::of(const engine::NavSnapshot &state)
{
    OsdWatched watched;
    watched.domain = state.domain;
    // Outside a title the fields keep their defaults, so changes of stream or chapter number in a
    // menu do not make two values differ.
    if (state.domain == engine::NavDomain::Title) {
        watched.title = state.title;
        watched.chapter = state.chapter;
        watched.audio = state.audioStream;
        watched.subpicture = state.subpictureStream;
        watched.subpictureOn = state.subpictureOn;
        watched.angle = state.angle;
    }
    return watched;
}

std::vector<OsdChange> osdChanges(const std::optional<OsdWatched> &before, const OsdWatched &now)
{
    const bool inTitle = now.domain == engine::NavDomain::Title;
    if (!before)
        return inTitle ? std::vector{OsdChange::Place} : std::vector<OsdChange>{};
    if (!inTitle)
        return {};
    // A new title reports its place alone. Its audio, subtitles and angle may differ too, but they
    // came with the title and would only crowd the display.
    if (before->domain != engine::NavDomain::Title || before->title != now.title)
        return {OsdChange::Place};
    std::vector<OsdChange> changes;
    if (before->chapter != now.chapter)
        changes.push_back(OsdChange::Place);
    if (before->audio != now.audio)
        changes.push_back(OsdChange::Audio);
    if (before->subpicture != now.subpicture || before->subpictureOn != now.subpictureOn)
        changes.push_back(OsdChange::Subpicture);
    if (before->angle != now.angle)
        changes.push_back(OsdChange::Angle);
    return changes;
}

namespace {

QString clockText(engine::Ticks90k t)
{
    // Whole seconds, rounded down, with negative times shown as zero: 725 s gives 0:12:05. Hours
    // are not padded and may grow past one digit.
    const std::int64_t total = std::max<std::int64_t>(0, t.count() / 90000);
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600)
        .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(total % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString titleChapterText(int title, int chapter)
{
    return QStringLiteral("Title %1 \u00b7 Chapter %2").arg(title).arg(chapter);
}

QString positionText(engine::Ticks90k position, engine::Ticks90k length)
{
    if (length.count() <= 0)
        return clockText(position);
    // The position is capped so that it cannot read as later than the length beside it.
    return clockText(std::min(position, length)) + QStringLiteral(" / ") + clockText(length);
}

QString volumeText(int percent, bool muted)
{
    return muted ? QStringLiteral("Muted") : QStringLiteral("Volume %1 %").arg(percent);
}

QString audioText(const QString &name) { return QStringLiteral("Audio: ") + name; }

QString subpictureText(const QString &name, bool on)
{
    return on ? QStringLiteral("Subtitles: ") + name : QStringLiteral("Subtitles off");
}

QString angleText(int angle, int angles) { return QStringLiteral("Angle %1 of %2").arg(angle).arg(angles); }

QStringList keyListLines()
{
    // The tab is a separator the painter relies on: it splits there and draws the two parts in
    // columns of their own, so a line needs exactly one.
    return {
        QStringLiteral("Space\tpause / resume"),
        QStringLiteral("Left / Right\tback / forward 10 s"),
        QStringLiteral("Down / Up\tback / forward 60 s"),
        QStringLiteral("PageUp / PageDown\tprevious / next chapter"),
        QStringLiteral("Home\tstart of the title"),
        QStringLiteral("Arrows, Enter\ta disc menu's buttons"),
        QStringLiteral("Enter, when offered\tresume where the disc was left"),
        QStringLiteral("+ / -, 0 / 9, wheel\tvolume up / down"),
        QStringLiteral("M\tmute / sound on"),
        QStringLiteral("] / [\tfaster / slower (1/2x to 16x)"),
        QStringLiteral("Shift+[\tscan backward, faster with each press"),
        QStringLiteral("Backspace\tnormal speed"),
        QStringLiteral(".\tone picture on (paused)"),
        QStringLiteral("O or I\twhere playback is, with the position bar"),
        QStringLiteral("Click on the bar\tgo to that place"),
        QStringLiteral("S\tsave the picture (Pictures/Cordalune)"),
        QStringLiteral("F, double click\tfull screen"),
        QStringLiteral("Escape\tleave full screen"),
        QStringLiteral("Right click\tthe navigation menu"),
        QStringLiteral("? or F1\tthis list"),
    };
}

void Osd::showPlace(std::int64_t nowMs) { m_placeUntil = nowMs + ShowMs; }

void Osd::showMessage(const QString &text, std::int64_t nowMs)
{
    m_message = text;
    m_messageUntil = nowMs + ShowMs;
}

// The key list flag is left alone, so an open list stays up across a change of disc.
void Osd::clear()
{
    m_placeUntil = -1;
    m_messageUntil = -1;
    m_message.clear();
}

OsdFrame Osd::frame(const OsdFacts &facts, std::int64_t nowMs) const
{
    OsdFrame frame;
    frame.keyList = m_keyList;
    // The place only in a title and never over a menu's buttons.
    if (nowMs < m_placeUntil && facts.inTitle && !facts.showsButtons) {
        frame.lines << titleChapterText(facts.title, facts.chapter) << positionText(facts.position, facts.length);
        // The bar needs a known length to scale by. Clamping keeps the played part within it.
        if (facts.length.count() > 0)
            frame.bar = PositionBar{facts.length, facts.chapterStarts, std::clamp(facts.position, engine::Ticks90k(0), facts.length)};
    }
    if (nowMs < m_messageUntil && !m_message.isEmpty())
        frame.lines << m_message;
    // A speed change sends the same text as a message. While that message shows, the lasting speed
    // line is left out so it does not appear twice; once it expires, this line takes over.
    if (!facts.speed.isEmpty() && !(nowMs < m_messageUntil && m_message == facts.speed))
        frame.lines << facts.speed;
    if (facts.paused)
        frame.lines << QStringLiteral("Paused");
    return frame;
}

std::optional<std::int64_t> Osd::nextExpiry(std::int64_t nowMs) const
{
    std::optional<std::int64_t> next;
    // Uses the same strict comparison as frame(): at the expiry time itself an entry is already
    // gone. Times that are past, or -1 for unset, are skipped. With 3000 and 3500 pending at 2000
    // the answer is 3000, and asking again then gives 3500.
    for (const std::int64_t until : {m_placeUntil, m_messageUntil})
        if (until > nowMs && (!next || until < *next))
            next = until;
    return next;
}

} // namespace interactive
