#pragma once

#include "CorrectionCore/ScrubStatus.hpp"

#include <limits>
#include <optional>
#include <string>

namespace kestrune {

// Whether an exposure or white-balance companion wants Lightroom's Tool Overlay hidden now, and
// for which photo, plug-in run and catalog. Hiding begins only while a gesture of the companion
// changes the photo (phase "active"); it then lasts across pauses of the hold while the records
// keep the same owner, run and catalog, tolerating a missing or unsuitable record for 0.6 s after
// the last confirmation; an error, blocked input or another run, catalog or photo ends it at once.
class MaskPresentationIntent {
public:
    struct Context {
        std::string owner;
        std::string generation;
        std::string catalog;
        bool operator==(const Context&) const = default;
    };
    static constexpr double kGrace = 0.6;

    const std::optional<Context>& retained() const { return retained_; }
    double confirmedAt() const { return confirmedAt_; }

    // `now` is the caller's monotonic clock (system uptime).
    std::optional<Context> update(bool held, const std::optional<ScrubStatus>& status,
                                  const std::optional<std::string>& activeOwner,
                                  const std::optional<std::string>& activeGeneration, double now);

private:
    void forget() {
        retained_.reset();
        confirmedAt_ = -std::numeric_limits<double>::infinity();
    }
    std::optional<Context> grace(double now);

    std::optional<Context> retained_;
    double confirmedAt_ = -std::numeric_limits<double>::infinity();
};

}  // namespace kestrune
