#pragma once

#include "CorrectionCore/PublishedIfChanged.hpp"
#include "Kestrune/Analytics/AnalyticsConsent.hpp"
#include "Kestrune/Connection/ConnectionSnapshot.hpp"
#include "Kestrune/Shell/StandInService.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Product milestones the shell, the connection pages and the widget's copy report.
enum class AnalyticsName { lightroomRequested, syncAttempted, syncResult };
enum class AnalyticsAction { none, recordedSync, allSync };
enum class AnalyticsOutcome { none, started, blocked };

// The wire name of a milestone.
constexpr std::string_view wireName(AnalyticsName name) {
    switch (name) {
    case AnalyticsName::lightroomRequested: return "kestrune_lightroom_open_requested";
    case AnalyticsName::syncAttempted: return "kestrune_sync_attempted";
    case AnalyticsName::syncResult: return "kestrune_sync_result";
    }
    return "";
}

// Usage analytics, as the shell starts and informs it and the privacy card shows it.
// Stand-in until analytics are built: records what it was told; queues nothing; `configured` is
// false (no configuration resource) unless a test says otherwise, and `applyPreference` only
// follows the stored consent.
class AnalyticsService final : public StandInService<AnalyticsService>, public ObservableObject {
public:
    struct ActionRecord {
        AnalyticsName name;
        AnalyticsAction action;
        AnalyticsOutcome outcome;
        bool operator==(const ActionRecord&) const = default;
    };

    void setSetupVisible(bool visible) { setupVisible = visible; }
    // Queues the setup milestones a snapshot shows.
    void observe(const ConnectionSnapshot& snapshot) { observed.push_back(snapshot); }
    void action(AnalyticsName name, AnalyticsAction action, AnalyticsOutcome outcome) {
        actions.push_back(ActionRecord{name, action, outcome});
    }
    // The copy request just written (its four lines) and whether it copies all settings.
    void syncStarted(const std::string& request, bool all) { syncsStarted.push_back(SyncStart{request, all}); }

    struct SyncStart {
        std::string request;
        bool all = false;
        bool operator==(const SyncStart&) const = default;
    };

    std::optional<bool> setupVisible;
    std::vector<ConnectionSnapshot> observed;
    std::vector<ActionRecord> actions;
    std::vector<SyncStart> syncsStarted;

    bool configured = false;
    PublishedIfChanged<bool> enabled{*this, false};
    void applyPreference() {
        ++preferenceApplications;
        enabled = configured && AnalyticsConsent::enabled(UserDefaults::standard());
    }
    int preferenceApplications = 0;
};

}  // namespace kestrune
