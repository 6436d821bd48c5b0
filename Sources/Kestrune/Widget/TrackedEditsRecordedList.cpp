// The recorded edits list: reading it against the state record, the exclusions, the read grace,
// and opening its window.

#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Kestrune/Sync/SyncExclusionPreferences.hpp"
#include "Kestrune/Widget/RecordedEditsController.hpp"
#include "Kestrune/Widget/RecordedEditsProjection.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"

namespace kestrune {

// Turns the plug-in's state and list records into the entries, count and status text for the
// current photo. The overload with a single text reads and splits the state; the one with lines
// does the work and takes its entries from projection, which computes them again only when the
// state, the list or the exclusions change. Failed reads go through recordedListReadFailed, which
// holds the status back for a grace time. Opening the window refreshes the list by the same path.
void TrackedEditsService::refreshRecordedList(const std::optional<std::string>& given) {
    if (!available) return recordedListReadFailed(kWaitingForPluginMessage);
    std::optional<std::string> state = given ? given : readText(LightroomPlugin::kStateFile);
    if (!state) return recordedListReadFailed(kUpdatingListStatus);
    refreshRecordedList(*state, Unicode::splitAtLineFeeds(*state));
}

// The result refers to projectionMemo_, so a later call can change it. list is dereferenced and
// must not be null; the caller tests that.
const std::optional<RecordedEditsProjection>& TrackedEditsService::projection(const std::string& state,
                                                                            const std::vector<std::string_view>& lines,
                                                                            const std::shared_ptr<const std::string>& list) {
    const ExclusionMemo& excluded = exclusions();
    auto& memo = projectionMemo_;
    const bool fullState = lines.size() >= 9;
    // With nine or more lines only those named in kStateLines are compared, so a change in another
    // line does not cause a new projection. A shorter state is compared whole.
    auto sameState = [&] {
        if (!memo.filled || memo.fullState != fullState) return false;
        if (!fullState) return memo.shortState == state;
        for (std::size_t i = 0; i < memo.kStateLines.size(); ++i) {
            if (memo.stateLines[i] != lines[memo.kStateLines[i]]) return false;
        }
        return true;
    };
    // Shared pointers compare by address, so a list that arrives under a new pointer is projected
    // again even if its text is the same.
    if (!sameState() || memo.list != list || memo.exclusionsRevision != excluded.revision) {
        memo.filled = true;
        memo.projection = RecordedEditsProjection::make(state, *list, *excluded.list);
        memo.fullState = fullState;
        memo.shortState = fullState ? std::string() : state;
        for (std::size_t i = 0; fullState && i < memo.kStateLines.size(); ++i) memo.stateLines[i] = lines[memo.kStateLines[i]];
        memo.list = list;
        memo.exclusionsRevision = excluded.revision;
    }
    return memo.projection;
}

void TrackedEditsService::refreshRecordedList(const std::string& state, const std::vector<std::string_view>& lines) {
    if (!available) return recordedListReadFailed(kWaitingForPluginMessage);

    // A new photo: its list starts empty at once.
    if (lines.size() >= 9 && (!recordedOwner || *recordedOwner != lines[8])) {
        // The owner changes even if the list cannot be read yet, so that the entries of the
        // previous photo never stand under the new one. Clearing failedAt gives the new photo a
        // grace time of its own.
        recordedOwner = std::string(lines[8]);
        displayCount = 0;
        if (!recordedEntries->empty()) recordedEntries = {};
        recordedListStatus = kUpdatingListStatus;
        recordedReadGrace.failedAt.reset();
    }

    const auto list = listRecord_.read();
    // Static because projection below is a reference and needs an object that outlives the
    // expression.
    static const std::optional<RecordedEditsProjection> none;
    const auto& projection = list ? this->projection(state, lines, list) : none;
    // With fewer than 9 lines the state does not name its photo, and waiting would not help, hence
    // the other message.
    if (!projection) return recordedListReadFailed(lines.size() < 9 ? kRestartForListStatus : kUpdatingListStatus);

    recordedReadGrace.failedAt.reset();
    recordedUpdateFeedback.observe(projection->visible, feedbackContext(), Platform::current().clock.uptime());
    refreshRecordedUpdateEmphasis();
    displayCount = static_cast<std::int64_t>(projection->visible.size());
    if (recordedEntries.get() != projection->visible) recordedEntries = projection->visible;
    if (!projection->visible.empty()) {
        recordedListStatus = std::string();
    } else {
        // With 3 edits recorded and all 3 excluded, visible is empty and recorded is 3, which
        // gives the status for excluded edits.
        recordedListStatus = projection->recorded == 0 ? kNothingToCopyMessage : kAllRecordedExcludedStatus;
    }
}

// Until the grace time is over, what is shown stays. Only when both entries and status are empty
// does the updating text step in, so that the list is not blank without a word.
void TrackedEditsService::recordedListReadFailed(const std::string& status) {
    recordedUpdateFeedback.forget();
    refreshRecordedUpdateEmphasis();
    if (recordedReadGrace.failed(Platform::current().clock.uptime())) {
        recordedListStatus = status;
        return;
    }
    if (!recordedEntries->empty() || !recordedListStatus->empty()) return;
    recordedListStatus = kUpdatingListStatus;
}

// Refreshes before the window is shown, so it opens on current entries. The controller is made
// once and used again.
void TrackedEditsService::showRecordedEdits() {
    recordedListVisibility.requested = true;
    refreshRecordedList();
    if (!recordedController) recordedController = std::make_shared<RecordedEditsController>(*this);
    recordedController->show(true);
}

}  // namespace kestrune
