/*
 * Turns the companions' latest wish into queued passes of a worker, which compares it with the
 * lease on the user's overlay mode and then restores that mode, hides the overlay or does nothing.
 * The main thread passes the wish over under a mutex; the native access, the claim and the lease
 * are worked on in the serial queue. A lease that is not empty must be given back before another
 * context can be claimed.
 */
#include "CorrectionFeature/MaskPresentationController.hpp"
#include "CorrectionFeature/LightroomLabels.hpp"

#include "CorrectionCore/ScrubStatus.hpp"
#include "CorrectionFeature/CompanionModel.hpp"
#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {
namespace {

RunningApplicationPtr lightroom() {
    auto running = Platform::current().workspace.runningApplications(correction::LightroomLabels::kBundleIdentifier);
    return running.empty() ? nullptr : running.front();
}

}  // namespace

MaskPresentationController& MaskPresentationController::shared() {
    static SharedInstance<MaskPresentationController> instance;
    return instance.get([] { return std::make_shared<MaskPresentationController>(); });
}

MaskPresentationController::MaskPresentationController()
    : queue_(Platform::current().queues.makeSerial("Kestrune.MaskPresentation")), worker_(std::make_shared<Worker>()) {}

MaskPresentationController::~MaskPresentationController() = default;

void MaskPresentationController::update(const Uuid& client, const std::optional<Context>& context) {
    // A client that wants nothing may not cancel the wish of another one.
    if (!context && desiredClient_ && *desiredClient_ != client) return;
    const bool fresh = context != desiredContext_ || (context && desiredClient_ != client);
    const double now = Platform::current().clock.uptime();
    // An unchanged wish is submitted again once more than 0.3 s have passed, because an earlier
    // pass may have returned before it could act.
    if (!fresh && now - lastSubmission_ <= kResubmitInterval) return;
    desiredClient_ = context ? std::optional<Uuid>(client) : std::nullopt;
    desiredContext_ = context;
    lastSubmission_ = now;
    worker_->setDesired(context);
    // The wish is stored before this, so a pass already queued picks it up. The slot is held until
    // that pass ends, which keeps passes from piling up.
    if (!slot_->tryAcquire()) return;
    // The pass holds the worker and the slot itself, so it does not depend on the controller still
    // existing.
    queue_->async([worker = worker_, slot = slot_] {
        worker->reconcile(false);
        slot->release();
    });
}

void MaskPresentationController::finish(const Uuid& client) {
    if (desiredClient_ && *desiredClient_ != client) return;
    desiredClient_.reset();
    desiredContext_.reset();
    worker_->setDesired(std::nullopt);
    // Waits behind passes already queued, so it must not be called from that queue. It skips the
    // settling time, but Lightroom must still be in front.
    queue_->sync([worker = worker_] { worker->reconcile(true); });
}

MaskPresentationController::Worker::Worker() {
    // A stored snapshot makes the lease non-empty from the start, so the first passes try to
    // restore it.
    auto stored = UserDefaults::standard().data(kRecoveryKey);
    if (stored) {
        std::string text(stored->begin(), stored->end());
        if (auto snapshot = MaskPresentationSnapshot::fromJson(text)) lease_ = MaskPresentationLease(*snapshot);
    }
}

void MaskPresentationController::Worker::setDesired(const std::optional<Context>& context) {
    std::lock_guard guard(lock_);
    desired_ = context;
}

std::optional<MaskPresentationController::Context> MaskPresentationController::Worker::desired() const {
    std::lock_guard guard(lock_);
    return desired_;
}

bool MaskPresentationController::Worker::current(const Context& context) {
    if (desired() != context) return false;
    if (!correction::LightroomLabels::isLightroom(ForegroundCursorHold::shared().effectiveFrontmost())) return false;
    auto status = ScrubStatus::read(context.root, Platform::current().clock.now());
    if (!status || status->owner != context.owner || status->generation != context.generation) return false;
    return status->mayRetainHiddenMaskGuides();
}

void MaskPresentationController::Worker::persist() {
    auto& defaults = UserDefaults::standard();
    if (lease_.isEmpty()) {
        defaults.remove(kRecoveryKey);
    } else {
        const std::string json = lease_.original().json();
        defaults.set(kRecoveryKey, PlistValue(PlistValue::Data(json.begin(), json.end())));
    }
}

void MaskPresentationController::Worker::discoverAndRead(std::optional<MaskPresentationSnapshot::Pins>& mode) {
    const double now = Platform::current().clock.uptime();
    native_->deadline = now + 0.1;
    native_->discoverCommands();
    // Counted from a new clock reading, so slow discovery does not use up the reading's time; the
    // two budgets come to 0.22 s.
    native_->deadline = Platform::current().clock.uptime() + 0.12;
    mode = native_->popupMode();
}

void MaskPresentationController::Worker::reconcile(bool immediateRestore) {
    const auto wish = desired();
    auto running = lightroom();
    if (!running) {
        // The claim ends with the process, but the lease stays, to be restored when Lightroom runs
        // again.
        claimed_.reset();
        return;
    }
    if (!native_ || native_->pid() != running->processIdentifier()) {
        native_ = std::make_unique<NativeMaskVisibility>(running->processIdentifier());
    }
    auto& clock = Platform::current().clock;
    if (!lease_.isEmpty()) {
        // The first test matters: with neither a claim nor a wish the two compare equal, and a
        // recovered lease would never be restored.
        if (claimed_ && claimed_ == wish) return;
        auto front = FrontmostTracker::shared().application();
        if (!front || front->processIdentifier() != running->processIdentifier()) return;
        // After a change at 10.0, a pass at 10.2 leaves the mode alone; a later one restores it.
        if (!immediateRestore && clock.uptime() - mutationAt_ < kSettleBeforeRestore) return;
        std::optional<MaskPresentationSnapshot::Pins> mode;
        discoverAndRead(mode);
        const bool pressed = native_->apply(lease_.restoration(MaskPresentationSnapshot{mode}), [] { return true; });
        // The mode is read again, so the lease is settled with what Lightroom shows after the
        // press. If it is still held, a later pass tries again.
        discoverAndRead(mode);
        lease_.confirmRestored(MaskPresentationSnapshot{mode}, pressed);
        persist();
        if (!lease_.isEmpty()) return;
        claimed_.reset();
    }
    if (!wish || claimed_ == wish || !lease_.isEmpty() || !current(*wish)) return;
    std::optional<MaskPresentationSnapshot::Pins> mode;
    discoverAndRead(mode);
    // Reading takes time, so the wish, the frontmost application and the status are checked again
    // before anything is pressed.
    if (!mode || !current(*wish)) return;
    const auto hiding = lease_.prepare(MaskPresentationSnapshot{mode});
    if (hiding.isEmpty()) return;
    claimed_ = wish;
    // Stored before the press, so that a run ending in between leaves the user's mode on record.
    persist();
    mutationAt_ = clock.uptime();
    native_->apply(hiding, [this, wish] { return current(*wish); });
    // The press may have been cut short. If the claim were kept and the old wish came back, the
    // next pass would take the hiding as done.
    if (desired() != wish) claimed_.reset();
}

}  // namespace kestrune
