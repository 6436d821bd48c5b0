#pragma once

#include "Platform/NotificationCenter.hpp"
#include "Platform/SystemSettings.hpp"

namespace kestrune {

// The simulated session's settings: en_US, UTC, motion, the light appearance, the platform's
// blue accent and the toolkit's font unless a test or the application's start-up chooses
// otherwise. Display changes are also posted on the workspace's notification centre.
class SimulatedSystemSettings final : public SystemSettings {
public:
    // The platform's default accent colour (system blue).
    static constexpr Color kDefaultAccent{0.0, 0.478, 1.0, 1.0};

    explicit SimulatedSystemSettings(NotificationCenter* workspaceNotifications = nullptr)
        : workspaceNotifications_(workspaceNotifications) {}

    std::string localeIdentifier() const override { return locale_; }
    std::string timeZoneIdentifier() const override { return timeZone_; }
    bool reduceMotion() const override { return reduceMotion_; }
    bool darkAppearance() const override { return dark_; }
    Color accentColor() const override { return accent_; }
    std::string systemFontFamily() const override { return fontFamily_; }
    void setChangeHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

    void setLocaleIdentifier(std::string identifier);
    void setTimeZoneIdentifier(std::string identifier);
    void setReduceMotion(bool on);
    void setDarkAppearance(bool on);
    void setAccentColor(Color colour);
    void setSystemFontFamily(std::string family);

private:
    void changed();
    void displayChanged();

    std::string locale_ = "en_US";
    std::string timeZone_ = "UTC";
    bool reduceMotion_ = false;
    bool dark_ = false;
    Color accent_ = kDefaultAccent;
    std::string fontFamily_;
    NotificationCenter* workspaceNotifications_;
    std::function<void()> handler_;
};

}  // namespace kestrune
