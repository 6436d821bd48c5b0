#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The heads-up banner of a hold. Stand-in until the banners are built: the brush form only, kept
// as what it would show (the caption and the counter text, "—" without a value, else the value
// with one decimal); nothing is drawn.
class ExposureHoldBanner {
public:
    struct Shown {
        std::string caption;
        std::string counter;
        bool operator==(const Shown&) const = default;
    };

    void prepare() { prepared_ = true; }
    void prepareBrushSize() { prepare(); }
    // Shown while `held`, hidden the moment it is not.
    void updateBrushSize(bool held, std::optional<double> value, const std::string& caption) {
        if (!held) {
            if (visible_) history.push_back(std::nullopt);
            visible_ = false;
            return;
        }
        Shown shown{caption, counterText(value)};
        if (!visible_ || shown != current_) history.push_back(shown);
        visible_ = true;
        current_ = shown;
    }

    bool isPrepared() const { return prepared_; }
    bool isVisible() const { return visible_; }
    const Shown& current() const { return current_; }
    // Every change: what was shown, or nothing when it hid.
    std::vector<std::optional<Shown>> history;

    static std::string counterText(std::optional<double> value) {
        if (!value) return "\u2014";
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.1f", *value);
        return buffer;
    }

private:
    bool prepared_ = false;
    bool visible_ = false;
    Shown current_;
};

}  // namespace kestrune
