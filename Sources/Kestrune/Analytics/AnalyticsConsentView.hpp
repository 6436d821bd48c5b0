#pragma once

#include "Kestrune/Interface/ConsentCard.hpp"

#include <functional>

namespace kestrune {

// The question about usage analytics, as the first-run consent window shows it. It decides
// nothing itself: "Continue without analytics" (also Escape) calls `decide(false)`, "Allow
// analytics" `decide(true)`, and "About usage analytics…" calls `details`.
class AnalyticsConsentView : public ConsentCard {
public:
    static constexpr const char* kTitle = "Help improve Kestrune?";
    static constexpr const char* kQuestion =
        "Allow setup and usage analytics? This is optional and does not affect the features available to you.";
    static constexpr const char* kContents =
        "Kestrune will send setup steps, versions and sync outcomes to PostHog EU. A random identifier lasting 30 "
        "days links events from one installation.";
    static constexpr const char* kNotSent =
        "Photos, catalogs, licenses, screen recordings and keystrokes are not sent. Analytics is neither collected "
        "nor sent before you agree.";
    static constexpr const char* kSettingsHint =
        "Change your choice in Settings \u2192 General. Turning analytics off deletes unsent events; events already "
        "sent may be retained for up to a year.";
    static constexpr const char* kDetailsButton = "About usage analytics\u2026";
    static constexpr const char* kDeclineButton = "Continue without analytics";
    static constexpr const char* kAcceptButton = "Allow analytics";
    static constexpr int kWidth = 620;

    AnalyticsConsentView(std::function<void(bool)> decide, std::function<void()> details, QWidget* parent = nullptr);

};

}  // namespace kestrune
