/*
 * Runs FeedUpdateFramework's cycles against scripted answers. The engine asks Backend for a feed,
 * a download and an install, and tells Driver what the user would see; both work on the state of
 * the owning object, where the script, the chosen answers and the records live. A fetch takes one
 * Cycle from the script and leaves its download error for the later prepare. Answers arrive
 * through the main loop, except that a held feed waits for releaseHeld and an unanswered window
 * for answer.
 */
#include "Simulator/SimulatedUpdateFramework.hpp"

#include "Platform/Platform.hpp"

namespace kestrune {

// Holds a plain reference to its owner, so it must not be called once the framework is gone.
class SimulatedUpdateFramework::Backend final : public UpdateBackend {
public:
    explicit Backend(SimulatedUpdateFramework& owner) : owner_(owner) {}

    std::optional<UpdateError> validateConfiguration() override {
        if (owner_.startFails_) return UpdateErrors::make(UpdateErrors::notConfigured, "The updater is not configured.");
        return std::nullopt;
    }
    std::optional<std::string> configuredFeedURL() override {
        return Platform::current().mainBundle.infoString(UpdateFrameworkKeys::kFeedURL);
    }
    void fetchFeed(const std::string& url, std::function<void(FeedResult)> completion) override {
        owner_.feedRequests_.push_back(url);
        Cycle cycle;
        // Past the end of the script the default Cycle, of kind none, applies: with one found
        // cycle queued, the second check gets an empty feed.
        if (!owner_.script_.empty()) {
            cycle = std::move(owner_.script_.front());
            owner_.script_.pop_front();
        }
        // Stored before any answer because prepare receives the item but not the cycle. Each fetch
        // overwrites it, so a failure does not carry over to the next check.
        owner_.pendingDownloadError_ = cycle.downloadError;
        if (cycle.kind == Cycle::Kind::hold) {
            // There is one slot, so release a held feed before another held cycle is fetched.
            owner_.heldAnswer_ = [completion] { completion(UpdateFeed{}); };
            return;
        }
        FeedResult result = UpdateFeed{};
        if (cycle.kind == Cycle::Kind::abort) result = cycle.error;
        if (cycle.kind == Cycle::Kind::found) result = UpdateFeed{{cycle.item}, {}};
        // Queued rather than called, so fetchFeed returns to the engine before its completion
        // runs.
        Platform::current().mainLoop.async([completion, result] { completion(result); });
    }
    void prepare(const UpdateFeedItem&, std::shared_ptr<const VersionComparator>,
                 std::function<void(std::optional<UpdateError>)> completion) override {
        // Copied now, so a fetch that comes before the queued turn cannot change this result;
        // nullopt means the download succeeded.
        auto error = owner_.pendingDownloadError_;
        Platform::current().mainLoop.async([completion, error] { completion(error); });
    }
    std::optional<UpdateError> install(const UpdateFeedItem& item) override {
        // A refused install is not recorded, so installed() lists successes alone.
        if (owner_.installError_) return owner_.installError_;
        owner_.installed_.push_back(item);
        return std::nullopt;
    }
    void quitForRelaunch() override { ++owner_.relaunches_; }
    void discard() override { ++owner_.discards_; }
    std::string installedBuild() override { return Platform::current().mainBundle.buildVersion(); }
    std::string installedDisplayVersion() override { return Platform::current().mainBundle.shortVersion(); }
    bool ready() override { return owner_.ready_; }

private:
    SimulatedUpdateFramework& owner_;
};

// Adds a Shown entry for each call, before any reply can run, so shown() keeps the order in which
// the engine called.
class SimulatedUpdateFramework::Driver final : public UpdateUserDriver {
public:
    explicit Driver(SimulatedUpdateFramework& owner) : owner_(owner) {}
    void showFoundUpdate(const UpdateFeedItem& item, const std::string&, std::function<void(UpdateChoice)> reply) override {
        answer(Shown::Kind::found, item, std::move(reply));
    }
    void showInformationalUpdate(const UpdateFeedItem& item, const std::string&,
                                 std::function<void(UpdateChoice)> reply) override {
        answer(Shown::Kind::informational, item, std::move(reply));
    }
    void showProgress(const Progress& progress) override { owner_.shown_.push_back({Shown::Kind::progress, progress.text}); }
    void showUpToDate(const std::string& version) override { owner_.shown_.push_back({Shown::Kind::upToDate, version}); }
    void showError(const std::string& message) override { owner_.shown_.push_back({Shown::Kind::error, message}); }
    void dismiss() override { owner_.shown_.push_back({Shown::Kind::dismiss, {}}); }
    void bringToFront() override { owner_.shown_.push_back({Shown::Kind::front, {}}); }

private:
    // Records the window and answers it with the chosen answer on a later turn, or keeps the reply.
    void answer(Shown::Kind kind, const UpdateFeedItem& item, std::function<void(UpdateChoice)> reply) {
        owner_.shown_.push_back({kind, item.version});
        if (owner_.choice_) {
            // Copied at this point, so a setChoice before the queued turn affects later windows
            // but not this one.
            const auto choice = *owner_.choice_;
            Platform::current().mainLoop.async([reply, choice] { reply(choice); });
        } else {
            owner_.pendingReply_ = std::move(reply);
        }
    }

    SimulatedUpdateFramework& owner_;
};

SimulatedUpdateFramework::Cycle SimulatedUpdateFramework::Cycle::found(std::string version, std::string displayVersion,
                                                                      std::optional<std::string> channel) {
    Cycle cycle;
    cycle.kind = Kind::found;
    // Built before displayVersion is moved from two lines below.
    cycle.item.title = "Kestrune " + displayVersion;
    cycle.item.version = std::move(version);
    cycle.item.displayVersion = std::move(displayVersion);
    cycle.item.channel = std::move(channel);
    // Reads the item's version because the parameter has been moved from; version 42 gives the
    // file name Kestrune-42.zip. The reserved "invalid" domain does not resolve.
    cycle.item.url = "https://updates.invalid/Kestrune-" + cycle.item.version + ".zip";
    cycle.item.length = 1;
    cycle.item.type = "application/octet-stream";
    cycle.item.edSignature = "simulated";
    return cycle;
}

SimulatedUpdateFramework::Cycle SimulatedUpdateFramework::Cycle::none() { return Cycle{}; }

SimulatedUpdateFramework::Cycle SimulatedUpdateFramework::Cycle::aborted(UpdateError error) {
    Cycle cycle;
    cycle.kind = Kind::abort;
    cycle.error = std::move(error);
    return cycle;
}

SimulatedUpdateFramework::Cycle SimulatedUpdateFramework::Cycle::held() {
    Cycle cycle;
    cycle.kind = Kind::hold;
    return cycle;
}

// The engine takes the other two, so they must stay declared ahead of it. Both get *this during
// construction and merely store the reference.
SimulatedUpdateFramework::SimulatedUpdateFramework()
    : backend_(std::make_shared<Backend>(*this)),
      driver_(std::make_shared<Driver>(*this)),
      engine_(std::make_unique<FeedUpdateFramework>(backend_, driver_)) {}

std::shared_ptr<UpdaterController> SimulatedUpdateFramework::makeController(UpdaterDelegate& delegate) {
    return engine_->makeController(delegate);
}

void SimulatedUpdateFramework::setReady(bool ready) {
    if (ready_ == ready) return;
    // Stored before the engine is told, so a call to ready() during the notice sees the new value.
    ready_ = ready;
    engine_->backendReadinessChanged();
}

void SimulatedUpdateFramework::answer(UpdateChoice choice) {
    // The slot is emptied before the call, so a reply that leads to another open window can store
    // its own callback without losing it. The explicit reset is needed because a moved-from
    // std::function has an unspecified state.
    auto reply = std::move(pendingReply_);
    pendingReply_ = nullptr;
    if (reply) reply(choice);
}

void SimulatedUpdateFramework::releaseHeld() {
    // Cleared first for the same reason: the completion may lead to another held fetch.
    auto held = std::move(heldAnswer_);
    heldAnswer_ = nullptr;
    if (held) held();
}

}  // namespace kestrune
