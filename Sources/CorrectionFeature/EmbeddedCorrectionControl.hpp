#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/ScrubActivationKey.hpp"
#include "Platform/Platform.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kestrune {

// The application's handle on one hold correction (exposure, white balance or crop).
// Stand-in until the correction engine is built: it keeps what it was given and records every
// call; switching on succeeds as a companion's would — only with Accessibility trust and an event
// tap (it keeps a tap that sees no event while on) — and a refusal leaves the companion's message
// ("Allow Accessibility for Kestrune", or the "tap" text; the crop companion says nothing).
class EmbeddedCorrectionControl : public ObservableObject {
public:
    EmbeddedCorrectionControl(bool whiteBalance, bool crop) : whiteBalance_(whiteBalance), crop_(crop) {}

    bool enabled() const { return enabled_; }
    bool locked() const { return false; }
    std::string message() const { return message_; }

    void setEnabled(bool on, const std::string& language, double unitsPerEV) {
        record("setEnabled " + std::string(on ? "true " : "false ") + language + " " + number(unitsPerEV));
        if (!on) {
            if (tap_) tap_->invalidate();
            tap_.reset();
            enabled_ = false;
            message_.clear();
        } else if (!enabled_) {
            if (!Platform::current().accessibility.isProcessTrusted()) {
                message_ = crop_ ? "" : "Allow Accessibility for Kestrune";
            } else if (auto tap = Platform::current().eventTaps.createSessionTap(
                           0, [](std::uint32_t, SessionEvent&) { return TapVerdict::pass; })) {
                tap_ = tap;
                enabled_ = true;
                message_.clear();
            } else {
                message_ = crop_ ? "" : "macOS stopped control \u2014 enable the experiment again";
            }
        }
        objectWillChange().send();
    }
    void setActivationKey(const ScrubActivationKey& key) {
        activationKey = key;
        record("setActivationKey " + std::to_string(key.keyCode));
    }
    void setSensitivity(double value) {
        record("setSensitivity " + number(value));
        if (std::isfinite(value) && value >= 80 && value <= 500) sensitivity = value;
    }
    void setCrossMode(bool on) {
        crossMode = on;
        record(std::string("setCrossMode ") + (on ? "true" : "false"));
    }
    void setCropToggleKey(bool on) {
        cropToggleKey = on;
        record(std::string("setCropToggleKey ") + (on ? "true" : "false"));
    }
    void shutdown() {
        record("shutdown");
        if (tap_) tap_->invalidate();
        tap_.reset();
        enabled_ = false;
    }

    bool isWhiteBalance() const { return whiteBalance_; }
    bool isCrop() const { return crop_; }
    ScrubActivationKey activationKey = ScrubActivationKey::standard();
    double sensitivity = 0;
    bool crossMode = false;
    bool cropToggleKey = false;
    std::vector<std::string> calls;

private:
    static std::string number(double value) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g", value);
        return buffer;
    }
    void record(std::string call) { calls.push_back(std::move(call)); }

    bool whiteBalance_;
    bool crop_;
    bool enabled_ = false;
    std::string message_;
    EventTapPortPtr tap_;
};

}  // namespace kestrune
