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
#include "Platform/Unicode.hpp"

namespace kestrune {

// Parses once for each new pair of text and generation, then checks the age on every call, so a
// kept snapshot can expire without being parsed again. A text written at 100.0 is returned at
// 100.5 and gives null at 100.7. The pointer leads into the memo itself and holds until a call
// with another text or generation replaces the snapshot.
const VisualSelectionSnapshot* TrackedEditsService::VisualSelectionMemo::at(std::string_view givenText,
                                                                            std::string_view givenGeneration, double now) {
    if (!filled || text != givenText || generation != givenGeneration) {
        filled = true;
        text.assign(givenText);
        generation.assign(givenGeneration);
        snapshot.reset();
        // Judged at its own time of writing, a text passes every check that the time has no part in.
        const auto lines = Unicode::splitAtLineFeeds(text);
        // A text that fails here or in parse leaves the snapshot empty while filled stays true, so
        // asking again with the same text gives null without a second parse.
        if (auto time = lines.size() == 5 ? Unicode::parseDecimal(lines[2]) : std::nullopt) {
            writtenAt = *time;
            snapshot = VisualSelectionSnapshot::parse(text, generation, writtenAt);
        }
    }
    if (!snapshot) return nullptr;
    const double age = now - writtenAt;
    // A time of writing later than now gives a negative age and counts as no report.
    return age >= 0 && age <= VisualSelectionSnapshot::kMaximumAge ? &*snapshot : nullptr;
}

const VisualSelectionSnapshot* TrackedEditsService::storedVisualSelection(double now) const {
    return visualStoredMemo_.at(visualSelectionText, visualGeneration, now);
}

// Takes over the record's text when it parses for the current generation and is fresh. Otherwise
// the earlier text stays and runs out through its own age. The visual state is refreshed in either
// case, even when no usable generation was read.
void TrackedEditsService::readVisualSelection() {
    // The generation exactly as written: a line break after it is not this run's name.
    const GenerationMemo& generation = readGeneration();
    if (generation.text && generation.isUuid) {
        // The generation is replaced before the record is read, because the text below is checked
        // against visualGeneration. A text of the former run is dropped here, as it names another
        // generation.
        if (*generation.text != visualGeneration) {
            visualGeneration = *generation.text;
            visualSelectionText.clear();
        }
        if (auto text = visualSelectionRecord_.read();
            text && visualFileMemo_.at(*text, visualGeneration, Platform::current().clock.now())) {
            if (visualSelectionText != *text) visualSelectionText = *text;
        }
    }
    refreshVisualState(true);
}

// Builds the state from the service's fields, corrects it by the stored report and a held Command
// key, and passes it through the presentation gate before publishing. The order matters:
// copyEnabled needs the corrected selection and Auto Sync value, and the gate needs the finished
// state.
void TrackedEditsService::refreshVisualState(bool requestNative) {
    auto& clock = Platform::current().clock;
    // 1 and 2. The service's state, with the selection of a fresh visual report of this photo.
    WidgetVisualState state{selected, displayCount, autoSyncActive, allSettingsMode, false};
    if (available && !currentPhotoIdentity->empty()) {
        if (const auto* snapshot = storedVisualSelection(clock.now())) {
            if (snapshot->owner == currentPhotoIdentity.get()) {
                state.selected = snapshot->selected;
            } else {
                // A fresh report of another photo sets the shown count to zero but keeps the
                // service's own selection. With no fresh report, both values stay as the service
                // has them.
                state.count = 0;
            }
        }
    }
    // 3. While a Command hold switches Auto Sync for a moment, the state before it counts.
    if (temporaryAutoSyncOriginal) state.autoSyncActive = *temporaryAutoSyncOriginal;
    // 4.
    const bool quiet = !paused && !busy && !initiating && !dispatchPending && !token;
    // Both selections must reach two: with 3 in the service and 1 in the report, copying is off.
    // The test uses the service's count, not state.count, so the zero set above does not enter
    // into it.
    state.copyEnabled = developModuleAvailable && available && supportsFullSync && (allSettingsMode || count >= 1) &&
                        selected >= 2 && quiet && !state.autoSyncActive && state.selected >= 2;
    // 5. The gate waits for Lightroom only in its quiet, in-front condition.
    const bool bypass = !(developModuleAvailable && available && supportsFullSync && error->empty() && quiet &&
                          LightroomClassic::isFrontmost());
    // 6.
    auto& gate = visualPresentationGate;
    // What the gate already shows is rewritten to the value before the hold, and a pending mode is
    // discarded with its time. The shown mode has Auto Sync on only with more than one photo
    // selected: with 1 selected and an original value of true, it becomes false.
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
    // Set once more on the gate's result, so that the published state carries the value before the
    // hold whatever the gate returned.
    if (temporaryAutoSyncOriginal) result.autoSyncActive = *temporaryAutoSyncOriginal;
    publishVisualState(result);
}

void TrackedEditsService::publishVisualState(const WidgetVisualState& state) {
    if (visualState.get() != state) visualState = state;
}

// Within a pass the preferences are read once and later calls return the memo directly. Outside a
// pass each call reads the stored values, but rebuilds the list and flags only if those values or
// the catalog differ. The reference is to a member, whose content a later call may change.
const TrackedEditsService::ExclusionMemo& TrackedEditsService::exclusions() const {
    if (inPass_ && exclusionsReadInPass_) return exclusionMemo_;
    const auto& defaults = UserDefaults::standard();
    auto stored = SyncExclusionPreferences::storedValues(defaults);
    // A read outside a pass records false here, so it cannot pass for a read made within one.
    exclusionsReadInPass_ = inPass_;
    const auto& catalog = SyncExclusionCatalog::shared();
    // Equal stored values load equal ids from one catalog.
    if (exclusionMemo_.list && exclusionMemo_.catalog == &catalog && exclusionMemo_.stored == stored) return exclusionMemo_;
    const auto excluded = SyncExclusionPreferences::load(defaults, catalog);
    exclusionMemo_.stored = std::move(stored);
    exclusionMemo_.catalog = &catalog;
    ++exclusionMemo_.revision;
    exclusionMemo_.list.emplace(excluded);
    exclusionMemo_.flags.clear();
    exclusionMemo_.flags.reserve(catalog.options().size());
    // One flag for each option in catalog order: of three options with only the second excluded,
    // the flags are false, true, false.
    for (const auto& option : catalog.options()) exclusionMemo_.flags.push_back(excluded.count(option.id) > 0);
    return exclusionMemo_;
}

std::vector<bool> TrackedEditsService::exclusionFeedbackState() const { return exclusions().flags; }

// A context exists only while the service is idle without error, Auto Sync is off and a fresh
// report belongs to the current photo. Otherwise the kept context is cleared.
const std::optional<RecordedUpdateFeedback::Context>& TrackedEditsService::feedbackContext() const {
    const VisualSelectionSnapshot* snapshot = nullptr;
    if (available && supportsFullSync && !paused && !busy && !initiating && !dispatchPending && !autoSyncActive && !token &&
        error->empty()) {
        snapshot = storedVisualSelection(Platform::current().clock.now());
    }
    if (!snapshot || snapshot->owner != currentPhotoIdentity.get()) {
        feedbackContext_.reset();
        // Reset together with the context, since a new context starts with empty exclusions and
        // must see a differing revision to copy the flags.
        feedbackContextExclusions_ = 0;
        return feedbackContext_;
    }
    // Written field by field, and only where it differs, so that an unchanged context costs no copy.
    if (!feedbackContext_) feedbackContext_ = RecordedUpdateFeedback::Context{};
    auto& context = *feedbackContext_;
    if (context.owner != currentPhotoIdentity.get()) context.owner = currentPhotoIdentity.get();
    if (context.generation != visualGeneration) context.generation = visualGeneration;
    if (const auto& excluded = exclusions(); feedbackContextExclusions_ != excluded.revision) {
        context.exclusions = excluded.flags;
        feedbackContextExclusions_ = excluded.revision;
    }
    context.selected = snapshot->selected;
    return feedbackContext_;
}

std::optional<RecordedUpdateFeedback::Context> TrackedEditsService::recordedFeedbackContext() const {
    return feedbackContext();
}

void TrackedEditsService::refreshRecordedUpdateEmphasis() {
    // A static empty value lets the conditional below bind a reference to either side without
    // copying the context. While the gate is holding, the emphasis is worked out from no context.
    static const std::optional<RecordedUpdateFeedback::Context> none;
    const auto& context = visualPresentationGate.holding ? none : feedbackContext();
    const double emphasis = recordedUpdateFeedback.emphasis(context, Platform::current().clock.uptime());
    if (emphasis != recordedUpdateEmphasis.get()) recordedUpdateEmphasis = emphasis;
}

}  // namespace kestrune
