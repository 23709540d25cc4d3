#pragma once
// ResumeStore: where each of the last discs played was left, and the listener's volume, kept
// between runs in a section of the settings file of its own ([Resume]).
//
// A disc is known by its id (the MD5 of its IFO files, 32 hexadecimal digits). The section holds
// Capacity slots, "Disc1" to "Disc50", each one disc's place and when it was last used (a count
// that only grows), so that a change rewrites the one slot it touches rather than the whole list:
// every key written is a whole locked rewrite of the file. When all slots are taken, the disc
// used longest ago gives up its slot. A slot that does not parse is empty; an id found twice
// keeps its more recent slot. Volume is one key beside them.
//
// Slot value: "<id>,<used>,<title>,<chapter>,<time ms>,<audio>,<subpicture>,<subpicture on>,<angle>"
//
// Read once when the window is created, written with the rest of the settings when it is
// destroyed; in between it lives in memory. UI thread only.

#include "settings/inifile.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct ResumePlace {
    int title = 1;
    int chapter = 1;
    std::int64_t timeMs = 0; // in the title's program chain
    int audio = -1;          // logical stream; -1: as the disc chooses
    int subpicture = -1;     // logical stream; -1: as the disc chooses
    bool subpictureOn = false;
    int angle = -1; // -1: as the disc chooses

    friend bool operator==(const ResumePlace &, const ResumePlace &) = default;
};

class ResumeStore {
public:
    static constexpr int Capacity = 50;
    static constexpr int DefaultVolume = 100;
    static inline const QString Section = QStringLiteral("Resume");

    // What the file holds; a missing or garbled section gives an empty store at the default volume.
    static ResumeStore readFrom(const IniFile &file);
    // Writes the slots and the volume changed since readFrom. Throws SettingsError when refused.
    void writeTo(IniFile &file);

    std::optional<ResumePlace> place(const QString &discId) const;
    // `discId` becomes the most recently used disc, left at `place`.
    void remember(const QString &discId, const ResumePlace &place);
    // Nothing to resume on `discId` any more.
    void forget(const QString &discId);
    // The discs held, most recently used first.
    std::vector<QString> discs() const;

    int volume() const { return m_volume; }
    void setVolume(int percent);

    // Whether `text` is a disc id as the store keeps it.
    static bool isDiscId(const QString &text);

private:
    struct Slot {
        QString disc; // empty: free
        std::uint64_t used = 0;
        ResumePlace place;
        bool changed = false;
    };

    static QString keyOf(int slot) { return QStringLiteral("Disc%1").arg(slot + 1); }
    static std::optional<Slot> parse(const QString &text);
    static QString format(const Slot &slot);
    Slot *slotOf(const QString &discId);
    const Slot *slotOf(const QString &discId) const;

    std::vector<Slot> m_slots = std::vector<Slot>(Capacity);
    std::uint64_t m_lastUsed = 0;
    int m_volume = DefaultVolume;
    bool m_volumeChanged = false;
};
