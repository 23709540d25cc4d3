#include "platform/windowplacing.h"

#include <QGuiApplication>

namespace platform {

namespace {
std::optional<QString> pretended;
}

bool placesWindows(const QString &platformName)
{
    // Qt 6.4 keeps its platform capabilities in private headers; the name says it as surely.
    return !platformName.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
}

bool platformPlacesWindows()
{
    return placesWindows(pretended.value_or(QGuiApplication::platformName()));
}

void pretendPlatformName(std::optional<QString> name)
{
    pretended = std::move(name);
}

} // namespace platform
