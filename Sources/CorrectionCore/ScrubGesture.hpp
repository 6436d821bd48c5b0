#pragma once

#include "CorrectionCore/ScrubStatus.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune {

// One hold gesture ("segment") as the engine tells it to the plug-in's correction module, and the
// "request" packets it produces:
//
//   v1 / generation / session / time ("%.6f") / begin|move|pause|end|stop / sequence /
//   total ("%.8f") / owner
//
// idle --begin(fresh "ready" record without session)--> arming --observe(the module runs this
// session)--> active. Motion may be paused; the pause counts as acknowledged once a "paused"
// record has taken in the first packet sent while paused, and only then does motion resume.
// Packets count 1, 2, 3 … and each carries the whole total since the gesture began.
class ScrubGesture {
public:
    enum class Phase { idle, arming, active };
    // How long a module may stay "ready" without taking in the session asked for.
    static constexpr double kArmingTimeout = 0.45;
    static constexpr double kMinimumUnitsPerEV = 50;
    static constexpr double kMaximumUnitsPerEV = 1000;

    ScrubGesture() = default;

    Phase phase() const { return phase_; }
    const std::string& session() const { return session_; }
    const std::string& generation() const { return generation_; }
    const std::string& owner() const { return owner_; }
    double totalEV() const { return totalEV_; }
    std::int64_t sequence() const { return sequence_; }
    bool motionPaused() const { return motionPaused_; }

    // Starts a gesture on a fresh "ready" record without session; true when it started.
    bool begin(const ScrubStatus& status, double now);
    // False when the gesture has lost its module and must end.
    bool observe(const std::optional<ScrubStatus>& status, double now);
    // Adds delta ÷ units per EV to the total while active and running, for usable numbers.
    void move(double horizontalDelta, double unitsPerEV);
    void pauseMotion();
    // Resumes once the module confirmed the pause; true when it resumed.
    bool resumeMotion();
    // Numbers and builds the next "request" text; none for an idle gesture or numbers that are
    // not finite.
    std::optional<std::string> packet(double now, bool ending, bool cancelled);
    // Back to the initial value.
    void finish() { *this = ScrubGesture(); }

    // The "request-tint" text of a white-balance packet: line 7 holds the tint total instead.
    static std::string tintPacket(const std::string& packet, double tintTotal);

private:
    Phase phase_ = Phase::idle;
    std::string session_;
    std::string generation_;
    std::string owner_;
    double totalEV_ = 0;
    std::int64_t sequence_ = 0;
    double beganAt_ = 0;
    bool motionPaused_ = false;
    bool pauseAcknowledged_ = false;
    std::optional<std::int64_t> firstPauseSequence_;
};

}  // namespace kestrune
