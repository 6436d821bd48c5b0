/*
 * Writes slider targets to Lightroom on a serial queue, always favouring the newest request.
 * submit() replaces the one pending request and starts a chain of drains if none runs; each drain
 * takes the request, apply() tests and writes it, and the chain goes on until nothing is pending.
 * A generation number ties requests and results to one scrub, so reset() makes older ones count
 * for nothing. The lock covers only the shared fields, so callers do not wait for it during a slow
 * Accessibility message.
 */
#include "Kestrune/Corrections/BrushSizeWriter.hpp"

#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "Kestrune/Observation/KeyboardHostContext.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Uptime.hpp"

#include <algorithm>
#include <cmath>

namespace kestrune {

// The writer's state, shared with the tasks on its queue (which hold it weakly, so that a task
// outliving its writer does nothing).
struct BrushSizeWriter::Core : std::enable_shared_from_this<Core> {
    // A wait shorter than this is no wait: the clock cannot measure it.
    static constexpr double kClockGrain = 1e-9;

    std::shared_ptr<DispatchQueue> queue;
    double minimumWriteInterval = 0;

    // Guarded by `lock`; never held during an Accessibility message.
    mutable std::mutex lock;
    std::int64_t generation = 0;
    // One slot, not a queue: a newer target overwrites an unwritten one, so the slider does not
    // trail behind the mouse.
    std::optional<Request> pending;
    // True from the submit that starts a chain until a drain finds nothing pending, which keeps a
    // second chain from starting.
    bool running = false;
    Stats stats;
    std::optional<Completed> completed;

    // Used on `queue` only.
    double lastWriteStart = -std::numeric_limits<double>::infinity();
    // Minus infinity lets the first write be read back; the same start value above lets it go
    // without a wait.
    double lastReadback = -std::numeric_limits<double>::infinity();

    void schedule(double delay) {
        std::weak_ptr<Core> weak = weak_from_this();
        queue->asyncAfter(delay, [weak] {
            if (auto core = weak.lock()) core->drain();
        });
    }

    // One step of the chain. If the interval has not passed, the request stays pending, so a newer
    // target can still replace it during the wait. With an interval of 0.10 s and a write begun at
    // 5.00, a drain at 5.04 comes back after 0.06 s.
    void drain() {
        const double now = uptime();
        std::optional<Request> request;
        const double wait = lastWriteStart + minimumWriteInterval - now;
        {
            std::lock_guard guard(lock);
            if (!pending) {
                running = false;
                return;
            }
            if (!(wait > kClockGrain)) {
                request = std::move(pending);
                pending.reset();
            }
        }
        if (!request) {
            schedule(wait);
            return;
        }
        lastWriteStart = now;
        apply(*request);
        {
            std::lock_guard guard(lock);
            // A submit during the write saw running set and scheduled nothing, so this drain must
            // look again. Testing and clearing under one lock leaves no gap in which a request
            // could be stranded.
            if (!pending) {
                running = false;
                return;
            }
        }
        // Spacing counts from the start of this drain, so a write longer than the spacing is
        // followed at once.
        schedule(std::max(0.0, now + kStartSpacing - uptime()));
    }

    bool current(std::int64_t requestGeneration) const {
        std::lock_guard guard(lock);
        return requestGeneration == generation;
    }

    // Each early return drops the request for good; it is not retried, and a later target takes
    // its place.
    void apply(const Request& request) {
        if (!current(request.generation)) return;
        if (!(uptime() - request.stamp < kMaximumAge)) return;
        auto front = ForegroundCursorHold::shared().effectiveFrontmost();
        if (!front || front->processIdentifier() != request.pid) return;
        if ((Platform::current().eventTaps.flagsState(EventStateSource::hidSystem) & SessionEventFlags::modifierKeys) != 0) {
            return;
        }
        if (!request.frame.contains(request.anchor)) return;
        const BrushSizeControl& control = request.control;
        if (control.retouch) {
            auto context = KeyboardHostContext::read(1);
            if (!context || context->tool != "dust") return;
            if (*control.retouch == RetouchBrushParameter::feather && !control.retouchFeatherIsVisible()) return;
            // The tool and visibility reads take time in which reset() may have run, so the
            // generation is tested again just before the write.
            if (!current(request.generation)) return;
        }
        // NaN is handled apart because clamp would pass it through. The target is a fraction of
        // the slider's upper end: with an upper end of 250, 0.4 is written as 100, and 1.2 is
        // first cut to 1.0.
        const double value =
            std::isnan(request.target) ? control.minimum : std::clamp(request.target, control.minimum, 1.0);

        // Limits how long an unresponsive Lightroom can hold up this queue.
        control.slider->setMessagingTimeout(kWriteTimeout);
        const double started = uptime();
        const AXError error = control.slider->setAttributeValue(AXAttribute::value, AXValue(value * control.upper));
        const double ended = uptime();

        std::optional<double> readBack;
        // Reading back costs another message, so it is done only once per interval; in between,
        // the written value stands in.
        if (ended - lastReadback >= kReadbackInterval) {
            lastReadback = ended;
            if (auto raw = BrushSizeAX{ended + kReadbackBudget}.number(control.slider, AXAttribute::value)) {
                readBack = *raw / control.upper;
            }
        }

        std::lock_guard guard(lock);
        ++stats.writes;
        if (error != kAXErrorSuccess) ++stats.failures;
        stats.maxWriteMs = std::max(stats.maxWriteMs, (ended - started) * 1000);
        if (readBack) stats.maxReadbackGap = std::max(stats.maxReadbackGap, std::fabs(*readBack - value));
        if (error != kAXErrorSuccess) return;
        // A reset during the write must not receive the old scrub's value. The slider's own
        // reading is preferred because Lightroom may have rounded what was written.
        if (request.generation == generation) completed = Completed{readBack.value_or(value), uptime()};
    }
};

BrushSizeWriter::BrushSizeWriter(bool feather) : core_(std::make_shared<Core>()) {
    core_->queue = Platform::current().queues.makeSerial(kQueueLabel);
    // Zero means no minimum gap for feather, and it also turns flushSizeOnRelease() into a no-op.
    core_->minimumWriteInterval = feather ? 0 : kSizeWriteInterval;
}

BrushSizeWriter::~BrushSizeWriter() = default;

double BrushSizeWriter::minimumWriteInterval() const { return core_->minimumWriteInterval; }

void BrushSizeWriter::submit(Request request) {
    bool start = false;
    {
        std::lock_guard guard(core_->lock);
        if (request.generation != core_->generation) return;
        core_->pending = std::move(request);
        if (!core_->running) {
            core_->running = true;
            start = true;
        }
    }
    if (!start) return;
    std::weak_ptr<Core> weak = core_;
    core_->queue->async([weak] {
        if (auto core = weak.lock()) core->drain();
    });
}

// A write already under way is not stopped, but its result is dropped because its generation no
// longer matches.
void BrushSizeWriter::reset(std::int64_t generation) {
    std::lock_guard guard(core_->lock);
    core_->generation = generation;
    core_->pending.reset();
    core_->completed.reset();
}

// Writes the last waiting size now instead of after the interval. The caller blocks until the
// queue has done it, so this must not be called from that queue.
void BrushSizeWriter::flushSizeOnRelease() {
    if (core_->minimumWriteInterval == 0) return;
    {
        std::lock_guard guard(core_->lock);
        if (!core_->pending) return;
    }
    auto core = core_;
    core_->queue->sync([core] {
        std::optional<Request> request;
        {
            std::lock_guard guard(core->lock);
            // Taken again under the lock, since a drain ahead in the queue may already have used
            // the request seen above.
            request = std::move(core->pending);
            core->pending.reset();
        }
        if (!request) return;
        core->lastWriteStart = uptime();
        core->apply(*request);
    });
}

std::optional<BrushSizeWriter::Completed> BrushSizeWriter::completed(std::int64_t generation) const {
    std::lock_guard guard(core_->lock);
    if (generation != core_->generation) return std::nullopt;
    return core_->completed;
}

// Unlike reset(), this keeps the generation and the last completed value; a request already taken
// by a drain still goes ahead.
void BrushSizeWriter::cancelPending() {
    std::lock_guard guard(core_->lock);
    core_->pending.reset();
}

BrushSizeWriter::Stats BrushSizeWriter::takeStats() {
    std::lock_guard guard(core_->lock);
    Stats taken = core_->stats;
    core_->stats = Stats{};
    return taken;
}

}  // namespace kestrune
