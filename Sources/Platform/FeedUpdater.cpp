/*
 * Runs update checks as cycles, at most one at a time per updater: fetch the feed, pick an item,
 * ask the user or go on silently, download, then install and relaunch. Each step hands over to the
 * next through a callback of the backend, the driver or the delegate, and the optional cycle_ is
 * the state they share. Callbacks carry the id of their cycle and do nothing once that cycle is
 * over. A cycle ends in finish, which abort also goes through. The controller owns the updater,
 * while the framework keeps only weak references to its controllers.
 */
#include "Platform/FeedUpdater.hpp"

#include "Platform/Platform.hpp"
#include "Platform/UpdatesLog.hpp"

#include <algorithm>

namespace kestrune {
namespace {

// The flags' observers; a token removes its handler when dropped.
class FlagObservers {
public:
    // The token holds the only lasting strong reference to the entry, and the list holds a weak
    // one. Dropping the token is therefore enough to unsubscribe; the dead entry leaves the list
    // at the next notify.
    ObserverHandle add(std::function<void()> handler) {
        auto entry = std::make_shared<Entry>();
        entry->handler = std::move(handler);
        entries_.push_back(entry);
        return std::make_shared<Token>(entry);
    }
    void notify() {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return e.expired(); }),
                       entries_.end());
        // Handlers may add observers while they run, which would invalidate iterators into
        // entries_, so the loop walks a copy. An observer added during the round is first called
        // in the next one. The lock keeps a handler alive until it returns, even if it drops its
        // own token.
        const auto copy = entries_;
        for (const auto& weak : copy) {
            if (auto entry = weak.lock(); entry && entry->handler) entry->handler();
        }
    }

private:
    struct Entry {
        std::function<void()> handler;
    };
    struct Token final : ObserverToken {
        explicit Token(std::shared_ptr<Entry> entry) : entry(std::move(entry)) {}
        std::shared_ptr<Entry> entry;
    };
    std::vector<std::weak_ptr<Entry>> entries_;
};

class FeedUpdater;

class FeedUpdaterController final : public UpdaterController {
public:
    FeedUpdaterController(FeedUpdateFramework& framework, UpdaterDelegate& delegate);
    ~FeedUpdaterController() override;
    Updater& updater() override;
    void checkForUpdates(const void* sender) override;
    void bringUpdateWindowToFront() override;

private:
    // Shared rather than held by value, because the updater hands out weak references to itself
    // through weak_from_this.
    std::shared_ptr<FeedUpdater> updater_;
};

class FeedUpdater final : public Updater, public std::enable_shared_from_this<FeedUpdater> {
public:
    // A stored choice about automatic checks wins over the bundle's info dictionary. The framework
    // and the delegate are kept by reference and must outlive the updater.
    FeedUpdater(FeedUpdateFramework& framework, UpdaterDelegate& delegate)
        : framework_(framework), delegate_(delegate) {
        auto& defaults = UserDefaults::standard();
        automaticChecks_ = defaults.contains(UpdateFrameworkKeys::kEnableAutomaticChecks)
                               ? defaults.boolean(UpdateFrameworkKeys::kEnableAutomaticChecks)
                               : infoAutomaticChecks();
        automaticDownloads_ = defaults.boolean(UpdateFrameworkKeys::kAutomaticallyUpdate);
    }
    ~FeedUpdater() override {
        if (timer_) timer_->cancel();
    }

    // A second call after success does nothing. A failed validation leaves started_ false, so
    // start can be called again. No check begins here; the timer brings the first scheduled one.
    std::optional<UpdateError> start() override {
        if (started_) return std::nullopt;
        if (auto error = framework_.backend().validateConfiguration()) {
            updatesLog().error("The updater could not start: %{public}s", {error->description});
            return error;
        }
        started_ = true;
        std::weak_ptr<FeedUpdater> weak = weak_from_this();
        timer_ = Platform::current().mainLoop.scheduleTimer(FeedUpdateFramework::kCheckInterval, true,
                                                            RunLoopMode::defaultMode, [weak] {
                                                                if (auto self = weak.lock()) self->scheduledCheck();
                                                            });
        flagsChanged();
        return std::nullopt;
    }

    // The backend's readiness is part of the answer, so a change of it has to be announced through
    // backendReadinessChanged.
    bool canCheckForUpdates() const override { return started_ && !cycle_ && framework_.backend().ready(); }
    bool sessionInProgress() const override { return cycle_.has_value(); }
    bool automaticallyChecksForUpdates() const override { return automaticChecks_; }
    bool automaticallyDownloadsUpdates() const override { return automaticDownloads_; }
    void setAutomaticallyChecksForUpdates(bool on) override {
        // Setting the value already in force writes nothing, so a value that came from the info
        // dictionary stays unstored until it is really changed.
        if (on == automaticChecks_) return;
        automaticChecks_ = on;
        UserDefaults::standard().set(UpdateFrameworkKeys::kEnableAutomaticChecks, on);
        flagsChanged();
    }
    void setAutomaticallyDownloadsUpdates(bool on) override {
        if (on == automaticDownloads_) return;
        automaticDownloads_ = on;
        UserDefaults::standard().set(UpdateFrameworkKeys::kAutomaticallyUpdate, on);
        flagsChanged();
    }
    ObserverHandle observeFlags(std::function<void()> handler) override { return observers_.add(std::move(handler)); }

    // Goes ahead even when automatic checks are off; only scheduledCheck looks at that setting.
    void checkForUpdatesInBackground() override { begin(false); }
    void checkByUser() { begin(true); }
    void bringToFront() {
        if (cycle_ && framework_.userDriver()) framework_.userDriver()->bringToFront();
    }
    void flagsChanged() { observers_.notify(); }

private:
    // The state of one check from begin to finish. The item and the comparator are empty until
    // onFeed fills them, and the steps from choose onwards rely on the item being set.
    struct Cycle {
        std::uint64_t id = 0;
        bool userInitiated = false;
        std::optional<UpdateFeedItem> item;
        bool informational = false;  // the item is only shown to the installed build, never installed
        std::shared_ptr<VersionComparator> comparator;
    };

    // A missing entry, or one that is not a boolean, counts as true.
    static bool infoAutomaticChecks() {
        const auto& info = Platform::current().mainBundle.infoDictionary();
        if (auto found = info.find(UpdateFrameworkKeys::kAutomaticChecks); found != info.end()) {
            if (const bool* flag = found->second.boolValue()) return *flag;
        }
        return true;
    }

    // Null when the framework was made without a driver, so callers test it before use.
    UpdateUserDriver* driver() const { return framework_.userDriver().get(); }

    void scheduledCheck() {
        if (automaticChecks_ && canCheckForUpdates()) begin(false);
    }

    // A continuation of the cycle `id` that runs only while that cycle is the current one; it takes
    // the values `Args` and hands them on after the updater.
    template <class... Args, class F>
    std::function<void(Args...)> whileCurrent(std::uint64_t id, F f) {
        std::weak_ptr<FeedUpdater> weak = weak_from_this();
        return [weak, id, f = std::move(f)](Args... values) mutable {
            auto self = weak.lock();
            // Comparing ids matters when a new cycle has begun in the meantime: an answer meant
            // for cycle 3 must not act on cycle 4. The locked pointer also keeps the updater alive
            // while the continuation runs.
            if (!self || !self->cycle_ || self->cycle_->id != id) return;
            f(*self, std::move(values)...);
        };
    }

    void begin(bool userInitiated) {
        if (!canCheckForUpdates()) return;
        // The cycle is set before the observers are told, so they already read that a session is
        // in progress and that no check can start. The flag handlers are outside code, hence the
        // second look at cycle_ after them.
        cycle_ = Cycle{++lastCycle_, userInitiated, std::nullopt, false, nullptr};
        flagsChanged();
        if (!cycle_) return;
        const auto id = cycle_->id;
        if (userInitiated && driver()) driver()->showProgress({"Checking for updates\u2026", -1});
        (void)delegate_.feedParameters(*this);
        // The delegate's address goes before the configured one. With neither, the empty string
        // fails the https test below and the cycle aborts.
        const auto url = delegate_.feedURL(*this).value_or(framework_.backend().configuredFeedURL().value_or(""));
        if (url.rfind("https://", 0) != 0) {
            abort(UpdateErrors::make(UpdateErrors::feedFailed, "The update feed is not an https address."));
            return;
        }
        // Recorded before the fetch, so a check whose feed cannot be fetched still counts, while
        // one with a refused address does not.
        UserDefaults::standard().set(UpdateFrameworkKeys::kLastCheckTime,
                                     PlistValue::Date::fromUnixSeconds(Platform::current().clock.now()));
        std::weak_ptr<FeedUpdater> weak = weak_from_this();
        framework_.backend().fetchFeed(url, [weak, id](UpdateBackend::FeedResult result) {
            auto self = weak.lock();
            if (!self || !self->cycle_ || self->cycle_->id != id) return;
            self->onFeed(std::move(result));
        });
    }

    void onFeed(UpdateBackend::FeedResult result) {
        if (auto* error = std::get_if<UpdateError>(&result)) {
            abort(*error);
            return;
        }
        const auto& feed = std::get<UpdateFeed>(result);
        const auto allowed = delegate_.allowedChannels(*this);
        auto comparator = delegate_.versionComparator(*this);
        if (!comparator) comparator = std::make_shared<StandardVersionComparator>();
        cycle_->comparator = comparator;
        std::optional<std::string> skipped;
        // A skipped version is held back only from background checks; a user who asks for a check
        // is offered it again.
        if (!cycle_->userInitiated) skipped = UserDefaults::standard().string(UpdateFrameworkKeys::kSkippedVersion);
        for (const auto& left : feed.skipped) {
            updatesLog().info("Feed item %{public}s skipped: %{public}s", {left.item, left.reason});
        }
        const auto system = framework_.backend().systemVersion();
        // This loop only logs. The items stay in the feed, and the system version goes to newest
        // along with them.
        for (const auto& item : feed.items) {
            if (!UpdateFeed::runsOn(item, system)) {
                updatesLog().info("Feed item %{public}s skipped: it does not run on this system (%{public}s)",
                                  {item.version, system});
            }
        }
        const auto best = UpdateFeed::newest(feed.items, allowed, skipped, system, *comparator);
        const auto installed = framework_.backend().installedBuild();
        // Only an installed build that sorts before the best item counts as outdated. With build
        // 120 installed and 120 in the feed the order is not ascending, so the cycle ends as up to
        // date.
        if (!best || comparator->compare(installed, best->version) != VersionOrder::ascending) {
            delegate_.didNotFindUpdate(*this);
            if (!cycle_) return;
            if (cycle_->userInitiated && driver()) driver()->showUpToDate(framework_.backend().installedDisplayVersion());
            finish(std::nullopt);
            return;
        }
        if (auto refusal = delegate_.mayProceed(*this, *best)) {
            abort(*refusal);
            return;
        }
        // Stored before the delegate hears of the update, since choose and download read the item
        // from the cycle.
        cycle_->item = *best;
        cycle_->informational = UpdateFeed::isInformational(*best, installed, *comparator);
        delegate_.didFindValidUpdate(*this, *best);
        if (!cycle_) return;
        // The silent path needs all three: an installable item, a background check and automatic
        // downloads. Otherwise the driver asks the user.
        if (!cycle_->informational && !cycle_->userInitiated && automaticDownloads_) {
            download();
            return;
        }
        // With nobody to ask, the update is treated as dismissed, so the delegate still hears a
        // choice and the cycle still ends.
        if (!driver()) {
            choose(UpdateChoice::dismiss);
            return;
        }
        const auto shown = framework_.backend().installedDisplayVersion();
        if (cycle_->informational) {
            driver()->showInformationalUpdate(*best, shown, answerOnce());
        } else {
            driver()->showFoundUpdate(*best, shown, answerOnce());
        }
    }

    // The reply to the window of the current cycle: its first answer counts, while that cycle lasts.
    std::function<void(UpdateChoice)> answerOnce() {
        // The flag is shared because copies of a std::function would otherwise each carry their
        // own and could each answer once.
        auto once = std::make_shared<bool>(false);
        return whileCurrent<UpdateChoice>(cycle_->id, [once](FeedUpdater& self, UpdateChoice choice) {
            if (*once) return;
            *once = true;
            self.choose(choice);
        });
    }

    void choose(UpdateChoice choice) {
        // A release that is informational here is never downloaded, whatever the answer.
        if (cycle_->informational && choice == UpdateChoice::install) choice = UpdateChoice::dismiss;
        // A copy, because finish resets cycle_ while the item is still in use. The same holds in
        // the later steps.
        const auto item = *cycle_->item;
        delegate_.userDidMakeChoice(*this, choice, item);
        if (!cycle_) return;
        switch (choice) {
        case UpdateChoice::skip:
            // onFeed reads this back in background checks. A dismissal stores nothing, so a later
            // check can offer the same version again.
            UserDefaults::standard().set(UpdateFrameworkKeys::kSkippedVersion, item.version);
            if (driver()) driver()->dismiss();
            finish(std::nullopt);
            return;
        case UpdateChoice::dismiss:
            if (driver()) driver()->dismiss();
            finish(std::nullopt);
            return;
        case UpdateChoice::install:
            download();
            return;
        }
    }

    void download() {
        const auto item = *cycle_->item;
        delegate_.willDownloadUpdate(*this, item);
        if (!cycle_) return;
        // Progress stays hidden only for a background check with automatic downloads on, where no
        // window has been shown.
        if (driver() && (cycle_->userInitiated || !automaticDownloads_)) {
            driver()->showProgress({"Downloading update\u2026", -1});
        }
        const auto id = cycle_->id;
        std::weak_ptr<FeedUpdater> weak = weak_from_this();
        framework_.backend().prepare(item, cycle_->comparator, [weak, id](std::optional<UpdateError> error) {
            auto self = weak.lock();
            if (!self || !self->cycle_ || self->cycle_->id != id) return;
            if (error) {
                self->abort(*error);
            } else {
                self->readyToInstall();
            }
        });
    }

    void readyToInstall() {
        const auto item = *cycle_->item;
        const auto id = cycle_->id;
        if (!cycle_->userInitiated && automaticDownloads_) {
            auto once = std::make_shared<bool>(false);
            auto installNow = whileCurrent(id, [once](FeedUpdater& self) {
                if (*once) return;
                *once = true;
                self.relaunchPhase();
            });
            // When the delegate answers true, the cycle stays open until installNow is called, and
            // no other check can start meanwhile. When it answers false the cycle ends here,
            // unless the delegate's call has already ended it.
            if (!delegate_.willInstallOnQuit(*this, item, installNow)) {
                // Kept staged; installed when the user next checks and agrees, or not at all.
                if (cycle_ && cycle_->id == id) finish(std::nullopt);
            }
            return;
        }
        relaunchPhase();
    }

    void relaunchPhase() {
        const auto item = *cycle_->item;
        const auto id = cycle_->id;
        if (driver()) driver()->showProgress({"Ready to install", 1});
        auto once = std::make_shared<bool>(false);
        auto relaunch = whileCurrent(id, [once](FeedUpdater& self) {
            if (*once) return;
            *once = true;
            self.install();
        });
        // A delegate that answers true takes over calling relaunch. If it has already called it
        // and still answers false, the flag turns this second call into nothing, so the install
        // runs once.
        if (!delegate_.shouldPostponeRelaunch(*this, item, relaunch)) relaunch();
    }

    void install() {
        const auto item = *cycle_->item;
        if (driver()) driver()->showProgress({"Installing update\u2026", -1});
        if (auto error = framework_.backend().install(item)) {
            abort(*error);
            return;
        }
        updatesLog().info("Installed update %{public}s; relaunching", {item.version});
        if (driver()) driver()->dismiss();
        // The cycle is closed before the quit is requested, so the observers and the delegate
        // learn of its end first.
        finish(std::nullopt);
        framework_.backend().quitForRelaunch();
    }

    // Discards what the backend holds, then tells the delegate and the user, and finishes last so
    // that the cycle is still current while they are told.
    void abort(const UpdateError& error) {
        updatesLog().error("Update cycle aborted: %{public}s", {error.description});
        framework_.backend().discard();
        delegate_.didAbort(*this, error);
        if (driver()) driver()->showError(error.description);
        finish(error);
    }

    void finish(const std::optional<UpdateError>& error) {
        // Makes a second finish harmless. The reset comes before the notifications, so that
        // observers and the delegate see the updater free again.
        if (!cycle_) return;
        cycle_.reset();
        flagsChanged();
        delegate_.didFinishCycle(*this, error);
    }

    FeedUpdateFramework& framework_;
    UpdaterDelegate& delegate_;
    FlagObservers observers_;
    std::shared_ptr<Timer> timer_;
    bool started_ = false;
    bool automaticChecks_ = true;
    bool automaticDownloads_ = false;
    std::optional<Cycle> cycle_;
    // Never reset, so an id is not used twice in the life of an updater.
    std::uint64_t lastCycle_ = 0;
};

FeedUpdaterController::FeedUpdaterController(FeedUpdateFramework& framework, UpdaterDelegate& delegate)
    : updater_(std::make_shared<FeedUpdater>(framework, delegate)) {}
FeedUpdaterController::~FeedUpdaterController() = default;
Updater& FeedUpdaterController::updater() { return *updater_; }
// The check begins on the next turn, as an action sent through the run loop does: the caller
// still reads the flags as they were.
void FeedUpdaterController::checkForUpdates(const void*) {
    // If the controller is dropped before the next turn, its updater goes too and the check is not
    // made.
    std::weak_ptr<FeedUpdater> weak = updater_;
    Platform::current().mainLoop.async([weak] {
        if (auto updater = weak.lock()) updater->checkByUser();
    });
}
void FeedUpdaterController::bringUpdateWindowToFront() { updater_->bringToFront(); }

}  // namespace

std::string UpdateBackend::systemVersion() {
    return Platform::current().screenCapture.operatingSystemVersion().dotted();
}

FeedUpdateFramework::FeedUpdateFramework(std::shared_ptr<UpdateBackend> backend,
                                         std::shared_ptr<UpdateUserDriver> driver)
    : backend_(std::move(backend)), driver_(std::move(driver)) {}

std::shared_ptr<UpdaterController> FeedUpdateFramework::makeController(UpdaterDelegate& delegate) {
    auto controller = std::make_shared<FeedUpdaterController>(*this, delegate);
    controllers_.push_back(controller);
    return controller;
}

void FeedUpdateFramework::backendReadinessChanged() {
    for (const auto& controller : controllers()) {
        // The cast holds because makeController is what fills the list, and its controllers always
        // carry a FeedUpdater.
        static_cast<FeedUpdater&>(controller->updater()).flagsChanged();
    }
}

// The result holds strong references, so a controller released by a handler survives the caller's
// loop. Expired entries are passed over but stay in controllers_.
std::vector<std::shared_ptr<UpdaterController>> FeedUpdateFramework::controllers() const {
    std::vector<std::shared_ptr<UpdaterController>> out;
    for (const auto& weak : controllers_) {
        if (auto controller = weak.lock()) out.push_back(controller);
    }
    return out;
}

}  // namespace kestrune
