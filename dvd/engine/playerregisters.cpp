/*
 * Works out what the player announces to a disc and writes it to a libdvdnav handle. The settings,
 * the disc's mask of refused regions and the locale go into resolvePlayerRegisters, which checks
 * the values and falls back to the locale or the struct's defaults; applyPlayerRegisters then
 * passes the outcome to the handle. Two further functions carry the unresolved settings to another
 * process and back as a list of arguments. The functions share no state, and two build macros
 * decide which calls reach the player's own libdvdnav.
 */
#include "dvd/engine/playerregisters.h"

#include <QStringList>

extern "C" {
#include <dvdnav/dvdnav.h>
}

#ifdef CORDALUNE_DVDNAV_PLAYER_REGISTERS
// In the player's own libdvdnav (scripts/dvdnav/playerregisters.c).
extern "C" int cordalune_dvdnav_set_player_register(dvdnav_t *nav, int index, std::uint16_t value);
extern "C" int cordalune_dvdnav_player_register(dvdnav_t *nav, int index);
#endif
#ifdef CORDALUNE_DVDNAV_NAVIGATION_CHECKED
// Has a macro of its own, so a build can have the navigation check without the register calls, or
// the reverse.
extern "C" int cordalune_dvdnav_navigation_broken(dvdnav_t *nav);
#endif

namespace engine {

namespace {

// The first letter goes into the high byte, the second into the low one: "US" is 0x55 and 0x53, so
// 0x5553. The code must have at least two characters, which the caller checks first.
std::uint16_t twoLetters(const QString &code)
{
    return std::uint16_t((code.at(0).toLatin1() << 8) | code.at(1).toLatin1());
}

// A clear bit is a region the disc accepts, bit 0 being region 1. A mask of 0xFD has just bit 1
// clear and gives "region 2"; 0xF5 gives "regions 2, 4".
QString regionList(std::uint8_t refused)
{
    QStringList regions;
    for (int region = 1; region <= 8; ++region)
        if (!(refused & (1u << (region - 1))))
            regions << QString::number(region);
    return (regions.size() == 1 ? QStringLiteral("region ") : QStringLiteral("regions ")) + regions.join(QStringLiteral(", "));
}

std::uint16_t displayRegister(DisplayPreference display)
{
    // Bits 11-10: the screen's aspect (3 = 16:9); bits 9-8: how a 4:3 screen shows wide
    // pictures (1 pan-scan, 2 letterbox).
    switch (display) {
    case DisplayPreference::Letterbox: return 0x0200;
    case DisplayPreference::PanScan: return 0x0100;
    case DisplayPreference::Wide: break;
    }
    return 0x0C00;
}

} // namespace

QString localeLanguageCode(const QLocale &locale)
{
    // uiLanguages() is where LANGUAGE's list is seen; its first entry is the viewer's first choice.
    const QStringList languages = locale.uiLanguages();
    const QLocale first = languages.isEmpty() ? locale : QLocale(languages.first());
    if (first.language() == QLocale::C || first.language() == QLocale::AnyLanguage)
        return QStringLiteral("en");
    // Empty for a language that has no two-letter code; the length test below turns that into
    // "en".
    const QString code = QLocale::languageToCode(first.language(), QLocale::ISO639Part1);
    return code.size() == 2 ? code : QStringLiteral("en");
}

QString localeCountryCode(const QLocale &locale)
{
    if (locale.language() == QLocale::C || locale.territory() == QLocale::AnyTerritory)
        return {};
    // Some territories have a code that is not two letters, such as 419 for Latin America. They
    // count as no country, since the register holds two characters.
    const QString code = QLocale::territoryToCode(locale.territory());
    return code.size() == 2 ? code.toUpper() : QString();
}

std::optional<QString> normalisedLanguageCode(const QString &text)
{
    const QString code = text.trimmed().toLower();
    // An empty setting fails here too, which is how it comes to mean the locale's value in
    // resolvePlayerRegisters.
    if (code.size() != 2 || code.at(0) < u'a' || code.at(0) > u'z' || code.at(1) < u'a' || code.at(1) > u'z')
        return std::nullopt;
    return code;
}

RegisterChoice resolvePlayerRegisters(const PlayerSettings &settings, std::uint8_t refusedRegions,
                                      const QLocale &locale)
{
    RegisterChoice choice;
    PlayerRegisters &r = choice.registers;

    // A disc that names no region it is for (every bit set) is mis-authored: nothing to follow.
    const std::uint8_t refused = refusedRegions == 0xff ? 0 : refusedRegions;
    // Any setting outside 1 to 8 counts as no choice and takes the search branch.
    if (settings.region >= 1 && settings.region <= 8) {
        r.region = settings.region;
        // The registers are filled in even after a refusal, so the caller has to look at the
        // refusal text before playing.
        if (refused & (1u << (settings.region - 1)))
            choice.refusal = QStringLiteral("This disc is for %1; the player is set to region %2")
                                 .arg(regionList(refused))
                                 .arg(settings.region);
    } else {
        // With a mask of 0xFD, region 1 is refused and region 2 is not, so the loop stops at 2.
        // The mask cannot be 0xff here, so an accepted region is found by 8 at the latest.
        r.region = 1;
        while (r.region < 8 && (refused & (1u << (r.region - 1))))
            ++r.region;
    }

    const QString fromLocale = localeLanguageCode(locale);
    r.menuLanguage = normalisedLanguageCode(settings.menuLanguage).value_or(fromLocale);
    r.audioLanguage = normalisedLanguageCode(settings.audioLanguage).value_or(fromLocale);
    r.subtitleLanguage = normalisedLanguageCode(settings.subtitleLanguage).value_or(fromLocale);

    const std::optional<QString> country = normalisedLanguageCode(settings.country); // two letters too
    const QString countryCode = country ? country->toUpper() : localeCountryCode(locale);
    // When neither the settings nor the locale name a country, the register keeps its default.
    if (countryCode.size() == 2)
        r.country = twoLetters(countryCode);

    if (settings.parentalLevel >= 1 && settings.parentalLevel <= 8)
        r.parentalLevel = std::uint16_t(settings.parentalLevel);
    r.display = displayRegister(settings.display);
    return choice;
}

QList<QByteArray> playerArguments(const PlayerSettings &settings, const QLocale &locale)
{
    // The order is a contract with playerSettingsFromArguments, which reads by position and
    // discards a list whose length is not PlayerArgumentCount. The last entry is the locale's
    // first UI language, the same one localeLanguageCode looks at.
    return {QByteArray::number(settings.region),
            settings.menuLanguage.toUtf8(),
            settings.audioLanguage.toUtf8(),
            settings.subtitleLanguage.toUtf8(),
            QByteArray::number(settings.parentalLevel),
            settings.country.toUtf8(),
            QByteArray::number(int(settings.display)),
            locale.uiLanguages().value(0, locale.name()).toUtf8()};
}

PlayerSettings playerSettingsFromArguments(const QList<QByteArray> &arguments, QLocale &locale)
{
    PlayerSettings settings;
    // A list of the wrong length gives the default settings and leaves the caller's locale as it
    // was.
    if (arguments.size() != PlayerArgumentCount)
        return settings;
    settings.region = arguments[0].toInt();
    settings.menuLanguage = QString::fromUtf8(arguments[1]);
    settings.audioLanguage = QString::fromUtf8(arguments[2]);
    settings.subtitleLanguage = QString::fromUtf8(arguments[3]);
    settings.parentalLevel = arguments[4].toInt();
    settings.country = QString::fromUtf8(arguments[5]);
    const int display = arguments[6].toInt();
    // Other numbers keep Wide, so no value outside the enum gets in.
    if (display == int(DisplayPreference::Letterbox) || display == int(DisplayPreference::PanScan))
        settings.display = DisplayPreference(display);
    locale = QLocale(QString::fromUtf8(arguments[7]));
    return settings;
}

bool applyPlayerRegisters(dvdnav_s *nav, const PlayerRegisters &registers)
{
    dvdnav_set_region_mask(nav, registers.regionMask());
    // Named arrays, because the libdvdnav setters take a plain char pointer and data() must point
    // at storage that lives through the call.
    QByteArray menu = registers.menuLanguage.toLatin1();
    QByteArray audio = registers.audioLanguage.toLatin1();
    QByteArray subtitle = registers.subtitleLanguage.toLatin1();
    dvdnav_menu_language_select(nav, menu.data());
    dvdnav_audio_language_select(nav, audio.data());
    dvdnav_spu_language_select(nav, subtitle.data());
#ifdef CORDALUNE_DVDNAV_PLAYER_REGISTERS
    // The first call to return 0 ends the chain and leaves the later registers unset, so true
    // means that all four calls succeeded.
    return cordalune_dvdnav_set_player_register(nav, 12, registers.country)
           && cordalune_dvdnav_set_player_register(nav, 13, registers.parentalLevel)
           && cordalune_dvdnav_set_player_register(nav, 14, registers.display)
           && cordalune_dvdnav_set_player_register(nav, 15, registers.audioCapabilities);
#else
    return false;
#endif
}

void restoreDisplayRegister(dvdnav_s *nav, const PlayerRegisters &registers)
{
#ifdef CORDALUNE_DVDNAV_PLAYER_REGISTERS
    cordalune_dvdnav_set_player_register(nav, 14, registers.display);
#else
    (void)nav;
    (void)registers;
#endif
}

int playerRegister(dvdnav_s *nav, int index)
{
#ifdef CORDALUNE_DVDNAV_PLAYER_REGISTERS
    return cordalune_dvdnav_player_register(nav, index);
#else
    (void)nav;
    (void)index;
    return -1;
#endif
}

bool playerRegistersSupported()
{
#ifdef CORDALUNE_DVDNAV_PLAYER_REGISTERS
    // Settled at build time by the same macro that guards the writes in applyPlayerRegisters, so
    // it can be asked without a handle.
    return true;
#else
    return false;
#endif
}

bool navigationBroken(dvdnav_s *nav)
{
#ifdef CORDALUNE_DVDNAV_NAVIGATION_CHECKED
    return cordalune_dvdnav_navigation_broken(nav) != 0;
#else
    (void)nav;
    return false;
#endif
}

} // namespace engine
