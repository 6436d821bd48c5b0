#pragma once

#include "Kestrune/Connection/ConnectionSnapshot.hpp"
#include "Kestrune/Shell/StandInService.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace kestrune {

// Product milestones the shell and the connection pages report.
enum class AnalyticsName { lightroomRequested };
enum class AnalyticsAction { none };
enum class AnalyticsOutcome { none };

// The wire name of a milestone.
constexpr std::string_view wireName(AnalyticsName name) {
    switch (name) {
    case AnalyticsName::lightroomRequested: return "kestrune_lightroom_open_requested";
    }
    return "";
}

// Usage analytics, as the shell starts and informs it.
// Stand-in until analytics are built: records what it was told; queues nothing.
class AnalyticsService final : public StandInService<AnalyticsService> {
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

    std::optional<bool> setupVisible;
    std::vector<ConnectionSnapshot> observed;
    std::vector<ActionRecord> actions;
};

}  // namespace kestrune
