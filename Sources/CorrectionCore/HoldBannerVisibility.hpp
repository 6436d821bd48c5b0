#pragma once

#include <algorithm>
#include <limits>

namespace kestrune {

// The hold-off of the hold banners: a banner stays up `holdOff` seconds after its mode last asked
// for it, unless the mode says it was released. Times are system uptime.
class HoldBannerVisibility {
public:
    explicit HoldBannerVisibility(double holdOff) : holdOff_(holdOff) {}

    double holdOff() const { return holdOff_; }
    double lastWanted() const { return lastWanted_; }

    bool shouldShow(bool wanted, bool released, double now) {
        if (released) {
            lastWanted_ = -std::numeric_limits<double>::infinity();
            return false;
        }
        if (wanted) {
            lastWanted_ = now;
            return true;
        }
        return holdOff_ > now - lastWanted_;
    }
    void reset() { lastWanted_ = -std::numeric_limits<double>::infinity(); }
    double remaining(double now) const { return std::max(0.0, holdOff_ - (now - lastWanted_)); }

private:
    double holdOff_;
    double lastWanted_ = -std::numeric_limits<double>::infinity();
};

}  // namespace kestrune
