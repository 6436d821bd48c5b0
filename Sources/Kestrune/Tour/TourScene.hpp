#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

class QPainter;

namespace kestrune {

// A tour picture's story: how long one pass lasts, whether it replays, an optional fixed moment,
// and how to draw its 288 × 124-point canvas at a time t (a pure function of t).
struct TourScene {
    static constexpr double kWidth = 288;
    static constexpr double kHeight = 124;

    double duration = 0;
    bool loops = true;
    std::optional<double> at;
    std::function<void(QPainter&, double)> paint;
};

// printf-style formatting of one number, as the pictures' value labels are written.
inline std::string formatNumber(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace kestrune
