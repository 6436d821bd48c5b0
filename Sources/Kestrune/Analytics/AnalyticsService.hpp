#pragma once

#include "CorrectionCore/PublishedIfChanged.hpp"
#include "Kestrune/Analytics/AnalyticsConsent.hpp"
#include "Kestrune/Shell/StandInService.hpp"

#include <optional>

namespace kestrune {

// Usage analytics, as the shell starts and informs it and the privacy card shows it.
// Stand-in until analytics are built: records what it was told; queues nothing; `configured` is
// false (no configuration resource) unless a test says otherwise, and `applyPreference` only
// follows the stored consent.
class AnalyticsService final : public StandInService<AnalyticsService>, public ObservableObject {
public:
    void setSetupVisible(bool visible) { setupVisible = visible; }
    std::optional<bool> setupVisible;

    bool configured = false;
    PublishedIfChanged<bool> enabled{*this, false};
    void applyPreference() {
        ++preferenceApplications;
        enabled = configured && AnalyticsConsent::enabled(UserDefaults::standard());
    }
    int preferenceApplications = 0;
};

}  // namespace kestrune
