#pragma once

#include "CorrectionCore/ScrubStatus.hpp"
#include "Platform/Uuid.hpp"

#include <optional>
#include <string>

namespace kestrune {

// The application's claim on Lightroom's crop tool for one activation of the crop mode, and the
// texts of the "intent" and "close" files built from it:
//
//   intent: crop2 / generation / activation / time / owner / active|free|off
//   close:  crop-close1 / generation / activation / time / catalog / owner
//
// Times are the shortest plain decimal text of the number; the activation is upper-case.
class CropToolLease {
public:
    // None when the record names no catalog or no photo.
    static std::optional<CropToolLease> make(const ScrubStatus& status, const Uuid& activation);

    const std::string& generation() const { return generation_; }
    const Uuid& activation() const { return activation_; }
    const std::string& owner() const { return owner_; }
    const std::string& catalog() const { return catalog_; }

    // Follows the photo within the same run and catalog.
    void observe(const ScrubStatus& status);
    std::string intent(const std::string& mode, double now) const;
    std::string close(double now) const;

    bool operator==(const CropToolLease&) const = default;

private:
    std::string generation_;
    Uuid activation_;
    std::string owner_;
    std::string catalog_;
};

// The crop request file ("crop1"): the session's generation and UUID, the time, the phase word
// ("begin", "move", "pause", "end"), the sequence, the four totals "%.6f" (angle, scale, x, y)
// and the owner.
struct CropRequest {
    std::string generation;
    std::string session;
    std::string phase;
    std::int64_t sequence = 0;
    double totals[4] = {0, 0, 0, 0};
    std::string owner;

    std::string text(double now) const;
};

}  // namespace kestrune
