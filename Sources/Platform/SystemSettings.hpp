#pragma once

#include "Platform/Graphics.hpp"

#include <functional>
#include <string>

namespace kestrune {

// What the user chose for the whole session: the region's locale and time zone, and the display
// settings that views follow. Read on the main thread; `onChange` runs there after any value changes.
class SystemSettings {
public:
    virtual ~SystemSettings() = default;
    // The user's locale as an ICU/Foundation identifier ("en_US", "sv_SE", "de_DE").
    virtual std::string localeIdentifier() const = 0;
    // The user's time zone as an IANA identifier ("UTC", "Europe/Berlin").
    virtual std::string timeZoneIdentifier() const = 0;
    // Accessibility's "Reduce motion": animations that only please the eye are left out.
    virtual bool reduceMotion() const = 0;
    // Whether the session shows the dark appearance.
    virtual bool darkAppearance() const = 0;
    // The accent colour the user chose (the platform's blue unless changed).
    virtual Color accentColor() const = 0;
    // The family of the system font that views draw their text in; empty for the toolkit's own.
    virtual std::string systemFontFamily() const = 0;
    // Called after any of the values above changed. One observer; null removes it. Views that
    // follow reduce motion, the accent colour or the font observe the workspace's
    // `kAccessibilityDisplayOptionsDidChange` notice instead, which any number may observe.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

// Posted on the workspace's notification centre after reduce motion, the accent colour or the
// system font changed.
inline constexpr const char* kAccessibilityDisplayOptionsDidChange =
    "NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification";

}  // namespace kestrune
