/*
 * Runs one gesture from a ready record to its last packet. begin copies the module's generation
 * and owner and makes a new session; observe then compares each status record with them and moves
 * the gesture from arming to active. move adds to the total, and packet writes it out under the
 * next sequence number. Pausing links both directions: packet notes the first pause number,
 * observe waits for its acknowledgement, and resumeMotion needs that.
 */
#include "CorrectionCore/ScrubGesture.hpp"

#include "CorrectionCore/ExchangeText.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/Uuid.hpp"

#include <cmath>

namespace kestrune {

bool ScrubGesture::begin(const ScrubStatus& status, double now) {
    // Only finish() returns to idle, and it clears the pause fields too, so they need no reset
    // here.
    if (phase_ != Phase::idle || status.phase != "ready" || status.session != "-" ||
        !ScrubStatus::isFresh(status.timestamp, now)) {
        return false;
    }
    session_ = Uuid::random().string();
    generation_ = status.generation;
    owner_ = status.owner;
    totalEV_ = 0;
    sequence_ = 0;
    beganAt_ = now;
    phase_ = Phase::arming;
    return true;
}

bool ScrubGesture::observe(const std::optional<ScrubStatus>& status, double now) {
    if (phase_ == Phase::idle) return true;
    if (!status) return false;
    if (status->generation != generation_ || status->owner != owner_) return false;
    if (!ScrubStatus::isFresh(status->timestamp, now)) return false;
    if ((status->phase == "active" || status->phase == "paused") && status->session == session_) {
        phase_ = Phase::active;
        // With a first pause packet numbered 7, a "paused" record acknowledging 6 is not enough; 7
        // or more is.
        if (motionPaused_ && status->phase == "paused" && firstPauseSequence_ &&
            status->acknowledgedSequence >= *firstPauseSequence_) {
            pauseAcknowledged_ = true;
        }
        return true;
    }
    // The module may not have taken in the session yet. For a gesture begun at 10.0, such a record
    // is accepted at 10.4 but ends the gesture at 10.5.
    if (phase_ == Phase::arming && status->phase == "ready" && status->session == "-") {
        return now - beganAt_ < kArmingTimeout;
    }
    return false;
}

void ScrubGesture::move(double horizontalDelta, double unitsPerEV) {
    if (phase_ != Phase::active || motionPaused_) return;
    if (!std::isfinite(horizontalDelta) || !std::isfinite(unitsPerEV)) return;
    if (unitsPerEV < kMinimumUnitsPerEV || unitsPerEV > kMaximumUnitsPerEV) return;
    // A delta of 30 at 100 units per EV adds 0.3.
    totalEV_ += horizontalDelta / unitsPerEV;
}

void ScrubGesture::pauseMotion() {
    if (phase_ == Phase::idle || motionPaused_) return;
    motionPaused_ = true;
    pauseAcknowledged_ = false;
    firstPauseSequence_.reset();
}

bool ScrubGesture::resumeMotion() {
    if (!motionPaused_ || !pauseAcknowledged_) return false;
    motionPaused_ = false;
    pauseAcknowledged_ = false;
    firstPauseSequence_.reset();
    return true;
}

std::optional<std::string> ScrubGesture::packet(double now, bool ending, bool cancelled) {
    if (!std::isfinite(now) || phase_ == Phase::idle || !std::isfinite(totalEV_)) return std::nullopt;
    ++sequence_;
    // A pause during arming still sends "begin", so only a packet of the active phase can be the
    // first pause.
    if (phase_ == Phase::active && motionPaused_ && !firstPauseSequence_ && !ending && !cancelled) {
        firstPauseSequence_ = sequence_;
    }
    const char* word = nullptr;
    if (cancelled) {
        word = "stop";
    } else if (ending) {
        // A gesture ended while paused sends "stop", not "end".
        word = motionPaused_ ? "stop" : "end";
    } else if (phase_ == Phase::arming) {
        word = "begin";
    } else {
        word = motionPaused_ ? "pause" : "move";
    }
    return ExchangeText::lines({"v1", generation_, session_, ExchangeText::fixed(now, 6), word, std::to_string(sequence_),
                                ExchangeText::fixed(totalEV_, 8), owner_});
}

std::string ScrubGesture::tintPacket(const std::string& packet, double tintTotal) {
    auto pieces = Unicode::splitAtLineFeeds(packet);
    std::string text;
    const std::string tint = ExchangeText::fixed(tintTotal, 8);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) text += '\n';
        // Index 6 is the total's line; the other lines, sequence number included, stay as they
        // were.
        text += i == 6 ? std::string_view(tint) : pieces[i];
    }
    return text;
}

}  // namespace kestrune
