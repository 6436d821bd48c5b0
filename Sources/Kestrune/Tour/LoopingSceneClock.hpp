#pragma once

#include <optional>

namespace kestrune {

// The clock of a looping tour picture: from its start on the uptime clock, the duration of one
// pass, whether it replays, an optional fixed time and the session's reduce motion, it says which
// moment to draw and how opaque. A pure model; the scene view asks it at every tick.
class LoopingSceneClock {
public:
    // Which of the three forms the picture takes.
    enum class Form {
        fixed,    // frozen at the fixed time
        still,    // the last frame (reduce motion, a finished story or no length), no clock
        running,  // redrawn by the clock
    };
    struct Frame {
        double t = 0;
        double opacity = 1;
        Form form = Form::running;
        bool operator==(const Frame&) const = default;
    };

    static constexpr double kFade = 0.4;      // fade in and out of each looping pass
    static constexpr double kInterval = 0.05;  // at most 20 redraws a second

    LoopingSceneClock(double duration, bool loops, std::optional<double> at, double start)
        : duration_(duration), loops_(loops), at_(at), start_(start) {}

    // The frame at uptime `now`. A story that does not loop becomes finished once it reached its
    // end, and stays on its last frame from then on.
    Frame frame(double now, bool reduceMotion);

    // Whether a clock must run to show the picture (false in the static forms).
    bool needsClock(bool reduceMotion) const;
    bool finished() const { return finished_; }
    double duration() const { return duration_; }
    double start() const { return start_; }

private:
    double duration_;
    bool loops_;
    std::optional<double> at_;
    double start_;
    bool finished_ = false;
};

}  // namespace kestrune
