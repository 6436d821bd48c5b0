#pragma once

#include "Platform/FeedUpdater.hpp"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The update framework of the simulated session: the framework's own cycles (FeedUpdateFramework)
// over a scripted feed and install, and a user driver that answers a found update with a set
// choice. What the cycles asked for and did is recorded.
class SimulatedUpdateFramework final : public UpdateFramework {
public:
    // One scripted check.
    struct Cycle {
        enum class Kind { found, none, abort, hold };
        Kind kind = Kind::none;
        UpdateFeedItem item;                      // `found`: the feed's one item
        UpdateError error;                        // `abort`: the feed cannot be fetched
        std::optional<UpdateError> downloadError;  // `found`: the download fails with it

        static Cycle found(std::string version, std::string displayVersion, std::optional<std::string> channel);
        static Cycle none();
        static Cycle aborted(UpdateError error);
        // The feed's answer waits until `releaseHeld` (a cycle that stays in progress), then none.
        static Cycle held();
    };
    struct Shown {
        enum class Kind { found, informational, progress, upToDate, error, dismiss, front };
        Kind kind;
        std::string text;  // the item's version, the progress text, the error
    };

    SimulatedUpdateFramework();
    std::shared_ptr<UpdaterController> makeController(UpdaterDelegate& delegate) override;

    // The next checks' feeds, in order; an empty script answers an empty feed.
    void enqueue(Cycle cycle) { script_.push_back(std::move(cycle)); }
    // The updater's start fails (the framework's configuration is refused).
    void setStartFails(bool fails) { startFails_ = fails; }
    // Whether checks can start (a framework still getting ready cannot); tells the updaters.
    void setReady(bool ready);
    // The user's answer on a found update; none leaves the window open until `answer`.
    void setChoice(std::optional<UpdateChoice> choice) { choice_ = choice; }
    void answer(UpdateChoice choice);
    // A held feed answers now (with an empty feed).
    void releaseHeld();
    // An install fails with this error (the installed bundle stays).
    void setInstallError(std::optional<UpdateError> error) { installError_ = std::move(error); }

    // Every controller made, oldest first (live ones).
    std::vector<std::shared_ptr<UpdaterController>> controllers() const { return engine_->controllers(); }
    const std::vector<std::string>& feedRequests() const { return feedRequests_; }
    const std::vector<UpdateFeedItem>& installed() const { return installed_; }
    int relaunches() const { return relaunches_; }
    int discards() const { return discards_; }
    const std::vector<Shown>& shown() const { return shown_; }

private:
    class Backend;
    class Driver;
    std::shared_ptr<Backend> backend_;
    std::shared_ptr<Driver> driver_;
    std::unique_ptr<FeedUpdateFramework> engine_;
    std::deque<Cycle> script_;
    bool startFails_ = false;
    bool ready_ = true;
    std::optional<UpdateChoice> choice_ = UpdateChoice::install;
    std::function<void(UpdateChoice)> pendingReply_;
    std::function<void()> heldAnswer_;
    std::optional<UpdateError> installError_;
    std::vector<std::string> feedRequests_;
    std::vector<UpdateFeedItem> installed_;
    std::optional<UpdateError> pendingDownloadError_;
    int relaunches_ = 0;
    int discards_ = 0;
    std::vector<Shown> shown_;
};

}  // namespace kestrune
