/*
 * Finds the Reset button of Lightroom's Develop panel by hit-testing points on the screen, then
 * reports its enabled state. `request` filters on the main thread and queues `Worker::submit`,
 * which checks the mode folder's status, runs `discover` while no button is known, reads the
 * button and checks the status again. `discover` passes each hit to `validatedReset`, which
 * accepts it only with a fitting neighbour. The worker keeps the button and the progress of the
 * search between samples, and only the queued jobs touch that state; the slot is shared with the
 * main thread.
 */
#include "CorrectionFeature/QuorNativeReadiness.hpp"

#include "CorrectionCore/ScrubStatus.hpp"
#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "CorrectionFeature/SafeAXHitTest.hpp"
#include "Platform/Platform.hpp"

#include <array>
#include <cmath>
#include <unistd.h>

namespace kestrune {
namespace {

// Distances in from a window's bottom and right edges. Three rows of six give at most 18 points a
// window, so 12 windows give at most 216.
constexpr std::array<double, 3> kBottomOffsets = {18, 32, 48};
constexpr std::array<double, 6> kRightOffsets = {40, 80, 120, 160, 200, 240};
constexpr int kCandidates = 12;
constexpr double kLeastWindowSide = 200;

// Keeps the error beside the value, since `submit` treats an element that is gone differently from
// a read that merely failed. The initial error makes a read skipped at the deadline look like one
// that could not complete.
struct AttributeRead {
    AXError error = kAXErrorCannotComplete;
    AXValue value;
};

// Every read of discovery and validation: nothing once the deadline is reached, else one read
// under a 0.015 s messaging time-out.
AttributeRead readAttribute(const AXElementRef& element, const char* name, double deadline) {
    AttributeRead read;
    if (!element || Platform::current().clock.uptime() >= deadline) return read;
    element->setMessagingTimeout(QuorNativeReadiness::kMessagingTimeout);
    read.error = element->copyAttributeValue(name, read.value);
    return read;
}

std::optional<Rect> frame(const AXElementRef& element, double deadline) {
    auto position = readAttribute(element, "AXPosition", deadline);
    auto size = readAttribute(element, "AXSize", deadline);
    if (position.error != kAXErrorSuccess || size.error != kAXErrorSuccess) return std::nullopt;
    auto origin = position.value.point();
    auto extent = size.value.size();
    // The negated comparisons also turn away a size that is not a number, which `<= 0` would let
    // through.
    if (!origin || !extent || !(extent->width > 0) || !(extent->height > 0)) return std::nullopt;
    return Rect(*origin, *extent);
}

std::optional<std::string> role(const AXElementRef& element, double deadline) {
    auto read = readAttribute(element, "AXRole", deadline);
    if (read.error != kAXErrorSuccess || !read.value.string()) return std::nullopt;
    return *read.value.string();
}

AXElementRef parentOf(const AXElementRef& element, double deadline) {
    auto read = readAttribute(element, "AXParent", deadline);
    return read.error == kAXErrorSuccess ? read.value.element() : nullptr;
}

// Whether "AXTitle", "AXValue" or "AXDescription" is the label of one of the keys.
bool titled(const AXElementRef& element, const correction::LightroomLabels& labels,
            std::initializer_list<std::pair<const char*, const char*>> keys, double deadline) {
    for (const char* name : {"AXTitle", "AXValue", "AXDescription"}) {
        auto read = readAttribute(element, name, deadline);
        // An attribute that is missing or not text doesn't settle the matter; the next one is
        // tried.
        if (read.error != kAXErrorSuccess || !read.value.string()) continue;
        for (const auto& [key, english] : keys) {
            if (labels.matches(*read.value.string(), key, english)) return true;
        }
    }
    return false;
}

}  // namespace

std::filesystem::path QuorNativeReadiness::modeFolder(bool whiteBalance, bool crop) {
    const auto exchange = Platform::current().home.pluginExchange();
    if (crop) return exchange / "KestruneCropScrub";
    return exchange / (whiteBalance ? "KestruneWhiteBalanceScrub" : "KestruneQuorvale");
}

std::shared_ptr<QuorNativeReadiness> QuorNativeReadiness::make(bool whiteBalance, bool crop) {
    return std::make_shared<QuorNativeReadiness>(whiteBalance, crop);
}

QuorNativeReadiness::QuorNativeReadiness(bool whiteBalance, bool crop)
    : queue_(Platform::current().queues.makeTargetedSerial("Quorvale.NativeReadiness", DispatchQueues::kPollSamplesTarget)),
      worker_(std::make_shared<Worker>(modeFolder(whiteBalance, crop))) {}

QuorNativeReadiness::~QuorNativeReadiness() = default;

// The checks run from the spacing on, and a request that fails one is dropped without an answer.
// `lastRequest_` is set before the slot is tried, so a request dropped because the slot is taken
// still starts a new spacing.
void QuorNativeReadiness::request(const std::string& owner, const std::string& generation) {
    auto& platform = Platform::current();
    const double time = platform.clock.uptime();
    if (time - lastRequest_ < kRequestSpacing) return;
    auto front = ForegroundCursorHold::shared().effectiveFrontmost();
    if (!correction::LightroomLabels::isLightroom(front)) return;
    if (owner.empty() || generation.empty()) return;
    lastRequest_ = time;
    // The labels travel with the request as the shared value they are, not as a copy of their table.
    auto labels = correction::LightroomLabels::currentShared();
    const int pid = front->processIdentifier();
    if (!worker_->slot.tryAcquire()) return;
    std::weak_ptr<QuorNativeReadiness> weak = weak_from_this();
    // The job owns the worker, so it can finish and release the slot even when the probe is gone.
    // The probe itself is held weakly and is needed only for the answer.
    std::shared_ptr<Worker> worker = worker_;
    queue_->async([weak, worker, pid, owner, generation, labels = std::move(labels)] {
        const Sample sample = worker->submit(pid, owner, generation, *labels);
        Platform::current().mainLoop.async([weak, sample] {
            auto probe = weak.lock();
            if (probe && probe->didSample) probe->didSample(sample);
        });
        worker->slot.release();
    });
}

// Reads the status anew at each call, so two calls in one sample can differ. A missing status,
// another owner or generation, or any phase but these three counts as no match.
bool QuorNativeReadiness::Worker::contextMatches(const std::string& owner, const std::string& generation) const {
    auto status = ScrubStatus::read(mail_, Platform::current().clock.now());
    return status && status->owner == owner && status->generation == generation &&
           (status->phase == "ready" || status->phase == "active" || status->phase == "paused");
}

// Clearing the pause lets the next sample search at once. `hadTarget_` is left alone, because it
// must outlive the button: it tells a button that was lost from one that was never found.
void QuorNativeReadiness::Worker::forgetButton() {
    reset_.reset();
    points_.clear();
    pointIndex_ = 0;
    nextDiscovery_ = 0;
}

QuorNativeReadiness::Sample QuorNativeReadiness::Worker::submit(int pid, const std::string& owner,
                                                                const std::string& generation,
                                                                const correction::LightroomLabels& labels) {
    auto& platform = Platform::current();
    // Elements and points of one process mean nothing in another, so a new pid starts over,
    // including whether a button was ever found.
    if (pid != pid_) {
        pid_ = pid;
        forgetButton();
        hadTarget_ = false;
    }
    const double now = platform.clock.uptime();
    State state = State::unknown;
    // Without a match the sample is `unknown`, and Lightroom is sent no message.
    if (contextMatches(owner, generation)) {
        const double deadline = now + kBudget;
        // Discovery and the read of the enabled state share one deadline. If the search uses up
        // the budget just as it finds the button, the state stays `unknown` and the next sample
        // reads it directly.
        if (!reset_ && now >= nextDiscovery_) discover(pid, labels, deadline);
        if (reset_) {
            auto enabled = readAttribute(reset_, "AXEnabled", deadline);
            if (enabled.error == kAXErrorSuccess) {
                auto value = enabled.value.boolean();
                state = value ? (*value ? State::enabled : State::disabled) : State::unknown;
            } else if (enabled.error == kAXErrorInvalidUIElement) {
                forgetButton();
            }
        }
        if (!reset_) state = hadTarget_ ? State::unknown : State::unsupported;
        // The reads take time, and the photo or run may have changed meanwhile. A state read
        // across such a change must not be reported for the old owner and generation.
        if (!contextMatches(owner, generation)) state = State::unknown;
        // Samples can come many times a second, so only a change of state is logged.
        if (!lastLogged_ || *lastLogged_ != state) {
            lastLogged_ = state;
            log_.info("native-readiness=%{public}s", {Sample::toString(state)});
        }
    }
    return Sample{state, owner, generation, now};
}

// One pass may spread over several calls: `points_` and `pointIndex_` stay in place when the
// deadline interrupts it, and the next call goes on from there. The windows are looked up only
// when there are no points, so a pass keeps the positions it began with.
void QuorNativeReadiness::Worker::discover(int pid, const correction::LightroomLabels& labels, double deadline) {
    auto& platform = Platform::current();
    auto application = platform.accessibilityElements.createApplication(pid);
    application->setMessagingTimeout(kMessagingTimeout);
    if (points_.empty()) {
        std::vector<AXElementRef> candidates;
        for (const char* name : {"AXWindows", "AXChildren"}) {
            auto read = readAttribute(application, name, deadline);
            if (read.error == kAXErrorSuccess && read.value.elements()) {
                for (const auto& element : *read.value.elements()) candidates.push_back(element);
            }
        }
        auto main = readAttribute(application, "AXMainWindow", deadline);
        // Placed first, so that the main window's points are tried before those of the others.
        if (main.error == kAXErrorSuccess && main.value.isElement()) candidates.insert(candidates.begin(), main.value.element());
        std::vector<Rect> counted;
        // The limit counts the candidates looked at, including those the checks below turn away.
        for (int i = 0; i < kCandidates && i < static_cast<int>(candidates.size()); ++i) {
            const auto& window = candidates[static_cast<std::size_t>(i)];
            if (role(window, deadline) != std::optional<std::string>("AXWindow")) continue;
            auto bounds = frame(window, deadline);
            if (!bounds || !(bounds->width() > kLeastWindowSide) || !(bounds->height() > kLeastWindowSide)) continue;
            // The same window can appear in several of the lists, and its points should be tried
            // once. Windows are compared by frame, so two with equal frames count as one.
            if (std::find(counted.begin(), counted.end(), *bounds) != counted.end()) continue;
            counted.push_back(*bounds);
            for (double bottom : kBottomOffsets) {
                for (double right : kRightOffsets) {
                    // y grows downwards, so `maxY` is the bottom edge. A window ending at 1440,
                    // 900 gives 1400, 882 as its first point. In a window 220 wide the offset 240
                    // would lie beyond the left edge and is left out; the height needs no such
                    // check, being over 200.
                    if (right < bounds->width()) points_.push_back(Point{bounds->maxX() - right, bounds->maxY() - bottom});
                }
            }
        }
    }
    const auto passThrough = SafeAXHitTest::passThroughWindows();
    while (pointIndex_ < points_.size()) {
        // Tested before a point is taken, so the point due next is not lost when time runs out.
        if (platform.clock.uptime() >= deadline) return;
        const Point point = points_[pointIndex_++];
        // The window list is fetched for each point, so a window that has moved since the last one
        // is seen where it is now.
        const WindowList windows = platform.windowServer.onScreenWindowList();
        if (SafeAXHitTest::hasWindow(static_cast<std::int32_t>(::getpid()), point, windowEntries(windows), passThrough)) {
            continue;
        }
        AXElementRef hit;
        if (application->copyElementAtPosition(static_cast<float>(point.x), static_cast<float>(point.y), hit) !=
                kAXErrorSuccess ||
            !hit) {
            continue;
        }
        if (auto button = validatedReset(hit, pid, labels, deadline)) {
            reset_ = std::move(button);
            hadTarget_ = true;
            return;
        }
    }
    // Reached only when every point was tried without success. The next pass waits for the pause
    // and then works out its points from the windows as they are by then.
    points_.clear();
    pointIndex_ = 0;
    nextDiscovery_ = platform.clock.uptime() + kDiscoveryPause;
}

// Checks the cheap facts first: the process, then the title, then the climb to a button. Only then
// does it search the surroundings for a neighbour. Null at any step, also when the deadline cuts
// the reads short, sends `discover` on to its next point.
AXElementRef QuorNativeReadiness::Worker::validatedReset(const AXElementRef& hit, int pid,
                                                         const correction::LightroomLabels& labels, double deadline) {
    int owner = 0;
    if (hit->pid(owner) != kAXErrorSuccess || owner != pid) return nullptr;
    if (!titled(hit, labels, {{"AgDevelop/Panel/ResetButton", "Reset"}}, deadline)) return nullptr;
    AXElementRef button = hit;
    // The hit may be a text inside the button, so the title is tested on the hit and the role on
    // it and up to three parents.
    for (int level = 0; role(button, deadline) != std::optional<std::string>("AXButton"); ++level) {
        if (level == 3) return nullptr;
        button = parentOf(button, deadline);
        if (!button) return nullptr;
    }
    auto bounds = frame(button, deadline);
    if (!bounds) return nullptr;
    AXElementRef ancestor = button;
    // The neighbour need not share the button's direct parent, so the children of up to three
    // ancestors are searched, nearest first. Running out of ancestors ends the check.
    for (int level = 0; level < 3; ++level) {
        ancestor = parentOf(ancestor, deadline);
        if (!ancestor) return nullptr;
        for (const char* list : {"AXChildren", "AXChildrenInNavigationOrder"}) {
            auto read = readAttribute(ancestor, list, deadline);
            const auto* children = read.error == kAXErrorSuccess ? read.value.elements() : nullptr;
            // Lists of more than 128 children are passed over, as each child can cost several
            // reads out of the same budget.
            if (!children || children->empty() || children->size() > 128) continue;
            for (const auto& child : *children) {
                if (axEqual(child, button) || role(child, deadline) != std::optional<std::string>("AXButton")) continue;
                auto neighbour = frame(child, deadline);
                // The neighbour must end at the button's left edge or before it, with 2 points of
                // overlap allowed, and its middle and height may differ by 3. For a button
                // starting at 1300, a neighbour ending at 1302 passes and one ending at 1303 does
                // not.
                if (!neighbour || neighbour->maxX() > bounds->minX() + 2 ||
                    std::fabs(neighbour->midY() - bounds->midY()) > 3 ||
                    std::fabs(neighbour->height() - bounds->height()) > 3) {
                    continue;
                }
                // Titles are read last, since they can take three reads a child and the frame has
                // already ruled out the rest.
                if (titled(child, labels,
                           {{"AgDevelop/Panel/CopyFromPreviousButton", "Previous"},
                            {"AgDevelop/Panel/SynchronizeButton", "Sync"},
                            {"AgDevelop/Panel/SynchronizeButton/WithDialog", "Sync..."},
                            {"AgDevelop/Panel/SynchronizeButton/Auto", "Auto Sync"}},
                           deadline)) {
                    return button;
                }
            }
        }
    }
    return nullptr;
}

}  // namespace kestrune
