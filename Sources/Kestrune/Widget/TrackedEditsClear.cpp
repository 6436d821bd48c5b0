// Clearing the recorded edits of the current photo: the request, built from the plug-in's own
// state three times over, the confirmation, and the focus handed back to Lightroom.

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Kestrune/Recorder/ShortcutDialogPresenter.hpp"
#include "Kestrune/Widget/RecordedEditsClearRequest.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {

// Needs at least one recorded edit and an idle service: a copy in progress, a held token or a
// reported error rules clearing out.
bool TrackedEditsService::canClearRecordedEdits() const {
    return available && supportsFullSync && count > 0 && !busy && !initiating && !dispatchPending && !token &&
           error->empty();
}

// Builds the command from the state and generation files as they are at this moment, so two calls
// give equal text only if what the command is built from has not changed. Returns nothing when
// clearing is not allowed, a file cannot be read or the request cannot be made.
std::optional<std::string> TrackedEditsService::clearRequest(const std::string& owner) {
    if (!canClearRecordedEdits()) return std::nullopt;
    auto state = readText(LightroomPlugin::kStateFile);
    auto generation = readText(LightroomPlugin::kGenerationFile);  // as read: no trimming
    if (!state || !generation) return std::nullopt;
    auto request = RecordedEditsClearRequest::make(*state, *generation, owner, Platform::current().clock.now());
    if (!request) return std::nullopt;
    return request->command;
}

void TrackedEditsService::clearRecordedEdits(const std::string& owner) {
    auto first = clearRequest(owner);
    if (!first) return;
    std::weak_ptr<bool> alive = alive_;
    Platform::current().mainLoop.async([this, alive, owner, first] {
        if (!alive.lock()) return;
        // Rebuilt on the later loop turn and compared with the first request; a difference means
        // the question would concern something else, so it is not asked.
        if (clearRequest(owner) != first) return;

        ShortcutDialog dialog;
        dialog.title = "Clear recorded edits?";
        dialog.detail =
            "Only the current photo's recorded edits will be cleared. Photo settings and Lightroom history will be kept.";
        dialog.confirmLabel = "Clear";
        dialog.cancelLabel = "Cancel";
        dialog.destructive = true;
        dialog.answeredByCaller = true;
        // Taken before the dialog opens, since the dialog itself can change which application is
        // in front.
        RunningApplicationPtr previous = FrontmostTracker::shared().application();
        isPresentingClearConfirmation = true;
        const auto outcome = ShortcutDialogPresenter::runModal(dialog);
        // The service may be destroyed while the modal dialog runs, so `this` must not be touched
        // before this check.
        if (!alive.lock()) return;
        // The third build guards the answer: a confirmation is dropped if the request changed
        // while the question was open.
        if (outcome.kind == ShortcutDialog::Outcome::Kind::confirm && clearRequest(owner) == first) command(*first);

        auto& loop = Platform::current().mainLoop;
        // The focus goes back to Lightroom when it had it before the question.
        loop.async([previous] {
            if (!LightroomClassic::isLightroom(previous) || previous->isTerminated()) return;
            auto& workspace = Platform::current().workspace;
            auto front = workspace.frontmostApplication();
            auto own = workspace.currentApplication();
            // Focus is handed back only while this application is still in front. If the user has
            // already switched elsewhere, that choice stands.
            if (!front || !own || front->processIdentifier() != own->processIdentifier()) return;
            previous->activate(true);
        });
        // Queued after the activation above, so the flag is still set when the focus is handed
        // back.
        loop.async([this, alive] {
            if (alive.lock()) isPresentingClearConfirmation = false;
        });
    });
}

}  // namespace kestrune
