// The widget's visual state (the visual selection, the derivation and the presentation gate) and
// the recorded update emphasis.

#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Kestrune/Observation/NativeDevelopPresentationReader.hpp"
#include "Kestrune/Sync/SyncExclusionCatalog.hpp"
#include "Kestrune/Sync/SyncExclusionPreferences.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Kestrune/Widget/VisualSelectionSnapshot.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Uuid.hpp"

namespace kestrune {

bool TrackedEditsService::lightroomFrontmost() const {
    return LightroomClassic::frontmost() != nullptr;
}

void TrackedEditsService::readVisualSelection() {
    // The generation exactly as written: a line break after it is not this run's name.
    auto generation = readText(LightroomPlugin::kGenerationFile);
    if (generation && Uuid::parse(*generation)) {
        if (*generation != visualGeneration) {
            visualGeneration = *generation;
            visualSelectionText.clear();
        }
        if (auto text = readText(LightroomPlugin::kVisualSelectionFile);
            text && VisualSelectionSnapshot::parse(*text, visualGeneration, Platform::current().clock.now())) {
            visualSelectionText = *text;
        }
    }
    refreshVisualState(true);
}

void TrackedEditsService::refreshVisualState(bool requestNative) {
    auto& clock = Platform::current().clock;
    // 1 and 2. The service's state, with the selection of a fresh visual report of this photo.
    WidgetVisualState state{selected, displayCount, autoSyncActive, allSettingsMode, false};
    if (available && !currentPhotoIdentity->empty()) {
        if (auto snapshot = VisualSelectionSnapshot::parse(visualSelectionText, visualGeneration, clock.now())) {
            if (snapshot->owner == currentPhotoIdentity.get()) {
                state.selected = snapshot->selected;
            } else {
                state.count = 0;
            }
        }
    }
    // 3. While a Command hold switches Auto Sync for a moment, the state before it counts.
    if (temporaryAutoSyncOriginal) state.autoSyncActive = *temporaryAutoSyncOriginal;
    // 4.
    const bool quiet = !paused && !busy && !initiating && !dispatchPending && !token;
    state.copyEnabled = developModuleAvailable && available && supportsFullSync && (allSettingsMode || count >= 1) &&
                        selected >= 2 && quiet && !state.autoSyncActive && state.selected >= 2;
    // 5. The gate waits for Lightroom only in its quiet, in-front condition.
    const bool bypass = !(developModuleAvailable && available && supportsFullSync && error->empty() && quiet &&
                          lightroomFrontmost());
    // 6.
    auto& gate = visualPresentationGate;
    if (temporaryAutoSyncOriginal && gate.shown && gate.shownMode) {
        gate.shown->autoSyncActive = *temporaryAutoSyncOriginal;
        gate.shownMode->autoSync = gate.shown->selected > 1 && *temporaryAutoSyncOriginal;
        gate.pendingMode.reset();
        gate.pendingAt.reset();
    }
    // 7 to 10.
    if (requestNative && !bypass) nativePresentationReader->request(currentPhotoIdentity, visualGeneration);
    WidgetVisualState result =
        gate.project(state, currentPhotoIdentity, visualGeneration, nativePresentationSample, bypass, clock.uptime());
    if (temporaryAutoSyncOriginal) result.autoSyncActive = *temporaryAutoSyncOriginal;
    publishVisualState(result);
}

void TrackedEditsService::publishVisualState(const WidgetVisualState& state) {
    if (visualState.get() != state) visualState = state;
}

std::vector<bool> TrackedEditsService::exclusionFeedbackState() const {
    const auto& defaults = UserDefaults::standard();
    auto stored = SyncExclusionPreferences::storedValues(defaults);
    if (exclusionFeedbackMemo_ && exclusionFeedbackMemo_->stored == stored) return exclusionFeedbackMemo_->flags;
    const auto excluded = SyncExclusionPreferences::load(defaults);
    std::vector<bool> flags;
    const auto& options = SyncExclusionCatalog::shared().options();
    flags.reserve(options.size());
    for (const auto& option : options) flags.push_back(excluded.count(option.id) > 0);
    exclusionFeedbackMemo_ = ExclusionFeedbackMemo{std::move(stored), flags};
    return flags;
}

std::optional<RecordedUpdateFeedback::Context> TrackedEditsService::recordedFeedbackContext() const {
    if (!available || !supportsFullSync || paused || busy || initiating || dispatchPending || autoSyncActive || token ||
        !error->empty()) {
        return std::nullopt;
    }
    auto snapshot = VisualSelectionSnapshot::parse(visualSelectionText, visualGeneration, Platform::current().clock.now());
    if (!snapshot || snapshot->owner != currentPhotoIdentity.get()) return std::nullopt;
    return RecordedUpdateFeedback::Context{currentPhotoIdentity, visualGeneration, exclusionFeedbackState(),
                                           snapshot->selected};
}

void TrackedEditsService::refreshRecordedUpdateEmphasis() {
    auto context = visualPresentationGate.holding ? std::nullopt : recordedFeedbackContext();
    const double emphasis = recordedUpdateFeedback.emphasis(context, Platform::current().clock.uptime());
    if (emphasis != recordedUpdateEmphasis.get()) recordedUpdateEmphasis = emphasis;
}

}  // namespace kestrune
