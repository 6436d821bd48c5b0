// Copying the recorded edits: readiness, the help text, the copy command and its dispatch, and the
// request file.

#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Observation/LightroomDevelopModule.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Kestrune/Interface/TopHintPanel.hpp"
#include "Kestrune/Sync/SyncClickFeedback.hpp"
#include "Kestrune/Sync/SyncExclusionCatalog.hpp"
#include "Kestrune/Sync/SyncExclusionPreferences.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"

#include <algorithm>

namespace kestrune {
namespace {

AnalyticsAction copyAction(bool all) { return all ? AnalyticsAction::allSync : AnalyticsAction::recordedSync; }

// What the platform says when a file cannot be written.
std::string writeFailure(const std::filesystem::path& path) {
    return "The file \u201c" + path.filename().string() + "\u201d couldn\u2019t be saved in the folder \u201c" +
           path.parent_path().filename().string() + "\u201d.";
}

}  // namespace

// Says nothing about how many photos are selected; `blockedCopyReason` adds the need for at least
// two.
bool TrackedEditsService::canRequestSyncAll() const {
    return developModuleAvailable && available && supportsFullSync && !paused && !busy && !initiating && !dispatchPending &&
           !autoSyncActive && !token;
}

bool TrackedEditsService::canRequestSync() const { return canRequestSyncAll() && count > 0; }

// Returns nothing when the copy may start, otherwise the text to show. The order decides which
// reason wins when several apply: work in progress, then the module, the plug-in, and last the
// selection and content. It is not a plain query, since it can update `autoSyncActive` and the
// visual state.
std::optional<std::string> TrackedEditsService::blockedCopyReason(bool all) {
    if (busy || initiating || dispatchPending || token) return kWaitMessage;
    // Asks for the module's current availability instead of relying on the stored
    // `developModuleAvailable`, which may lag behind.
    switch (LightroomDevelopModule::currentAvailability()) {
    case LightroomDevelopModule::Availability::develop: break;
    case LightroomDevelopModule::Availability::unknown: return LightroomMenuService::kNotRespondingMessage;
    case LightroomDevelopModule::Availability::otherModule:
    case LightroomDevelopModule::Availability::lightroomNotRunning: return LightroomMenuService::kDevelopOnlyMessage;
    }
    if (!available || !supportsFullSync) {
        if (!error->empty()) return error.get();
        return available ? kRestartForSyncLogicMessage : kWaitingForPluginMessage;
    }
    // The stored auto sync flag would block the copy, so it is read afresh first. An unreadable
    // value gives the refresh message; a value of false lifts the block and lets the checks below
    // go on.
    if (autoSyncActive && selected >= 2 && freshNativeAutoSyncForCopy) {
        auto fresh = freshNativeAutoSyncForCopy();
        if (!fresh) return kStateRefreshMessage;
        autoSyncActive = *fresh;
        refreshVisualState(true);
        if (!*fresh && paused) return kStateRefreshMessage;
    }
    // A copy needs photos to copy to: with one photo selected the reason below is given.
    if ((all ? canRequestSyncAll() : canRequestSync()) && selected >= 2) return std::nullopt;
    if (autoSyncActive) return kAutoSyncOnMessage;
    if (paused) return kPausedMessage;
    if (selected <= 1) return kSelectPhotosMessage;
    if (!error->empty()) return error.get();
    return kNothingToCopyMessage;
}

// Covers much the same states as `blockedCopyReason`, but only from stored values and without
// changing anything, so it can be called each time the button's model is built.
std::string TrackedEditsService::help() const {
    if (dispatchPending) return error->empty() ? std::string(kWaitMessage) : error.get();
    if (!developModuleAvailable) {
        return pluginSilent ? LightroomMenuService::kNotRespondingMessage : LightroomMenuService::kDevelopOnlyMessage;
    }
    if (selected == 1) return kSelectPhotosMessage;
    if (autoSyncActive) return kAutoSyncOnMessage;
    if (!error->empty()) return error.get();
    if (!available) return kWaitingForPluginMessage;
    if (!supportsFullSync) return kRestartForSyncLogicMessage;
    if (allSettingsMode) return kAllSettingsHelp;
    // Edits are recorded but none can be listed, so the status text replaces a misleading
    // "Recorded parameters: 0".
    if (count > 0 && displayCount == 0 && !recordedListStatus->empty()) return recordedListStatus.get();
    return "Recorded parameters: " + std::to_string(std::max<std::int64_t>(displayCount, 0)) +
           ". Option switches the button action.";
}

// Writes the text as it stands, without registering it in `syncDispatch`. A failed write shows up
// only in `error`, as nothing is returned.
void TrackedEditsService::command(const std::string& message) {
    const auto path = directory_ / LightroomPlugin::kRequestFile;
    if (!Files::writeAtomically(path, message)) error = writeFailure(path);
}

// Logs the blocked result and shows nothing to the user; callers that have something to explain
// show a hint first.
void TrackedEditsService::refuse(bool all) {
    AnalyticsService::shared().action(AnalyticsName::syncResult, copyAction(all), AnalyticsOutcome::blocked);
}

// Runs the checks again even though the button has asked already, so a direct caller is held to
// the same rules. Each early exit goes through `refuse`, which pairs the logged start with a
// blocked result.
void TrackedEditsService::sync(bool all, bool withoutMasks) {
    auto& platform = Platform::current();
    auto& analytics = AnalyticsService::shared();
    // 1 and 2.
    analytics.action(AnalyticsName::syncAttempted, copyAction(all), AnalyticsOutcome::started);
    if (blockedCopyReason(all)) return refuse(all);

    // 3. The user's exclusions.
    const auto excluded = SyncExclusionPreferences::load(UserDefaults::standard());
    std::set<std::string> others;
    for (const auto& id : excluded) {
        // These four ids have flags of their own in the command; the rest travel as a list of
        // names at its end.
        if (id != "transform" && id != "crop" && id != "remove" && id != "masks") others.insert(id);
    }
    // True means masks are left out, either for this click or by the user's exclusions.
    const bool masks = withoutMasks || excluded.count("masks") > 0;

    // 4 and 5. The Lightroom process and the plug-in run the request goes to.
    auto running = LightroomClassic::runningApplications();
    if (running.empty()) return refuse(all);
    const int host = running.front()->processIdentifier();
    auto generation = LightroomPlugin::readGeneration(directory_);
    if (!generation) return refuse(all);

    // 6. Ids beyond the fixed four only once the plug-in's run knows the current exclusions.
    if (!others.empty()) {
        auto schema = readText(LightroomPlugin::kExclusionsSchemaFile);
        // The schema file must hold exactly the generation of the current plug-in run; one left by
        // an earlier run does not count.
        if (!schema || *schema != *generation) {
            TopHintPanel::shared().show(kRestartForExclusionsHint, kHintSeconds);
            return refuse(all);
        }
    }

    // 7. The action word; all settings need one group left to copy.
    std::string action = all ? "syncAll" : "sync";
    if (all) {
        const auto& roots = SyncExclusionCatalog::shared().roots();
        // The empty check matters because `all_of` is true for an empty range, which would refuse
        // the copy when the catalog has no groups. A click without masks counts the masks group as
        // excluded.
        const bool everyGroup = !roots.empty() && std::all_of(roots.begin(), roots.end(), [&](const auto& root) {
            return excluded.count(root.id) > 0 || (masks && root.id == "masks");
        });
        if (everyGroup) {
            TopHintPanel::shared().show(kAllExcludedHint, kHintSeconds);
            return refuse(all);
        }
    }

    // 8. The copy command.
    auto flag = [&](const char* id) { return excluded.count(id) ? "1" : "0"; };
    // Recorded edits with only crop excluded give "sync|0|1|0"; excluding masks too gives
    // "sync|0|1|0|1".
    std::string commandText = action + "|" + flag("transform") + "|" + flag("crop") + "|" + flag("remove");
    if (masks) {
        commandText += "|1";
    } else if (!others.empty()) {
        // Holds the masks position open so the id list stays in the sixth field: with crop, curve
        // and profile excluded the command is "sync|0|1|0|0|curve,profile".
        commandText += "|0";
    }
    if (!others.empty()) {
        commandText += "|";
        bool first = true;
        for (const auto& id : others) {  // a std::set is in ascending text order
            if (!first) commandText += ",";
            commandText += id;
            first = false;
        }
    }

    // 9 and 10. One request at a time, written whole.
    auto message = syncDispatch.begin(commandText, *generation, host, platform.clock.uptime());
    if (!message) return refuse(all);
    const auto path = directory_ / LightroomPlugin::kRequestFile;
    if (!Files::writeAtomically(path, *message)) {
        // The request was registered by `begin` but did not reach the file, so it is dropped;
        // otherwise it would remain as the request in progress.
        syncDispatch.clear();
        refuse(all);
        error = writeFailure(path);
        return;
    }
    analytics.syncStarted(*message, all);
    // Set only after the write succeeded. Either flag blocks another copy, and the timer below
    // clears just `initiating`, so copying stays blocked for as long as `dispatchPending` is set.
    dispatchPending = true;
    initiating = true;
    SyncClickFeedback::shared().acknowledge();
    // The timer may fire after the service is gone, so it holds a weak reference and checks it
    // before using `this`.
    std::weak_ptr<bool> alive = alive_;
    platform.mainLoop.asyncAfter(kInitiatingDuration, [this, alive] {
        if (alive.lock()) initiating = false;
    });
}

}  // namespace kestrune
