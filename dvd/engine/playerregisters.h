#pragma once
// What the player tells the disc about itself: the system registers a disc's own programs read to
// choose its region check's branch, its menu language, its default streams, its parental branches
// and its picture and sound versions. A stand-alone player has these set once by its owner; discs
// are authored against exactly what such a player announces (one region bit, two-letter
// languages), so a value no real player would have (every region at once) sends a disc down its
// lock-out branch.
//
// PlayerSettings is the viewer's choice (the settings file's [Playback] section: empty or zero
// means "from the disc" or "from the locale"); resolvePlayerRegisters turns it, the disc's own
// region mask and the locale into the registers; applyPlayerRegisters sets them on a libdvdnav
// handle before its virtual machine starts. Pure but for the last.

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

struct dvdnav_s;

namespace engine {

enum class DisplayPreference { Wide, Letterbox, PanScan }; // 16:9 screen; 4:3 screen, either way

struct PlayerSettings {
    int region = 0;           // 1..8 fixed; 0 = the first region the disc is for
    QString menuLanguage;     // ISO 639-1; empty = the locale's
    QString audioLanguage;    // ISO 639-1; empty = the locale's
    QString subtitleLanguage; // ISO 639-1; empty = the locale's
    int parentalLevel = 0;    // 1..8; 0 = no restriction
    QString country;          // ISO 3166 alpha-2; empty = the locale's
    DisplayPreference display = DisplayPreference::Wide;
};

struct PlayerRegisters {
    int region = 1;                  // SPRM 20 holds exactly this one bit
    QString menuLanguage = "en";     // SPRM 0
    QString audioLanguage = "en";    // SPRM 16
    QString subtitleLanguage = "en"; // SPRM 18
    std::uint16_t country = 0x5553;  // SPRM 12, "US"
    std::uint16_t parentalLevel = 15; // SPRM 13: 15 is "no restriction"
    std::uint16_t display = 0x0C00;  // SPRM 14: a 16:9 screen
    std::uint16_t audioCapabilities = 0x5800; // SPRM 15: AC-3, MPEG, DTS (LPCM goes without saying)

    std::uint16_t regionMask() const { return std::uint16_t(1u << (region - 1)); }
};

struct RegisterChoice {
    PlayerRegisters registers;
    // Set when the viewer fixed a region the disc refuses ("This disc is for region 2; the
    // player is set to region 1"): the disc would only show its lock-out, so it is not played.
    QString refusal;
};

// The locale's language as a two-letter code ("en" for C/POSIX or a language without one), and
// its country (empty when it names none): what QLocale::system() reads from LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG.
QString localeLanguageCode(const QLocale &locale);
QString localeCountryCode(const QLocale &locale);

// A two-letter code as the settings file may hold it ("DE", " fr ") in the register's form, or
// nothing when it is not two letters.
std::optional<QString> normalisedLanguageCode(const QString &text);

RegisterChoice resolvePlayerRegisters(const PlayerSettings &settings, std::uint8_t refusedRegions,
                                      const QLocale &locale);

// The settings and the locale as the reader program's arguments (each its own argument, no shell),
// and back: what the player would have told the disc in-process, the reader process tells it.
QList<QByteArray> playerArguments(const PlayerSettings &settings, const QLocale &locale);
PlayerSettings playerSettingsFromArguments(const QList<QByteArray> &arguments, QLocale &locale);
constexpr int PlayerArgumentCount = 8;

// Sets every register on a handle whose virtual machine has not started (before the first
// block is read). The four libdvdnav 6.1.1 has no setter for (12 to 15) need the player's own
// build of libdvdnav; with the system's they keep libdvdnav's defaults, and this returns false.
bool applyPlayerRegisters(dvdnav_s *nav, const PlayerRegisters &registers);
// libdvdnav writes the picture's own aspect into SPRM 14 whenever it is asked for it; this puts
// the screen's back.
void restoreDisplayRegister(dvdnav_s *nav, const PlayerRegisters &registers);
// The register's value as the VM holds it, or -1 (for tests; needs the player's own libdvdnav).
int playerRegister(dvdnav_s *nav, int index);
bool playerRegistersSupported();
// Whether the player's libdvdnav stopped the disc's navigation for breaking a rule (a link to a
// cell or program chain that is not there, links round without playing) since it last started;
// false with a libdvdnav that has no such checks.
bool navigationBroken(dvdnav_s *nav);

} // namespace engine
