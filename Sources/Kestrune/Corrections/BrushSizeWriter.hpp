#pragma once

#include "Kestrune/Corrections/BrushSizeControl.hpp"
#include "Platform/DispatchQueue.hpp"
#include "Platform/Geometry.hpp"

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

namespace kestrune {

// Writes a brush scrub's target values into Lightroom's slider, off the main thread: only the
// newest request is kept, writes start at a bounded pace on a serial queue of the writer's own,
// the slider is read back now and then, and the value Lightroom took is kept for the scrub. One
// per scrub controller; the size writer waits at least 1/60 s from one write's start to the next,
// and both start consecutive writes at least 16 ms apart.
class BrushSizeWriter {
public:
    struct Request {
        std::int64_t generation = 0;  // the scrub generation that made it
        std::int32_t pid = 0;         // Lightroom's process
        Point anchor;                 // where the press began
        Rect frame;                   // Lightroom's main window
        BrushSizeControl control;
        double target = 0;  // normalised
        double stamp = 0;   // uptime from which the request's freshness is measured
    };
    struct Stats {
        std::int64_t writes = 0;
        std::int64_t failures = 0;
        double maxWriteMs = 0;
        double maxReadbackGap = 0;
        bool operator==(const Stats&) const = default;
    };
    // The last value Lightroom took, with its uptime.
    struct Completed {
        double value = 0;
        double time = 0;
        bool operator==(const Completed&) const = default;
    };

    static constexpr const char* kQueueLabel = "Kestrune.BrushSizeWriter";
    static constexpr double kSizeWriteInterval = 1.0 / 60.0;
    static constexpr double kStartSpacing = 0.016;
    static constexpr double kMaximumAge = 0.35;
    static constexpr double kReadbackInterval = 0.25;
    static constexpr double kReadbackBudget = 0.008;
    static constexpr float kWriteTimeout = 0.05f;

    explicit BrushSizeWriter(bool feather);
    ~BrushSizeWriter();
    BrushSizeWriter(const BrushSizeWriter&) = delete;
    BrushSizeWriter& operator=(const BrushSizeWriter&) = delete;

    // Main thread. A request of another generation is dropped; otherwise it replaces the pending one.
    void submit(Request request);
    // Accepts requests of `generation` only; forgets the pending request and the completed value.
    void reset(std::int64_t generation);
    // Size writer: writes the pending request now, on the queue, and waits for it. The feather
    // writer does nothing.
    void flushSizeOnRelease();
    // The completed value when it belongs to `generation`.
    std::optional<Completed> completed(std::int64_t generation) const;
    void cancelPending();
    // The statistics since they were last taken; zeroes them.
    Stats takeStats();

    double minimumWriteInterval() const;

private:
    struct Core;
    std::shared_ptr<Core> core_;
};

}  // namespace kestrune
