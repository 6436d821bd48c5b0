// The Synchronize Settings automation of the tracked-edits service: taking the plug-in's native
// sync request, the 0.03 s stage machine that validates, covers Lightroom, opens the dialog from
// Develop's Settings menu, sets its checkboxes, submits it and confirms that it closed, and the one
// reply that ends every run.

#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Kestrune/Sync/SyncPreparationCover.hpp"
#include "Kestrune/Widget/NativeSyncElement.hpp"
#include "Kestrune/Widget/TrackedEditsLog.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Kestrune/Widget/TrackedNativeRequest.hpp"
#include "Platform/Files.hpp"
#include "Platform/Logger.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"

#include <QPushButton>
#include <algorithm>
#include <functional>
#include <system_error>

namespace kestrune {
namespace {

// Drives a native sync through numbered stages on a repeating timer that runs from
// takeNativeRequest to finish. The usual path is 0, 9 (plug-in validates), 8 (cover), 10 (menu), 1
// (reset checkboxes), 2 (set and check them), 20 (last checks and submit) and 3 (confirm closing);
// 4 waits on Paste Settings and 5 on a dialog handed to the user. Each tick looks at the dialogs
// afresh, and a step that cannot act yet is tried again on the next one. A set token marks a run
// in progress, and deadline bounds its stages except 4 and 5.
bool preparing(int stage) { return stage == 1 || stage == 2 || stage == 20; }

// The error_code overload keeps a missing file or a refused removal from throwing.
void removeQuietly(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
}

}  // namespace

// Made on first use and kept for later runs; even a plain hide() creates it.
SyncPreparationCover& TrackedEditsService::preparationCover() {
    if (!preparationCover_) preparationCover_ = std::make_unique<SyncPreparationCover>();
    return *preparationCover_;
}

// Returns true only after answering an invalid request, which makes the poll end its pass. An
// accepted request returns false, just as no request does, and shows itself by token being set.
bool TrackedEditsService::takeNativeRequest() {
    const auto path = directory_ / LightroomPlugin::kNativeFile;
    std::error_code failure;
    // symlink_status does not follow a link, so a link is answered as an invalid request and the
    // removal below takes the link, not its target.
    const auto status = std::filesystem::symlink_status(path, failure);
    if (failure || status.type() == std::filesystem::file_type::not_found) return false;
    // A request is a small UTF-8 text. One that is larger, not UTF-8 or not a regular file can
    // never become readable; it is answered like any invalid request, so the plug-in stops waiting.
    std::optional<TrackedNativeRequest> request;
    if (status.type() == std::filesystem::file_type::regular) {
        const auto size = std::filesystem::file_size(path, failure);
        if (failure) return false;
        if (size <= kMaximumNativeRequestSize) {
            auto bytes = Files::readRegularFile(path, kMaximumNativeRequestSize);
            if (!bytes) return false;  // unreadable for now: left for a later pass
            if (Unicode::isValidUtf8(*bytes)) request = TrackedNativeRequest::parse(*bytes);
        }
    } else if (status.type() != std::filesystem::file_type::symlink) {
        // Something else at this path, such as a directory, is left in place and gets no reply.
        return false;
    }
    if (!request) {
        trackedEditsLog().error("invalid native sync request answered");
        // No token could be read from the request, so the reply is a fixed text.
        command(kInvalidNativeReply);
        removeQuietly(path);
        refreshVisualState(true);
        return true;
    }
    // Removed at once, so that a later poll does not take the same request again when this run is
    // over.
    removeQuietly(path);
    token = request->token;
    manualNativeSync = request->manual();
    manualSubmitted = false;
    nativeSubmitFrame.reset();
    syncAll = request->copiesAll();
    nativeWithoutMasks = request->withoutMasks();
    excludedSections.clear();
    if (request->excludeTransform) excludedSections.emplace_back("Transform");
    if (request->excludeCrop) excludedSections.emplace_back("Crop");
    if (request->excludeRetouch) excludedSections.emplace_back("Remove");
    excludedNativeOptions = request->exclusionOptions;
    expectsMaskDecision = request->expectsMaskDecision;
    // Keeps the request's word for the whole run, while observeDialogInput may work out
    // expectsMaskDecision anew from the checkboxes the user left set.
    manualRecipientMasks = request->expectsMaskDecision;
    names = request->masks;
    stage = 0;
    auto& platform = Platform::current();
    deadline = platform.clock.uptime() + kNativeStageLimit;
    // Two timers must not drive the same run, so one that is left over goes first.
    if (nativeTimer) nativeTimer->cancel();
    std::weak_ptr<bool> alive = alive_;
    // The lambda holds a plain this: the weak pointer covers a service already destroyed, and the
    // token test covers a tick that comes after finish.
    nativeTimer = platform.mainLoop.scheduleTimer(kNativeInterval, true, RunLoopMode::defaultMode, [this, alive] {
        if (alive.lock() && token) advanceNative();
    });
    return false;
}

void TrackedEditsService::requestValidation() {
    if (!token) return;
    // An old answer goes before the command is sent. The other way round, the plug-in's new answer
    // could be the one removed.
    removeQuietly(directory_ / kValidationFile);
    command("validate:" + *token);
    // The limit grows with the selection once selected times kValidationPerPhoto exceeds
    // kNativeStageLimit; with nothing selected the fixed limit holds.
    const double limit = std::max(kNativeStageLimit, kValidationPerPhoto * static_cast<double>(selected.get()));
    deadline = Platform::current().clock.uptime() + limit;
    stage = 9;
}

// The result of the press is dropped, as the callers end the run either way.
void TrackedEditsService::pressCancel(const AXElementRef& dialog) { NativeSyncElement::press(firstButton(dialog, "Cancel")); }

// Hands the prepared dialog to the user: the cover goes, and stage 5 has no time limit. From here
// observeDialogInput watches for Cancel and submit.
void TrackedEditsService::showManualNativeSync() {
    preparationCover().finishPreparation();
    preparationCover().hide();
    technicalWindow.stop();
    stage = 5;
    syncAbsentSince.reset();
}

// An empty reason means that the dialogs closed, and the reply is done or cancelled with the
// token. Another reason is sent as failed with its text. A second call finds no token and sends
// nothing.
void TrackedEditsService::finish(const std::string& reason) {
    auto& platform = Platform::current();
    // 1. After a failure while the dialog is being prepared nothing may be applied.
    if (!reason.empty() && preparing(stage)) {
        // This has to come before the reset below, which puts stage back to 0. In stage 3 the
        // dialog was already submitted, so nothing is pressed here.
        auto running = LightroomClassic::runningApplications();
        if (!running.empty()) {
            auto application = platform.accessibilityElements.createApplication(running.front()->processIdentifier());
            if (auto found = dialog("Synchronize Settings", application)) pressCancel(found);
        }
    }
    // 2.
    technicalWindow.stop();
    preparationCover().hide();
    syncAbsentSince.reset();
    if (nativeTimer) nativeTimer->cancel();
    nativeTimer.reset();
    // 3. Exactly one reply per run.
    if (token) {
        if (!reason.empty()) {
            trackedEditsLog().error("native sync failed: %{public}s", {reason});
            command("failed:" + reason);
        } else {
            // done says that the dialogs closed and no Cancel was noticed, not that Lightroom
            // applied the settings.
            command((nativeCancelled ? "cancelled:" : "done:") + *token);
        }
    }
    // 4.
    token.reset();
    stage = 0;
    nativeCancelled = false;
    nativeCancelFrame.reset();
    manualNativeSync = false;
    manualSubmitted = false;
    manualRecipientMasks = false;
    nativeSubmitFrame.reset();
    syncDialog.reset();
}

void TrackedEditsService::startCover(int pid) {
    std::weak_ptr<bool> alive = alive_;
    const std::string remembered = token.value_or(std::string());
    // The cover's callbacks remember the run that showed it. If that run was A and the token is
    // now B, or there is none, current() is false and the late callback does nothing.
    auto current = [this, alive, remembered] { return alive.lock() && token == std::optional<std::string>(remembered); };
    preparationCover().show(
        pid,
        [this, current] {
            if (current()) finish(kCoverCancelledReason);
        },
        [this, alive, current](bool shown) {
            // Stage 8 is left on the first answer, so a repeated one has no effect.
            if (!current() || stage != 8) return;
            if (!shown) return finish(kCoverFailedReason);
            // One new limit for what follows: opening the menu, setting the checkboxes, submitting
            // and confirming share it, since none of those steps renews it.
            deadline = Platform::current().clock.uptime() + kNativeStageLimit;
            stage = 10;
            Platform::current().mainLoop.async([this, current] {
                // The timer may have ticked before this block runs and moved the run on, hence the
                // second look at the stage.
                if (current() && stage == 10) advanceNative();
            });
        });
}

// The order within a tick matters. Paste Settings turns the stage to 4 before the time limit is
// tested, so a question that appears at the last moment is not cut off, and advanceStage sees only
// a run that is still within its limit.
void TrackedEditsService::advanceNative() {
    auto& platform = Platform::current();
    const double now = platform.clock.uptime();
    // 1. Lightroom.
    auto running = LightroomClassic::runningApplications();
    if (running.empty()) return finish(kLightroomClosedReason);
    auto application = platform.accessibilityElements.createApplication(running.front()->processIdentifier());

    // 2. The dialogs, searched afresh.
    AXElementRef sync = dialog("Synchronize Settings", application);
    if (sync) syncDialog = sync;
    // While the checkboxes are being worked on, a search that misses the dialog falls back on the
    // last one seen, if that still answers to its title. Stages 3 and 5 must not do so, because
    // there a missing dialog is the sign that it closed.
    if (!sync && preparing(stage) && syncDialog && matches(syncDialog, "Synchronize Settings")) sync = syncDialog;
    const AXElementRef paste = dialog("Paste Settings", application);

    // 3. The cover lies over the dialog while it is prepared.
    if (paste) {
        // Paste Settings waits for the user's answer, so the cover must not lie over it.
        preparationCover().hide();
        coverAbsentSince.reset();
    } else if (sync && (preparing(stage) || stage == 3)) {
        coverAbsentSince.reset();
        preparationCover().orderFront();
    } else if (stage == 3) {
        if (!coverAbsentSince) coverAbsentSince = now;
        // The delay counts from the first tick without a dialog and starts over when one is seen,
        // so a single missed search does not uncover Lightroom.
        if (now - *coverAbsentSince >= kDialogGoneDelay) preparationCover().hide();
    } else {
        coverAbsentSince.reset();
    }

    // 4. Where the user's Cancel and Synchronize are.
    if ((stage == 3 || stage == 5) && paste) {
        stage = 4;
        nativeCancelFrame = nativeButtonFrame(paste, "Cancel");
    } else if (stage == 5 && sync) {
        nativeCancelFrame = nativeButtonFrame(sync, "Cancel");
        // Measured again on each tick, because the user can move the dialog between two clicks.
        nativeSubmitFrame = nativeButtonFrame(sync, "Synchronize");
    } else if (stage == 4 && paste) {
        nativeCancelFrame = nativeButtonFrame(paste, "Cancel");
    }

    // 5. The time limit.
    if (stage != 4 && stage != 5 && now > deadline) {
        // finish presses Cancel only in stages 1, 2 and 20, so a dialog still open in stage 3 is
        // cancelled here. The reason differs in stage 3 because a submitted dialog may have been
        // applied.
        if (sync) pressCancel(sync);
        return finish(stage == 3 ? kUnconfirmedReason : kTooLateReason);
    }

    // 6.
    advanceStage(application, sync, paste, now);
}

// Takes the run one step on at most per tick. A bare return means wait: the stage stays as it is
// and the next tick tries again. token is set on entry, as both callers of advanceNative test it
// first.
void TrackedEditsService::advanceStage(const AXElementRef& application, const AXElementRef& sync, const AXElementRef& paste,
                                       double now) {
    switch (stage) {
    case 0:
        // A dialog that is already open was not opened by this run, so the run gives way to it.
        if (sync || paste) return finish(kDialogOpenReason);
        return requestValidation();

    case 9: {
        if (sync || paste) return finish(kDialogOpenReason);
        auto answer = readText(kValidationFile);
        if (!answer) return;
        // Only an answer that carries this run's token counts. Another text is taken as not yet
        // answered and waited out until the time limit.
        if (*answer == "failed:" + *token) return finish(kSelectionChangedReason);
        if (*answer != "ok:" + *token) return;
        auto running = LightroomClassic::runningApplications();
        if (running.empty()) return finish(kLightroomClosedReason);
        running.front()->activate(true);
        // Set before startCover, because the callback of the cover acts only in stage 8.
        stage = 8;
        return startCover(running.front()->processIdentifier());
    }

    // The callback of the cover moves the run on to stage 10 or ends it; a tick only watches the
    // time limit.
    case 8: return;

    case 10: {
        auto menuBar = NativeSyncElement::element(application, AXAttribute::menuBar);
        if (!menuBar) return;
        AXElementRef settings;
        for (const auto& menu : children(menuBar)) {
            if (matches(menu, "Settings")) {
                settings = menu;
                break;
            }
        }
        if (!settings) return;
        const AXElementRef item = first(settings, [](const AXElementRef& element) { return matches(element, "Sync Settings..."); });
        if (!item) return;
        // A menu item that is disabled or refuses the press ends the run at once, unlike one that
        // is not found, which is looked for again.
        if (NativeSyncElement::boolean(item, AXAttribute::enabled) == std::optional<bool>(true) && NativeSyncElement::press(item)) {
            stage = 1;
            return;
        }
        return finish(kMenuReason);
    }

    case 1: {
        if (!sync) return;
        // Brings the dialog to a known start for stage 2: all on if only exclusions remain to be
        // cleared, all off if only the named masks are to be set.
        const char* label = syncAll ? "Check All" : "Check None";
        if (!NativeSyncElement::press(firstButton(sync, label))) return finish(std::string(kResetButtonReason) + label);
        stage = 2;
        return;
    }

    case 2: {
        if (!sync) return;
        if (syncAll) {
            // No list means that an exclusion could not be matched to its checkbox. Going on would
            // copy something the user excluded.
            auto excluded = excludedCheckboxes(sync);
            if (!excluded) return finish(kUnidentifiedExclusionReason);
            // An unreadable value counts as still checked and then fails the test before the
            // press. Values 1, 0, 1 take two ticks to clear, and a third finds them all at 0 and
            // moves on.
            auto checked = std::find_if(excluded->begin(), excluded->end(), [](const AXElementRef& checkbox) {
                return NativeSyncElement::integer(checkbox, AXAttribute::value) != std::optional<std::int64_t>(0);
            });
            if (checked == excluded->end()) {
                if (manualNativeSync) return showManualNativeSync();
                stage = 20;
                return;
            }
            // One checkbox per tick: the next tick reads the dialog again.
            const AXElementRef checkbox = *checked;
            if (NativeSyncElement::boolean(checkbox, AXAttribute::enabled) == std::optional<bool>(true) &&
                NativeSyncElement::integer(checkbox, AXAttribute::value) && NativeSyncElement::press(checkbox)) {
                return;
            }
            return finish("Lightroom could not deselect " + NativeSyncElement::text(checkbox, AXAttribute::title) +
                          ". No settings applied.");
        }
        const auto found = checkboxes(sync);
        if (manualNativeSync) {
            const auto zero = [](const AXElementRef& checkbox) {
                return NativeSyncElement::integer(checkbox, AXAttribute::value) == std::optional<std::int64_t>(0);
            };
            // The tests for empty lists are needed because all_of is true for an empty range, so a
            // dialog with no checkboxes found would pass as ready.
            const bool ready = !found.masks.empty() && !found.globals.empty() &&
                               std::all_of(found.masks.begin(), found.masks.end(), zero) &&
                               std::all_of(found.globals.begin(), found.globals.end(), [&](const AXElementRef& checkbox) {
                                   return zero(checkbox) || matches(checkbox, "Process Version");
                               });
            if (!ready) return finish(kManualMasksReason);
            return showManualNativeSync();
        }
        // The recorded masks.
        std::vector<std::string> titles;
        for (const auto& mask : found.masks) titles.push_back(NativeSyncElement::text(mask, AXAttribute::title));
        bool pressed = false;
        for (const auto& name : names) {
            // A name must fit exactly one checkbox. With the titles Sky, Sky and Face, the name
            // Sky is refused because the press could hit the wrong one; a missing name counts 0
            // and is refused too.
            if (std::count(titles.begin(), titles.end(), name) != 1) return finish("Cannot identify mask: " + name);
            const auto& mask = found.masks[static_cast<std::size_t>(std::find(titles.begin(), titles.end(), name) - titles.begin())];
            // Pressing a mask that is already set would clear it.
            if (NativeSyncElement::integer(mask, AXAttribute::value) == std::optional<std::int64_t>(1)) continue;
            if (!NativeSyncElement::press(mask)) return finish("Cannot select mask: " + name);
            pressed = true;
        }
        if (pressed) return;  // the next tick checks again
        // Reached only on a tick that pressed nothing. Both directions are compared: a mask set
        // without being named ends the run, and so does a named one that is not set.
        for (std::size_t i = 0; i < found.masks.size(); ++i) {
            const bool named = std::find(names.begin(), names.end(), titles[i]) != names.end();
            const bool set = NativeSyncElement::integer(found.masks[i], AXAttribute::value) == std::optional<std::int64_t>(1);
            if (set != named) return finish(kUnexpectedMaskReason);
        }
        // Masking and Process Version may stay on beside the masks; another global option that is
        // on would copy more than was asked for.
        for (const auto& option : checkboxes(sync).globals) {
            auto value = NativeSyncElement::integer(option, AXAttribute::value);
            if (value && *value != 0 && !matches(option, "Masking") && !matches(option, "Process Version")) {
                return finish(kUnexpectedOptionsReason);
            }
        }
        stage = 20;
        return;
    }

    case 20: {
        if (!sync || !token) return;
        // Read again just before the submit: a failed answer still stops the run here, although
        // stage 9 saw an ok.
        auto answer = readText(kValidationFile);
        if (!answer) return;
        if (*answer == "failed:" + *token) {
            pressCancel(sync);
            return finish(kSelectionChangedReason);
        }
        if (*answer != "ok:" + *token) return;
        if (syncAll) {
            // The checkboxes get a last look as well, since the dialog has been open for at least
            // a tick since stage 2 passed them.
            if (!exclusionsAreOff(sync)) return finish(kReselectedReason);
        } else if (auto issue = maskSelectionIssue(sync)) {
            return finish(*issue + "; no settings applied");
        }
        if (!NativeSyncElement::press(firstButton(sync, "Synchronize"))) return finish(kSubmitReason);
        // From here on finish no longer presses Cancel, and running out of time is reported as
        // unconfirmed instead of too late.
        stage = 3;
        syncAbsentSince.reset();
        preparationCover().finishPreparation();
        return;
    }

    case 3:
        // An expected mask question keeps the run here even with no dialog in sight, until Paste
        // Settings turns the stage to 4 or the time limit ends it.
        if (expectsMaskDecision || sync || paste) {
            syncAbsentSince.reset();
            return;
        }
        if (!syncAbsentSince) syncAbsentSince = now;
        // The dialogs must stay away for kDialogGoneDelay without a break, so one tick without
        // them does not end the run.
        if (now - *syncAbsentSince >= kDialogGoneDelay) finish();
        return;

    case 4:
        // Ends on the first tick without either dialog, with no delay; the reply is done unless a
        // Cancel was noted.
        if (!sync && !paste) finish();
        return;

    case 5:
        if (sync || paste) {
            syncAbsentSince.reset();
            return;
        }
        if (!syncAbsentSince) syncAbsentSince = now;
        if (now - *syncAbsentSince < kDialogGoneDelay) return;
        // After the user's own submit the run goes back to stage 3 with a new limit, which leaves
        // time for a mask question. A dialog that closed without a submit being seen counts as
        // cancelled.
        if (manualSubmitted && !nativeCancelled) {
            stage = 3;
            deadline = now + kNativeStageLimit;
            syncAbsentSince.reset();
            return;
        }
        nativeCancelled = true;
        finish();
        return;

    default: finish(kInvalidStateReason); return;
    }
}

}  // namespace kestrune
