/*
 * Runs the application's updates through a replaceable framework controller. start builds the
 * controller, checkForUpdates handles the user's request, and the framework calls back with
 * questions and progress, which are matched against the current controller by isOwn. Switching
 * channel sets requestedChannel and rebuilds the controller; once that session ends,
 * didFinishCycle arranges another rebuild for the installed channel. A finished download may have
 * to wait for Lightroom to close, and during that time waitingForLightroom and
 * pendingInstallVersion block channel changes. Much work is queued on the main loop with weak
 * pointers, so it may run after the controller or the updater has gone.
 */
#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"

#include "Kestrune/Recorder/ShortcutDialog.hpp"
#include "Kestrune/Recorder/ShortcutDialogPresenter.hpp"
#include "Kestrune/Updates/ChannelSwitchVersionComparator.hpp"
#include "Kestrune/Updates/UpdateChannelPreference.hpp"
#include "Kestrune/Updates/UpdateLightroomReturn.hpp"
#include "Platform/Base64.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"

#include <QUrl>

#ifndef KESTRUNE_UPDATE_HOST
#define KESTRUNE_UPDATE_HOST ""
#endif

namespace kestrune {
namespace {

// An override, even an empty one, wins over the compiled-in host; setting it to none brings the
// compiled-in host back.
std::optional<std::string>& updateHostOverride() {
    static std::optional<std::string> host;
    return host;
}

const PlistValue* infoEntry(const char* key) {
    const auto& info = Platform::current().mainBundle.infoDictionary();
    auto found = info.find(key);
    return found == info.end() ? nullptr : &found->second;
}

// A missing entry and one that is not a string both give none, so callers need a single fallback.
std::optional<std::string> updaterInfoText(const char* key) {
    const PlistValue* value = infoEntry(key);
    if (!value || !value->stringValue()) return std::nullopt;
    return *value->stringValue();
}

const char* updaterYesNo(bool value) { return value ? "yes" : "no"; }

}  // namespace

KestruneUpdater& KestruneUpdater::shared() {
    static SharedInstance<KestruneUpdater> instance;
    // The instance has to be owned by a shared_ptr, because the callbacks below rely on
    // weak_from_this. For the same reason they are set up in start, not in the constructor.
    return instance.get([] { return std::make_shared<KestruneUpdater>(); });
}

KestruneUpdater::KestruneUpdater() : skippedUpdates(UserDefaults::standard()) {
    preferredChannel = UpdateChannelPreference::load(UserDefaults::standard(), installedChannel());
}

KestruneUpdater::~KestruneUpdater() {
    if (availabilityTimer) availabilityTimer->cancel();
}

std::string KestruneUpdater::updateHost() { return updateHostOverride().value_or(KESTRUNE_UPDATE_HOST); }

void KestruneUpdater::overrideUpdateHost(std::optional<std::string> host) { updateHostOverride() = std::move(host); }

// Gives an empty string when there is no host, which configurationIsReady must rule out before it
// compares feeds.
std::string KestruneUpdater::feedURL(KestruneReleaseChannel channel) {
    const auto host = updateHost();
    if (host.empty()) return {};
    return "https://" + host + (channel == KestruneReleaseChannel::beta ? "/testing/appcast.xml" : "/appcast.xml");
}

// Ready means enabled, a strictly parsed https feed equal to one of the two channel feeds, and a
// key that decodes from Base64 to exactly 32 bytes. A feed on the right host but with another path
// fails, as does one with a query, fragment, user name or password.
bool KestruneUpdater::configurationIsReady(bool enabled, const std::optional<std::string>& feed,
                                           const std::optional<std::string>& key) {
    if (!enabled || !feed) return false;
    const QUrl url(QString::fromStdString(*feed), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https")) return false;
    const auto stable = feedURL(KestruneReleaseChannel::stable);
    const auto beta = feedURL(KestruneReleaseChannel::beta);
    if (stable.empty() || (*feed != stable && *feed != beta)) return false;
    if (url.hasQuery() || url.hasFragment() || !url.userName().isEmpty() || !url.password().isEmpty()) return false;
    if (!key) return false;
    const auto decoded = Base64::decode(*key);
    return decoded && decoded->size() == 32;
}

bool KestruneUpdater::configured() const {
    const PlistValue* enabled = infoEntry(kEnabledKey);
    // A missing flag, or one that is not a boolean, counts as off.
    const bool on = enabled && enabled->boolValue() && *enabled->boolValue();
    return configurationIsReady(on, updaterInfoText(UpdateFrameworkKeys::kFeedURL), updaterInfoText(UpdateFrameworkKeys::kPublicKey));
}

KestruneReleaseChannel KestruneUpdater::installedChannel() const {
    // A missing or unknown channel name counts as stable.
    return releaseChannelFromString(updaterInfoText(kReleaseChannelKey).value_or("stable")).value_or(KestruneReleaseChannel::stable);
}

std::string KestruneUpdater::installedBuild() const { return updaterInfoText("CFBundleVersion").value_or(""); }

std::string KestruneUpdater::installedVersionText() const {
    return updaterInfoText("CFBundleShortVersionString").value_or("\u2014");
}

// ---- Start and the controller

void KestruneUpdater::start() {
    if (started) return;
    // Set before the configuration is tested, so a later call does nothing even if this one
    // stopped there.
    started = true;
    if (!configured()) return;
    configureController(true);
    std::weak_ptr<KestruneUpdater> weak = weak_from_this();
    // The timer refreshes the state in addition to the flag observer. Its weak pointer does not
    // keep the updater alive, and the destructor cancels it.
    availabilityTimer = Platform::current().mainLoop.scheduleTimer(1, true, RunLoopMode::defaultMode, [weak] {
        if (auto self = weak.lock()) self->refreshAvailability();
    });
}

// Creates and starts a controller; `checkAtLaunch` is true only for the call from start. The
// controller is stored before its updater starts, so isOwn already recognises questions asked
// during the start.
void KestruneUpdater::configureController(bool checkAtLaunch) {
    controller = Platform::current().updates.makeController(*this);
    auto& updater = controller->updater();
    std::weak_ptr<KestruneUpdater> weak = weak_from_this();
    // Held weakly because the observer would otherwise keep a replaced controller alive.
    std::weak_ptr<UpdaterController> delivering = controller;
    // Every flag change (and the values as they are now) reaches the refresh on a later turn,
    // and only while the delivering controller is still the current one.
    auto deliver = [weak, delivering] {
        Platform::current().mainLoop.async([weak, delivering] {
            auto self = weak.lock();
            auto from = delivering.lock();
            if (self && from && self->controller == from) self->refreshAvailability();
        });
    };
    subscriptions.push_back(updater.observeFlags(deliver));
    deliver();
    // A value returned from start() is the failure case. The channel request is dropped then, and
    // the message is set last so that it is the one left showing.
    if (updater.start()) {
        updaterStarted = false;
        requestedChannel = std::nullopt;
        refreshAvailability();
        message = kStartFailed;
        return;
    }
    // Set before the refresh, since refreshAvailability releases a waiting manual check only once
    // the updater has started.
    updaterStarted = true;
    refreshAvailability();
    message = kReady;
    if (checkAtLaunch && updater.automaticallyChecksForUpdates()) updater.checkForUpdatesInBackground();
}

// The old subscriptions and controller go before the new one is made, so refreshes still queued
// for the old controller find it gone or no longer current. configureController overwrites
// `message`; a caller that wants to keep it must save it.
void KestruneUpdater::rebuildController() {
    subscriptions.clear();
    controller.reset();
    canCheck = false;
    configureController(false);
}

void KestruneUpdater::refreshAvailability() {
    if (!controller) {
        canCheck = false;
        sessionInProgress = false;
        return;
    }
    auto& updater = controller->updater();
    canCheck = updater.canCheckForUpdates();
    sessionInProgress = updater.sessionInProgress();
    automaticChecks = updater.automaticallyChecksForUpdates();
    automaticUpdates = updater.automaticallyDownloadsUpdates();
    if (pendingManualCheck && updaterStarted && canCheck.get()) {
        // Cleared before the check is queued, so further refreshes in the meantime do not queue it
        // again.
        pendingManualCheck = false;
        std::weak_ptr<KestruneUpdater> weak = weak_from_this();
        Platform::current().mainLoop.async([weak] {
            if (auto self = weak.lock()) self->checkForUpdates(nullptr);
        });
    }
}

// ---- The user's check

void KestruneUpdater::checkForUpdates(const void* sender) {
    restoreInstalledChannelControllerIfNeeded();
    if (!configured()) return;
    // A held relaunch means an update is already waiting to be installed, so its prompt is shown
    // instead of starting another check.
    if (relaunchHandoff().completion) {
        relaunchHandoff().presentPrompt();
        refreshAvailability();
        return;
    }
    if (!updaterStarted) {
        rebuildController();
        if (updaterStarted) {
            pendingManualCheck = true;
            refreshAvailability();
        } else {
            presentStartupFailure();
        }
        return;
    }
    auto& platform = Platform::current();
    auto& updater = controller->updater();
    if (updater.canCheckForUpdates()) {
        pendingManualCheck = false;
        platform.application.activate(true);
        skippedUpdates.noteBeforeManualCheck();
        controller->checkForUpdates(sender);
        refreshAvailability();
    } else if (updater.sessionInProgress()) {
        platform.application.activate(true);
        controller->bringUpdateWindowToFront();
        message = kAlreadyInProgress;
        refreshAvailability();
    } else {
        pendingManualCheck = true;
        message = kGettingReady;
        refreshAvailability();
    }
}

// The order matters: waiting for Lightroom outranks a failed start, which outranks a running
// session.
std::string KestruneUpdater::manualCheckTitle() const {
    if (waitingForLightroom) return "Finish Updating\u2026";
    if (!updaterStarted) return "Retry update check\u2026";
    if (sessionInProgress) return "Update status\u2026";
    return "Check for Updates\u2026";
}

std::optional<std::string> KestruneUpdater::manualDownloadURL() const {
    const auto host = updateHost();
    if (host.empty()) return std::nullopt;
    return "https://" + host + (preferredChannel.get() == KestruneReleaseChannel::beta ? "/testing/" : "/");
}

// ---- Channels

bool KestruneUpdater::canChangeChannel() const {
    return !sessionInProgress && !waitingForLightroom && !pendingInstallVersion && !requestedChannel.get() &&
           !discardChannelDownload;
}

// Saves the choice and changes the message, but neither rebuilds the controller nor checks;
// installOtherChannel does that.
void KestruneUpdater::setPreferredChannel(KestruneReleaseChannel channel) {
    if (channel == preferredChannel.get() || !canChangeChannel()) return;
    UserDefaults::standard().set(UpdateChannelPreference::kKey, std::string(toString(channel)));
    preferredChannel = channel;
    message = channel == KestruneReleaseChannel::beta
                  ? "Beta updates are shown. Check for updates to see the latest beta."
                  : "Stable updates are shown. Check for updates to see the latest release.";
}

bool KestruneUpdater::canSwitchChannel() const {
    return configured() && canCheck && controller && !controller->updater().sessionInProgress() &&
           !waitingForLightroom && !requestedChannel.get() && !discardChannelDownload &&
           preferredChannel.get() != installedChannel();
}

void KestruneUpdater::installOtherChannel() {
    if (!canSwitchChannel()) return;
    // Set before the rebuild, so that versionComparator already sees the request if the new
    // updater asks while starting. channelSessionActive later tells didFinishCycle that this
    // controller must be replaced.
    requestedChannel = preferredChannel.get();
    channelSessionActive = true;
    rebuildController();
    if (!controller) {
        requestedChannel = std::nullopt;
        return;
    }
    Platform::current().application.activate(true);
    skippedUpdates.noteBeforeManualCheck();
    controller->checkForUpdates(this);
}

// Replaces the controller left over from a channel switch, but not while a session, a request or
// an installation still depends on it. If it returns early the flag stays set, and the next manual
// check tries again.
void KestruneUpdater::restoreInstalledChannelControllerIfNeeded() {
    if (!discardChannelDownload || !controller || controller->updater().sessionInProgress() ||
        requestedChannel.get() || waitingForLightroom || pendingInstallVersion) {
        return;
    }
    discardChannelDownload = false;
    // The rebuild would replace the session's last message with its own start message, so the text
    // is kept and put back.
    const std::string kept = message;
    rebuildController();
    message = kept;
}

// ---- Dialogs

void KestruneUpdater::presentStartupFailure() {
    Platform::current().application.activate(true);
    ShortcutDialog dialog;
    dialog.title = kStartFailed;
    dialog.detail = "Try again after restarting Kestrune or download the app manually. Your photos and settings are "
                    "preserved.";
    dialog.cancelLabel = "Close";
    // Without a download page the dialog is only acknowledged.
    if (auto page = manualDownloadURL()) {
        dialog.confirmLabel = "Download manually\u2026";
        dialog.confirm = [page = *page] { Platform::current().workspace.open(page); };
    }
    (void)ShortcutDialogPresenter::runModal(dialog);
}

// Returns true only when the user confirms; any other outcome counts as Later.
bool KestruneUpdater::confirmLightroomQuit() {
    Platform::current().application.activate(true);
    ShortcutDialog dialog;
    dialog.title = "Finish updating Kestrune?";
    dialog.detail = "Lightroom must close to install the update. The current Undo/Redo history will end. Kestrune will "
                    "update the plug-in and reopen Lightroom afterwards. Choose Later to continue after Lightroom closes "
                    "normally, without reopening it automatically.";
    dialog.confirmLabel = "Close Lightroom and Update";
    dialog.cancelLabel = "Later";
    // No confirm action: the answer is read here.
    dialog.answeredByCaller = true;
    return ShortcutDialogPresenter::runModal(dialog).kind == ShortcutDialog::Outcome::Kind::confirm;
}

// ---- The Lightroom hand-off

bool KestruneUpdater::lightroomRuns() const {
    return !Platform::current().workspace.runningApplications(LightroomClassic::kBundleIdentifier).empty();
}

void KestruneUpdater::requestLightroomQuit() {
    auto& platform = Platform::current();
    // The return is prepared before Lightroom is asked to quit, so the record is in place by the
    // time it closes. Without a pending version nothing is prepared.
    if (pendingInstallVersion) {
        UpdateLightroomReturn::shared().prepare(*pendingInstallVersion, std::string(toString(effectiveChannel())),
                                                platform.clock.now());
    }
    for (const auto& lightroom : platform.workspace.runningApplications(LightroomClassic::kBundleIdentifier)) {
        lightroom->activate(true);
        lightroom->terminate();
    }
}

void KestruneUpdater::handoffStateChanged(LightroomUpdateHandoff::State state) {
    // Both waiting and requestingQuit count as waiting. Going idle leaves the message alone and
    // removes the termination observer.
    waitingForLightroom = state != LightroomUpdateHandoff::State::idle;
    switch (state) {
    case LightroomUpdateHandoff::State::waiting:
        message = "The update is ready. Close Lightroom now, or keep working until it closes.";
        break;
    case LightroomUpdateHandoff::State::requestingQuit:
        message = "Waiting for Lightroom to close. Complete its dialogs to continue the update.";
        break;
    case LightroomUpdateHandoff::State::idle: stopHostObservation(); break;
    }
}

// Created on first use. This object owns the hand-off, so its callbacks hold weak pointers to
// avoid an ownership cycle; once the updater has gone, the two questions answer false.
LightroomUpdateHandoff& KestruneUpdater::relaunchHandoff() {
    if (!handoff_) {
        std::weak_ptr<KestruneUpdater> weak = weak_from_this();
        handoff_ = std::make_unique<LightroomUpdateHandoff>(
            [weak] {
                auto self = weak.lock();
                return self && self->lightroomRuns();
            },
            [weak] {
                auto self = weak.lock();
                return self && self->confirmLightroomQuit();
            },
            [weak] {
                if (auto self = weak.lock()) self->requestLightroomQuit();
            },
            [weak](LightroomUpdateHandoff::State state) {
                if (auto self = weak.lock()) self->handoffStateChanged(state);
            });
    }
    return *handoff_;
}

void KestruneUpdater::stopHostObservation() {
    if (terminationObserver) Platform::current().workspaceNotifications.removeObserver(terminationObserver);
    // Clearing the handle lets shouldPostponeRelaunch register an observer again for a later
    // update.
    terminationObserver.reset();
}

// ---- The framework's questions

bool KestruneUpdater::isOwn(const Updater& updater) const { return controller && &controller->updater() == &updater; }

std::optional<std::string> KestruneUpdater::feedURL(Updater& updater) {
    if (!isOwn(updater) || !configured()) return std::nullopt;
    return feedURL(effectiveChannel());
}

std::set<std::string> KestruneUpdater::allowedChannels(Updater&) {
    if (effectiveChannel() == KestruneReleaseChannel::beta) return {"beta"};
    return {};
}

// Supplies the special comparator only while a switch to a channel other than the installed one is
// requested. With build 120 installed, the other channel's build 120 then compares as newer; in
// other cases the result is null.
std::shared_ptr<VersionComparator> KestruneUpdater::versionComparator(Updater& updater) {
    if (isOwn(updater) && requestedChannel.get() && *requestedChannel.get() != installedChannel()) {
        return std::make_shared<ChannelSwitchVersionComparator>(installedBuild());
    }
    return nullptr;
}

// None means permission. Another controller's updater is refused, and so is an item from the wrong
// channel, even if the feed listed it.
std::optional<UpdateError> KestruneUpdater::mayProceed(Updater& updater, const UpdateFeedItem& item) {
    if (isOwn(updater) && accepts(effectiveChannel(), item.channel)) return std::nullopt;
    return channelRefusal();
}

void KestruneUpdater::didFindValidUpdate(Updater& updater, const UpdateFeedItem&) {
    if (!isOwn(updater)) return;
    if (requestedChannel.get()) {
        message = "The selected version is available.";
    } else {
        message = preferredChannel.get() == KestruneReleaseChannel::beta ? "A new beta version is available."
                                                                          : "A new version is available.";
    }
}

void KestruneUpdater::userDidMakeChoice(Updater& updater, UpdateChoice choice, const UpdateFeedItem& item) {
    if (!isOwn(updater)) return;
    // Dismissing keeps the saved skip state for didFinishCycle to restore, while installing or
    // skipping discards it. The message stays as it is while an installation is pending.
    if (choice == UpdateChoice::dismiss) {
        if (!waitingForLightroom && !pendingInstallVersion) message = kReady;
        return;
    }
    skippedUpdates.saved.reset();
    if (choice == UpdateChoice::skip) message = "Version " + item.displayVersion + " skipped.";
}

void KestruneUpdater::willDownloadUpdate(Updater& updater, const UpdateFeedItem&) {
    if (isOwn(updater)) message = "Downloading a Kestrune update\u2026";
}

bool KestruneUpdater::willInstallOnQuit(Updater& updater, const UpdateFeedItem& item, std::function<void()> installNow) {
    if (!isOwn(updater) || !updater.automaticallyDownloadsUpdates() || !accepts(effectiveChannel(), item.channel)) {
        return false;
    }
    // Queued rather than called here, so the installation starts after this callback has returned
    // true to the framework.
    Platform::current().mainLoop.async(std::move(installNow));
    return true;
}

void KestruneUpdater::didNotFindUpdate(Updater& updater) {
    if (!isOwn(updater)) return;
    // channelSessionActive stays set, so didFinishCycle still replaces the controller after a
    // switch that found nothing.
    requestedChannel = std::nullopt;
    message = "No new updates found.";
}

void KestruneUpdater::didAbort(Updater& updater, const UpdateError&) {
    if (!isOwn(updater)) return;
    requestedChannel = std::nullopt;
    auto& handoff = relaunchHandoff();
    handoff.completion = nullptr;
    // Marking the prompt as offered stops one that shouldPostponeRelaunch has queued but not yet
    // shown. The idle state and the cleared version then lift the block on channel changes.
    handoff.promptOffered = true;
    handoff.stateChanged(LightroomUpdateHandoff::State::idle);
    pendingInstallVersion.reset();
    UpdateLightroomReturn::shared().forget();
    message = kAborted;
}

// Returns true to hold the relaunch back and false to let it go ahead. An accepted relaunch is
// handed to the hand-off, which is tried again whenever an application terminates; the prompt
// follows on a later turn.
bool KestruneUpdater::shouldPostponeRelaunch(Updater& updater, const UpdateFeedItem& item,
                                             std::function<void()> relaunch) {
    if (!isOwn(updater)) return true;
    if (!accepts(effectiveChannel(), item.channel)) {
        message = "Finish the current installation before switching channels.";
        return true;
    }
    // Recorded before the hand-off begins, because requestLightroomQuit reads it to prepare the
    // return.
    pendingInstallVersion = item.version;
    auto& handoff = relaunchHandoff();
    if (!handoff.postpone(std::move(relaunch))) return false;
    std::weak_ptr<KestruneUpdater> weak = weak_from_this();
    if (!terminationObserver) {
        terminationObserver = Platform::current().workspaceNotifications.addObserver(
            kWorkspaceDidTerminateApplication, nullptr, DeliveryQueue::main, [weak](const Notification&) {
                if (auto self = weak.lock()) self->relaunchHandoff().resumeIfSafe();
            });
    }
    Platform::current().mainLoop.async([weak] {
        auto self = weak.lock();
        if (!self) return;
        auto& held = self->relaunchHandoff();
        // An abort or an earlier prompt may have come before this turn, and then nothing more is
        // shown.
        if (held.promptOffered) return;
        held.promptOffered = true;
        held.presentPrompt();
    });
    return true;
}

void KestruneUpdater::didFinishCycle(Updater& updater, const std::optional<UpdateError>&) {
    if (!isOwn(updater)) return;
    skippedUpdates.restoreIfCleared();
    // While an update waits to be installed the channel request must survive, since the effective
    // channel is still tested before the relaunch.
    if (waitingForLightroom || pendingInstallVersion) return;
    requestedChannel = std::nullopt;
    if (!channelSessionActive) return;
    channelSessionActive = false;
    discardChannelDownload = true;
    std::weak_ptr<KestruneUpdater> weak = weak_from_this();
    Updater* finished = &updater;
    // The rebuild waits for a later turn because it would release the controller whose updater is
    // making this call. `finished` is only compared as an address, never followed, so it may
    // outlive its updater.
    Platform::current().mainLoop.async([weak, finished] {
        auto self = weak.lock();
        if (self && self->controller && &self->controller->updater() == finished) {
            self->restoreInstalledChannelControllerIfNeeded();
        }
    });
}

// ---- Support lines

std::vector<std::string> KestruneUpdater::diagnosticLines() const {
    return {
        std::string("Updates: shows ") + toString(preferredChannel.get()) + ", installed " + installedVersionText() +
            " is a " + toString(installedChannel()) + " build, configured: " + updaterYesNo(configured()) +
            ", started: " + updaterYesNo(updaterStarted) + ", checks automatically: " + updaterYesNo(automaticChecks) +
            ", installs automatically: " + updaterYesNo(automaticUpdates),
        std::string("Update state: session in progress ") + updaterYesNo(sessionInProgress) + ", waiting for Lightroom " +
            updaterYesNo(waitingForLightroom) + ", pending install " + pendingInstallVersion.value_or("none") +
            ", last message: " + message.get(),
    };
}

}  // namespace kestrune

#undef KESTRUNE_UPDATE_HOST
