/*
 * Keeps a fixed array of slots in memory between readFrom, which fills it from the settings file,
 * and writeTo, which sends back what changed. Lookups, updates and removals go through slotOf, and
 * a change marks the slot it touches so that writeTo can skip the others. m_lastUsed is the shared
 * counter behind recency: remember raises it, and the counts it hands out decide eviction and the
 * order of discs.
 */
#include "settings/resumestore.h"

#include "settings/profileint.h"

#include <QStringList>
#include <algorithm>
#include <limits>

namespace {

const QString VolumeKey = QStringLiteral("Volume");

// A whole decimal number within [low, high], or nothing.
std::optional<std::int64_t> number(const QString &text, std::int64_t low, std::int64_t high)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

bool ResumeStore::isDiscId(const QString &text)
{
    // Uppercase digits fail here, so parse and remember lowercase an id first.
    return text.size() == 32
           && std::all_of(text.begin(), text.end(), [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

std::optional<ResumeStore::Slot> ResumeStore::parse(const QString &text)
{
    const QStringList fields = text.split(u',');
    // Empty fields count, so the text must hold exactly eight commas; an absent or emptied slot
    // gives one field and stops here.
    if (fields.size() != 9)
        return std::nullopt;
    Slot slot;
    slot.disc = fields[0].trimmed().toLower();
    if (!isDiscId(slot.disc))
        return std::nullopt;
    const auto used = number(fields[1], 0, std::numeric_limits<std::int64_t>::max());
    const auto title = number(fields[2], 1, 99);
    const auto chapter = number(fields[3], 1, 999);
    const auto timeMs = number(fields[4], 0, std::int64_t(100) * 3600 * 1000);
    const auto audio = number(fields[5], -1, 7);
    const auto subpicture = number(fields[6], -1, 31);
    const auto on = number(fields[7], 0, 1);
    const auto angle = number(fields[8], -1, 9);
    // The range given for the angle runs from -1 to 9 and so takes in 0, which is neither an angle
    // nor the -1 default; it is refused separately.
    if (!used || !title || !chapter || !timeMs || !audio || !subpicture || !on || !angle || *angle == 0)
        return std::nullopt;
    slot.used = std::uint64_t(*used);
    slot.place = ResumePlace{int(*title), int(*chapter), *timeMs, int(*audio), int(*subpicture), *on == 1, int(*angle)};
    return slot;
}

QString ResumeStore::format(const Slot &slot)
{
    // A freed slot is written as empty text, which parse reads back as no slot.
    if (slot.disc.isEmpty())
        return {};
    const ResumePlace &p = slot.place;
    // The id is hexadecimal digits and the rest are numbers, so no inserted text can hold a "%"
    // that a later arg would replace.
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
        .arg(slot.disc)
        .arg(slot.used)
        .arg(p.title)
        .arg(p.chapter)
        .arg(p.timeMs)
        .arg(p.audio)
        .arg(p.subpicture)
        .arg(p.subpictureOn ? 1 : 0)
        .arg(p.angle);
}

ResumeStore ResumeStore::readFrom(const IniFile &file)
{
    ResumeStore store;
    // The volume and every slot from one reading of the file.
    QStringList keys{VolumeKey};
    for (int n = 0; n < Capacity; ++n)
        keys.append(keyOf(n));
    const std::vector<std::optional<QString>> values = file.readStrings(Section, keys);
    // Index 0 is the volume, so slot n sits at n + 1 below. Text that is not an integer gives 100,
    // and "250" is clamped to 100.
    const int volume = parseProfileInteger(values[0].value_or(QString())).value_or(DefaultVolume);
    store.m_volume = std::clamp(volume, 0, 100);
    for (int n = 0; n < Capacity; ++n) {
        const std::optional<Slot> slot = parse(values[std::size_t(n) + 1].value_or(QString()));
        if (!slot)
            continue;
        if (Slot *twin = store.slotOf(slot->disc)) {
            // An id found twice: the older slot goes, and is emptied in the file at the next write.
            if (twin->used >= slot->used) {
                // Slot n stays empty in memory; the flag alone makes writeTo blank its key.
                store.m_slots[std::size_t(n)].changed = true;
                continue;
            }
            *twin = Slot{};
            // Set after the reset, which cleared the flag as well.
            twin->changed = true;
        }
        store.m_slots[std::size_t(n)] = *slot;
        // Starting from the highest stored count lets the next remember outrank the slots read
        // here.
        store.m_lastUsed = std::max(store.m_lastUsed, slot->used);
    }
    return store;
}

void ResumeStore::writeTo(IniFile &file)
{
    for (int n = 0; n < Capacity; ++n) {
        Slot &slot = m_slots[std::size_t(n)];
        if (!slot.changed)
            continue;
        file.writeString(Section, keyOf(n), format(slot));
        // Cleared after the write, so a slot whose write throws stays pending for the next
        // writeTo.
        slot.changed = false;
    }
    if (m_volumeChanged) {
        file.writeInteger(Section, VolumeKey, m_volume);
        m_volumeChanged = false;
    }
}

ResumeStore::Slot *ResumeStore::slotOf(const QString &discId)
{
    // Free slots have an empty id, so an empty search would otherwise find one.
    if (discId.isEmpty())
        return nullptr;
    const auto found = std::find_if(m_slots.begin(), m_slots.end(), [&](const Slot &s) { return s.disc == discId; });
    return found == m_slots.end() ? nullptr : &*found;
}

const ResumeStore::Slot *ResumeStore::slotOf(const QString &discId) const
{
    return const_cast<ResumeStore *>(this)->slotOf(discId);
}

std::optional<ResumePlace> ResumeStore::place(const QString &discId) const
{
    const Slot *slot = slotOf(discId.toLower());
    return slot ? std::optional(slot->place) : std::nullopt;
}

void ResumeStore::remember(const QString &discId, const ResumePlace &place)
{
    const QString id = discId.toLower();
    if (!isDiscId(id))
        return;
    // A known disc reuses its slot, which keeps each id in one slot at most.
    Slot *slot = slotOf(id);
    if (!slot) {
        // A free slot, else the one used longest ago.
        slot = &*std::min_element(m_slots.begin(), m_slots.end(), [](const Slot &a, const Slot &b) {
            if (a.disc.isEmpty() != b.disc.isEmpty())
                return a.disc.isEmpty();
            return a.used < b.used;
        });
    }
    slot->disc = id;
    slot->used = ++m_lastUsed;
    slot->place = place;
    slot->changed = true;
}

void ResumeStore::forget(const QString &discId)
{
    if (Slot *slot = slotOf(discId.toLower())) {
        *slot = Slot{};
        slot->changed = true;
    }
}

std::vector<QString> ResumeStore::discs() const
{
    std::vector<const Slot *> held;
    for (const Slot &slot : m_slots)
        if (!slot.disc.isEmpty())
            held.push_back(&slot);
    std::sort(held.begin(), held.end(), [](const Slot *a, const Slot *b) { return a->used > b->used; });
    std::vector<QString> ids;
    for (const Slot *slot : held)
        ids.push_back(slot->disc);
    return ids;
}

void ResumeStore::setVolume(int percent)
{
    const int volume = std::clamp(percent, 0, 100);
    // An unchanged volume leaves the flag alone, so it causes no write.
    if (volume == m_volume)
        return;
    m_volume = volume;
    m_volumeChanged = true;
}
