// What the tracked-edits service tells the plug-in of the user's input: undo, redo and the first
// edit after them, whether that input can be watched at all, the user's own press of Lightroom's
// Synchronize button, and Cancel or a submit in the dialogs of a native sync.

#include "Kestrune/Observation/LightroomClassic.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "CorrectionFeature/SafeAXHitTest.hpp"
#include "Kestrune/Widget/NativeSyncElement.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/Uuid.hpp"

#include <algorithm>

namespace kestrune {
namespace {

// Routes session events by the state of the native sync run. Without a token, observeNativeInput
// tests an event as the user's own Synchronize press, which ends in a file for the plug-in. In
// stages 4 and 5 the event counts as input to the open dialog and sets flags such as
// nativeCancelled and manualSubmitted, which the stage machine reads on its ticks; in other stages
// it is ignored. Undo, redo and edits come in apart from this through observeHistoryInput, which
// shares historyInput with the periodic coverage text.
constexpr std::uint16_t kReturnKey = 36;
constexpr std::uint16_t kEnterKey = 76;
constexpr std::uint16_t kEscapeKey = 53;
// In seconds, so 15 ms for an accessibility call: the queries run while an event is being handled,
// and a slow Lightroom must not hold it up for long.
constexpr float kPressTimeout = 0.015f;

bool isSubmitKey(const SessionEvent& event) {
    return event.type() == SessionEventType::keyDown && (event.keyCode() == kReturnKey || event.keyCode() == kEnterKey);
}

bool noModifier(const SessionEvent& event) { return (event.flags() & SessionEventFlags::modifierKeys) == 0; }

}  // namespace

// The feedback hears of each edit, but an edit goes on to the plug-in's file only while
// historyInput is armed. Undo and redo skip that test.
void TrackedEditsService::observeHistoryInput(TrackedHistoryInput::Kind kind) {
    auto& platform = Platform::current();
    // 1 and 2.
    if (kind == TrackedHistoryInput::Kind::edit) {
        recordedUpdateFeedback.edited();
        if (!historyInput.armed) return;
    } else {
        refreshVisualState(true);
        recordedUpdateFeedback.historyMoved(platform.clock.uptime());
        refreshRecordedUpdateEmphasis();
    }
    // 3 and 4.
    auto state = readText(LightroomPlugin::kStateFile);
    // append needs the state text as it stands at this input, so an unreadable state drops the
    // input.
    if (!state) return;
    // These files are written inside the tap callback and the poll: whole and atomic,
    // without waiting for the disk.
    if (auto text = historyInput.append(kind, *state, platform.clock.now())) {
        Files::writeAtomically(directory_ / kHistoryInputFile, *text, 0644, Files::WriteDurability::unsynced);
    }
}

void TrackedEditsService::publishHistoryCoverage() { publishHistoryCoverage(nullptr); }

void TrackedEditsService::publishHistoryCoverage(const GenerationMemo* generation) {
    auto& clock = Platform::current().clock;
    const double uptime = clock.uptime();
    if (uptime - lastCoverage < kCoverageInterval) return;
    // Set before the generation is checked, so a pass without a generation also uses up the
    // interval and the next try comes one interval later.
    lastCoverage = uptime;
    if (!generation) generation = &readGeneration();
    if (!generation->text) return;
    // An observer callback that was not set counts as not ready.
    const bool ready = historyObserverReady && historyObserverReady();
    if (auto text = historyInput.coveragePayload(*generation->text, clock.now(), ready)) coverageFile_.replace(*text);
}

// Stage 4 waits on Paste Settings and stage 5 on a Synchronize Settings dialog left to the user.
// In the other stages of a run the service drives the dialog itself.
void TrackedEditsService::observeNativeInput(const SessionEvent& event) {
    if (!token) {
        observeUserSynchronize(event);
    } else if (stage == 4 || stage == 5) {
        observeDialogInput(event);
    }
}

void TrackedEditsService::observeUserSynchronize(const SessionEvent& event) {
    auto& platform = Platform::current();
    // 2.
    const bool click = event.type() == SessionEventType::leftMouseDown;
    // The cheap tests come first: files are read and accessibility is asked only after a plain
    // click or submit key with Lightroom in front.
    if (!(click || isSubmitKey(event)) || !noModifier(event) || !LightroomClassic::isFrontmost()) return;
    // 3. A plug-in that records, idle and without an error, for a photo with recorded edits.
    auto state = readText(LightroomPlugin::kStateFile);
    auto generation = readText(LightroomPlugin::kGenerationFile);
    if (!state || !generation || !Uuid::parse(*generation)) return;
    const auto lines = Unicode::splitAtLineFeeds(*state);
    if (lines.size() != 13 || lines[0] != "v1" || lines[7] != "v3" || lines[9] != "dispatch-v1" || lines[4] != "recording" ||
        lines[5] != "idle" || !lines[6].empty() || lines[8].empty()) {
        return;
    }
    auto recorded = LightroomPlugin::integer(lines[3]);
    if (!recorded || *recorded <= 0) return;
    auto running = LightroomClassic::runningApplications();
    if (running.empty()) return;
    const int pid = running.front()->processIdentifier();

    // 4. The element pressed.
    AXElementRef pressed;
    // A click is resolved through the element under the pointer. A key has no position, so it is
    // resolved through the default button of the focused window, the one it would press.
    if (click) {
        const Point at = event.location();
        if (SafeAXHitTest::copyElement(platform.accessibilityElements.createSystemWide(), static_cast<float>(at.x),
                                       static_cast<float>(at.y), pressed) != kAXErrorSuccess) {
            return;
        }
    } else {
        auto application = platform.accessibilityElements.createApplication(pid);
        if (!application) return;
        application->setMessagingTimeout(kPressTimeout);
        auto window = NativeSyncElement::element(application, AXAttribute::focusedWindow);
        if (!window) return;
        window->setMessagingTimeout(kPressTimeout);
        pressed = NativeSyncElement::element(window, "AXDefaultButton");
    }
    if (!pressed) return;

    // 5. An enabled Synchronize button of the Synchronize Settings dialog of this Lightroom.
    pressed->setMessagingTimeout(kPressTimeout);
    // Comparing optionals makes a failed read differ from the expected value, so an attribute that
    // cannot be read rejects the press.
    if (NativeSyncElement::string(pressed, AXAttribute::role) != std::optional<std::string>(AXRole::button)) return;
    if (!matches(pressed, "Synchronize")) return;
    if (NativeSyncElement::boolean(pressed, AXAttribute::enabled) != std::optional<bool>(true)) return;
    auto window = NativeSyncElement::element(pressed, "AXWindow");
    if (!window) return;
    window->setMessagingTimeout(kPressTimeout);
    if (!matches(window, "Synchronize Settings")) return;
    // The hit test is system-wide, so the element could belong to another application with the
    // same titles.
    if (NativeSyncElement::pid(pressed) != std::optional<int>(pid)) return;

    // 6.
    const std::string text = "v1\n" + Uuid::random().string() + "\n" + *generation + "\n" + std::string(lines[8]);
    // The text has four lines: version, a fresh id, the generation and the photo's identity. The
    // fresh id keeps two presses on the same photo apart.
    Files::writeAtomically(directory_ / kUserNativeSyncFile, text, 0644, Files::WriteDurability::unsynced);
}

void TrackedEditsService::observeDialogInput(const SessionEvent& event) {
    if (!LightroomClassic::isFrontmost()) return;
    const bool click = event.type() == SessionEventType::leftMouseDown;
    // 1.
    if ((click && nativeCancelFrame && nativeCancelFrame->contains(event.location())) ||
        (event.type() == SessionEventType::keyDown && event.keyCode() == kEscapeKey)) {
        // Cancel outranks a submit: with this flag set, finish replies cancelled even if
        // manualSubmitted was set before.
        nativeCancelled = true;
        return;
    }
    if (stage != 5) return;
    // 2.
    bool submit = click && nativeSubmitFrame && nativeSubmitFrame->contains(event.location());
    if (!submit && isSubmitKey(event) && noModifier(event) && syncDialog) {
        // A submit key acts through the default button, so it counts only while that button is
        // Synchronize.
        auto button = NativeSyncElement::element(syncDialog, "AXDefaultButton");
        submit = button && matches(button, "Synchronize");
    }
    if (!submit) return;
    manualSubmitted = true;
    // 3. Whether Lightroom will ask about the masks once the dialog closes.
    if (!syncDialog) return;
    const auto masks = checkboxes(syncDialog).masks;
    if (masks.empty()) return;
    bool anySet = false;
    for (const auto& mask : masks) {
        auto value = NativeSyncElement::integer(mask, AXAttribute::value);
        // An unreadable or mixed checkbox leaves expectsMaskDecision as the request set it.
        if (!value || (*value != 0 && *value != 1)) return;
        anySet = anySet || *value == 1;
    }
    // True holds stage 3 open until Paste Settings appears. With manualRecipientMasks set, mask
    // values 0, 1, 0 give true and 0, 0, 0 give false.
    expectsMaskDecision = manualRecipientMasks && anySet;
}

}  // namespace kestrune
