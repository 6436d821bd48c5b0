#pragma once

#include "CorrectionCore/ScrubStatus.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

// A press of the crop key that was accepted but waits, at most 0.45 s, for the plug-in's status
// and Lightroom's keyboard focus before the mode begins.
class CropPendingActivation {
public:
    enum class Focus { unknown, blocked, allowed };
    enum class Decision { wait, cancel, begin };
    static constexpr double kLifetime = 0.45;

    // None unless the record is eligible, names a photo and a catalog, and is at most 0.45 s old
    // (0.1 s ahead) at `now`.
    static std::optional<CropPendingActivation> make(const ScrubStatus& context, std::int32_t pid, double now, bool toggle);

    bool toggle() const { return toggle_; }
    bool released() const { return released_; }
    void release() { released_ = true; }
    Decision decision(const std::optional<ScrubStatus>& status, std::optional<std::int32_t> pid, Focus focus,
                      double now) const;

    static const char* toString(Decision decision);
    static const char* toString(Focus focus);

private:
    bool toggle_ = false;
    std::string generation_;
    std::string catalog_;
    std::string owner_;
    std::int32_t pid_ = 0;
    double pressedAt_ = 0;
    bool released_ = false;
};

}  // namespace kestrune
