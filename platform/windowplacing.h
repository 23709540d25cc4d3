#pragma once
// Whether the windowing system lets a program put its windows where it wants. Wayland does not:
// a client never learns where its window is, so what Qt reports as its position is no place the
// window ever had. UI thread.

#include <QString>
#include <optional>

namespace platform {

// The rule, by the Qt platform plugin's name ("xcb", "wayland", "wayland-egl", ...).
bool placesWindows(const QString &platformName);

// The rule for the platform running now, or for the name pretended below.
bool platformPlacesWindows();

// Tests stand in another platform's name (std::nullopt: the real one again).
void pretendPlatformName(std::optional<QString> name);

} // namespace platform
