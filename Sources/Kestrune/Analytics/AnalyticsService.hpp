#pragma once

#include "Kestrune/Shell/StandInService.hpp"

#include <optional>

namespace kestrune {

// Usage analytics, as the shell starts and informs it.
// Stand-in until analytics are built: records what it was told; queues nothing.
class AnalyticsService final : public StandInService<AnalyticsService> {
public:
    void setSetupVisible(bool visible) { setupVisible = visible; }
    std::optional<bool> setupVisible;
};

}  // namespace kestrune
