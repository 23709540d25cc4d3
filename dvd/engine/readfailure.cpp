#include "dvd/engine/readfailure.h"

#include <QRegularExpression>

namespace engine {

namespace {

// libdvdread's file kinds in libdvdnav's open message: 2 menu VOBs, 3 title VOBs.
constexpr int MenuVobs = 2;
constexpr int TitleVobs = 3;

QString files(const ReadPlace &place)
{
    // In a title set's domain before the disc's navigation has named the set (its first read
    // failed): no file of ours to name.
    if (place.kind != VobKind::VideoManager && place.titleSet < 1)
        return place.kind == VobKind::TitleSetMenu ? QStringLiteral("the menu VOB of a title set") : QStringLiteral("the video of a title set");
    const QString set = QString::number(place.titleSet).rightJustified(2, QLatin1Char('0'));
    switch (place.kind) {
    case VobKind::VideoManager: return QStringLiteral("VIDEO_TS.VOB, the disc's first menus,");
    case VobKind::TitleSetMenu: return QStringLiteral("VTS_%1_0.VOB, the menus of title set %2,").arg(set).arg(place.titleSet);
    case VobKind::TitleSetTitles:
        if (place.titleParts > 1)
            return QStringLiteral("VTS_%1_1.VOB to VTS_%1_%2.VOB, the video of title set %3,")
                .arg(set)
                .arg(place.titleParts)
                .arg(place.titleSet);
        return QStringLiteral("VTS_%1_1.VOB, the video of title set %2,").arg(set).arg(place.titleSet);
    }
    return {};
}

// The player's own libdvdnav's words when its machine's first start ends (scripts/dvdnav).
const QLatin1String FirstCommandsEnd("The disc's first commands end its playback");
const QLatin1String FirstCommandsBreakARule("The disc's navigation broke a rule before anything played");

} // namespace

bool navigationEndedAtStart(const QString &libdvdnavText)
{
    return libdvdnavText.startsWith(FirstCommandsEnd) || libdvdnavText.startsWith(FirstCommandsBreakARule);
}

QString describeReadFailure(const QString &libdvdnavText, ReadPlace place, const QString &where)
{
    // Nothing failed to read: no file to name.
    if (libdvdnavText.startsWith(FirstCommandsEnd))
        return QStringLiteral("The disc ended its own playback before anything played: its first commands stop it");
    if (libdvdnavText.startsWith(FirstCommandsBreakARule))
        return QStringLiteral("The disc's navigation is faulty: its commands break the DVD rules before anything plays, "
                              "so playback stopped");
    static const QRegularExpression opening(QStringLiteral("Error opening vtsN=(-?\\d+), domain=(\\d+)"));
    QString what;
    if (const QRegularExpressionMatch m = opening.match(libdvdnavText); m.hasMatch()) {
        const int set = m.captured(1).toInt();
        const int kind = m.captured(2).toInt();
        // libdvdnav has no number (-1) while no title set's information file has loaded: that
        // file is what is wrong, not a VOB, and which set it was going to is not said.
        if (set < 0)
            return QStringLiteral("Cannot read the disc: the information file of the title set being opened is damaged or "
                                  "missing, so its video cannot be opened");
        if (kind == MenuVobs || kind == TitleVobs) {
            if (set != place.titleSet)
                place.titleParts = 1;
            place.titleSet = set;
            place.kind = set == 0 ? VobKind::VideoManager : kind == TitleVobs ? VobKind::TitleSetTitles : VobKind::TitleSetMenu;
        }
        what = QStringLiteral("is missing or cannot be opened");
    } else if (libdvdnavText.contains(QLatin1String("Expected NAV packet"))) {
        what = QStringLiteral("is damaged (a navigation pack is missing where the disc's tables place one)");
    } else if (libdvdnavText.contains(QLatin1String("Error reading"))) {
        what = QStringLiteral("is cut short, empty or unreadable there");
    } else {
        QString text = libdvdnavText.trimmed();
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        what = text.isEmpty() ? QStringLiteral("cannot be read") : QStringLiteral("cannot be read (%1)").arg(text);
    }
    if (where.isEmpty())
        return QStringLiteral("Cannot read the disc: %1 %2").arg(files(place), what);
    return QStringLiteral("The disc cannot be read beyond this point (%1): %2 %3, or the disc is scratched or dirty")
        .arg(where, files(place), what);
}

} // namespace engine
