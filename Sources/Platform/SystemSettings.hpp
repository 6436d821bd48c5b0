#pragma once

#include <functional>
#include <string>

namespace kestrune {

// The running operating system's version, as the process information reports it (14.5 is {14, 5, 0}).
struct OperatingSystemVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    bool operator==(const OperatingSystemVersion&) const = default;
};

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
    // The version of the operating system the session runs.
    virtual OperatingSystemVersion operatingSystemVersion() const = 0;
    // Called after any of the values above changed. One observer; null removes it.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

}  // namespace kestrune
