#pragma once

#include "Platform/SystemSettings.hpp"

namespace kestrune {

// The simulated session's settings: en_US, UTC, motion and the light appearance unless a test or
// the application's start-up chooses otherwise.
class SimulatedSystemSettings final : public SystemSettings {
public:
    std::string localeIdentifier() const override { return locale_; }
    std::string timeZoneIdentifier() const override { return timeZone_; }
    bool reduceMotion() const override { return reduceMotion_; }
    bool darkAppearance() const override { return dark_; }
    void setChangeHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

    void setLocaleIdentifier(std::string identifier);
    void setTimeZoneIdentifier(std::string identifier);
    void setReduceMotion(bool on);
    void setDarkAppearance(bool on);

private:
    void changed();

    std::string locale_ = "en_US";
    std::string timeZone_ = "UTC";
    bool reduceMotion_ = false;
    bool dark_ = false;
    std::function<void()> handler_;
};

}  // namespace kestrune
