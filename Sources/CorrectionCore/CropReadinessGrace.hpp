#pragma once

#include "CorrectionCore/ScrubStatus.hpp"

#include <optional>
#include <string>

namespace kestrune {

// The 0.35 s during which a running crop session pauses instead of ending while readiness is
// lost, as long as the module still reports that very session active and eligible.
class CropReadinessGrace {
public:
    static constexpr double kGrace = 0.35;

    const std::optional<double>& beganAt() const { return beganAt_; }
    void reset() { beganAt_.reset(); }
    // `now` on the caller's clock; only differences matter.
    bool mayPause(const std::optional<ScrubStatus>& status, const std::string& session, const std::string& owner,
                  const std::string& generation, bool focusBlocked, double now);

private:
    std::optional<double> beganAt_;
};

}  // namespace kestrune
