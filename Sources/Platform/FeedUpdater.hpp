#pragma once

#include "Platform/UpdateFeed.hpp"
#include "Platform/UpdateFramework.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrune {

class Timer;

// Where the update framework's cycles meet the world: the feed, the archive, the installed bundle.
// Every call is made on the main thread and every completion runs there.
class UpdateBackend {
public:
    using FeedResult = std::variant<UpdateFeed, UpdateError>;
    virtual ~UpdateBackend() = default;
    // The updater may start: none, or why not (no valid feed address or key).
    virtual std::optional<UpdateError> validateConfiguration() = 0;
    // The address of the information property list's feed entry.
    virtual std::optional<std::string> configuredFeedURL() = 0;
    virtual void fetchFeed(const std::string& url, std::function<void(FeedResult)> completion) = 0;
    // Downloads, verifies and stages the item's archive; none when the staged bundle is ready to install.
    virtual void prepare(const UpdateFeedItem& item, std::shared_ptr<const VersionComparator> comparator,
                         std::function<void(std::optional<UpdateError>)> completion) = 0;
    // Replaces the running bundle by the staged one and starts it; the installed bundle is put back
    // on any failure.
    virtual std::optional<UpdateError> install(const UpdateFeedItem& item) = 0;
    // Ends this process after a successful install.
    virtual void quitForRelaunch() = 0;
    // Forgets what was staged.
    virtual void discard() = 0;
    // The installed build ("CFBundleVersion") and display version.
    virtual std::string installedBuild() = 0;
    virtual std::string installedDisplayVersion() = 0;
    // The running system's version ("14.5.0"), which items' system requirements are checked against;
    // by default the platform's.
    virtual std::string systemVersion();
    // Whether checks can start now (a backend may need time to get ready).
    virtual bool ready() { return true; }
};

// The update framework over a backend and a user driver: checks at start-up and then every hour
// while automatic checks are on, the user-initiated check, and the cycle with its delegate
// questions. Main thread only.
class FeedUpdateFramework final : public UpdateFramework {
public:
    static constexpr double kCheckInterval = 3600;

    FeedUpdateFramework(std::shared_ptr<UpdateBackend> backend, std::shared_ptr<UpdateUserDriver> driver);
    std::shared_ptr<UpdaterController> makeController(UpdaterDelegate& delegate) override;

    UpdateBackend& backend() { return *backend_; }
    void setUserDriver(std::shared_ptr<UpdateUserDriver> driver) { driver_ = std::move(driver); }
    const std::shared_ptr<UpdateUserDriver>& userDriver() const { return driver_; }
    // Tells every live updater that the backend's readiness changed.
    void backendReadinessChanged();
    // Every controller made so far that still lives, oldest first.
    std::vector<std::shared_ptr<UpdaterController>> controllers() const;

private:
    std::shared_ptr<UpdateBackend> backend_;
    std::shared_ptr<UpdateUserDriver> driver_;
    std::vector<std::weak_ptr<UpdaterController>> controllers_;
};

}  // namespace kestrune
