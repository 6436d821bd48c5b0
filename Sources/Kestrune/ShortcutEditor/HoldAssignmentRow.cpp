/*
 * Drives the editor rows for keys that are held while the pointer moves. Hold rows read and write
 * a CorrectionService and pass its messages on to the page; brush rows keep their settings in the
 * user defaults and tell the matching scrub controller when something changes. Both offer a
 * recorder whose result goes through the same check for a bare key. Both also share a two-step
 * clear: a changed key first goes back to its default, and a default key is switched off.
 */
#include "Kestrune/ShortcutEditor/HoldAssignmentRow.hpp"

#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/Keyboard/CorrectionPreferencePolicy.hpp"
#include "Kestrune/Corrections/CorrectionService.hpp"
#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Platform/Platform.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {
namespace {

constexpr const char* kTurnOnHint = "Turn on this assignment to edit it.";

// A hold key must stand alone, so a recording with any modifier yields nothing, and the callers
// then show a message instead of storing it.
std::optional<ScrubActivationKey> holdKey(const RecordedShortcut& key) {
    if (key.modifiers != 0) return std::nullopt;
    return ScrubActivationKey::make(key.keyCode, key.keyName);
}

// Sets up what both kinds of row share; onRecord is left to the caller, since each stores the key
// in its own place.
ShortcutRecorder holdRecorder(const std::string& id, const std::string& title, const ShortcutPageContext& context) {
    ShortcutRecorder recorder;
    recorder.title = title;
    recorder.recordingTitle = "\u2328";
    recorder.assignmentID = id;
    recorder.holdMode = true;
    recorder.compactKey = true;
    recorder.onConflict = context.conflictDelivery();
    return recorder;
}

}  // namespace

// --- Texts ---

std::string HoldRowTexts::title(const std::string& id) {
    if (id == "size") return "Brush size";
    if (id == "feather") return "Brush feather";
    return KeyboardAssignments::holdTitle(id);
}

// Any id not named here gets the exposure text, just as defaultKeyCode gives such an id its last
// value.
std::string HoldRowTexts::explanation(const std::string& id) {
    if (id == "wb") return "Hold the key and move the pointer to adjust white balance for the photo or selected mask.";
    if (id == "cropHold") {
        return "Hold the key and move the pointer vertically to straighten the photo. Click while holding to drag the crop frame.";
    }
    if (id == "size") return "Hold the key and move the pointer horizontally to resize the active brush.";
    if (id == "feather") return "Hold the key and move the pointer horizontally to adjust brush feather where supported.";
    return "Hold the key and move the pointer horizontally to adjust exposure for the photo or selected mask.";
}

// The clear buttons compare the current key with this code, so changing a value also changes when
// a row offers to turn off and when to restore.
std::uint16_t HoldRowTexts::defaultKeyCode(const std::string& id) {
    if (id == "wb") return 14;
    if (id == "cropHold") return 7;
    if (id == "size") return 6;
    if (id == "feather") return 50;
    return 13;
}

// --- Hold rows ---

std::shared_ptr<HoldAssignmentRow> HoldAssignmentRow::make(CorrectionService& service, std::string id, ShortcutPageContext context) {
    // follow needs weak_from_this, which is empty until a shared_ptr owns the row, so it cannot
    // run in the constructor.
    std::shared_ptr<HoldAssignmentRow> row(new HoldAssignmentRow(service, std::move(id), std::move(context)));
    row->follow();
    return row;
}

// Starts from the service's present message, so a notice given before the row existed is not
// announced again.
HoldAssignmentRow::HoldAssignmentRow(CorrectionService& service, std::string id, ShortcutPageContext context)
    : service_(service), id_(std::move(id)), context_(std::move(context)), shownMessage_(service.message.get()) {}

void HoldAssignmentRow::follow() {
    std::weak_ptr<HoldAssignmentRow> weak = weak_from_this();
    // The service announces before it stores: look on the next turn.
    messageObserver_ = service_.objectWillChange().subscribe([weak] {
        // Both the subscription and the queued call hold the row weakly, so neither keeps a closed
        // row alive.
        Platform::current().mainLoop.async([weak] {
            auto row = weak.lock();
            if (!row) return;
            const std::string now = row->service_.message.get();
            // Other changes to the service, or several in one turn, end here because the text is
            // the same. An emptied message is remembered but not announced, which lets the same
            // text be announced again later.
            if (now == row->shownMessage_) return;
            row->shownMessage_ = now;
            if (!now.empty() && row->context_.noticeAction) row->context_.noticeAction(shortcutEnglish(now));
        });
    });
}

bool HoldAssignmentRow::enabled() const { return service_.enabled.get(); }

ScrubActivationKey HoldAssignmentRow::key() const { return service_.activationKey.get(); }

std::optional<std::string> HoldAssignmentRow::keyHint() const {
    return enabled() ? std::nullopt : std::optional<std::string>(kTurnOnHint);
}

// For "wb", whose default code is 14, a key with code 20 gives restoreDefault; once 14 is back,
// the next clear gives switchOff.
HoldAssignmentRow::Clear HoldAssignmentRow::clearAction() const {
    return key().keyCode == HoldRowTexts::defaultKeyCode(id_) ? Clear::switchOff : Clear::restoreDefault;
}

std::string HoldAssignmentRow::clearTitle() const {
    return clearAction() == Clear::switchOff ? HoldRowTexts::kTurnOff : HoldRowTexts::kRestore;
}

ShortcutRecorder HoldAssignmentRow::recorder() {
    auto recorder = holdRecorder(id_, key().label(), context_);
    std::weak_ptr<HoldAssignmentRow> weak = weak_from_this();
    // A recording that finishes after the row has gone is dropped.
    recorder.onRecord = [weak](const RecordedShortcut& key) {
        if (auto row = weak.lock()) row->record(key);
    };
    return recorder;
}

void HoldAssignmentRow::record(const RecordedShortcut& key) {
    if (auto accepted = holdKey(key)) {
        service_.setActivationKey(*accepted);
    } else {
        // The text reaches the page through the observer set up in follow, not by a direct call.
        service_.message.set(kModifierMessage);
    }
}

void HoldAssignmentRow::clear() {
    if (clearAction() == Clear::switchOff) {
        service_.setEnabled(false);
        return;
    }
    // make can refuse a code, in which case the general standard key is used.
    auto standard = ScrubActivationKey::make(HoldRowTexts::defaultKeyCode(id_), std::nullopt);
    service_.setActivationKey(standard ? *standard : ScrubActivationKey::standard());
}

void HoldAssignmentRow::toggle() { service_.setEnabled(!service_.enabled.get()); }

// --- Brush rows ---

BrushAssignmentRow::BrushAssignmentRow(bool feather, ShortcutPageContext context)
    : feather_(feather), context_(std::move(context)) {}

// Stem of the defaults entries: with "Enabled", "Key" and "Label" added it gives names such as
// "brushSizeScrubKey". Changing it would orphan stored settings.
std::string BrushAssignmentRow::prefix() const { return feather_ ? "brushFeatherScrub" : "brushSizeScrub"; }

// Every stored change raises the revision, so "brushSizeScrub-3" becomes "brushSizeScrub-4" and a
// view keyed by it sees a new row.
std::string BrushAssignmentRow::identity() const { return prefix() + "-" + std::to_string(revision_); }

bool BrushAssignmentRow::enabled() const { return UserDefaults::standard().boolean(prefix() + "Enabled"); }

ScrubActivationKey BrushAssignmentRow::key() const { return CorrectionPreferencePolicy::brushKey(UserDefaults::standard(), feather_); }

std::optional<std::string> BrushAssignmentRow::keyHint() const {
    return enabled() ? std::nullopt : std::optional<std::string>(kTurnOnHint);
}

// Only the key code is compared; the stored label plays no part.
bool BrushAssignmentRow::defaultKeyInPlace() const { return key().keyCode == HoldRowTexts::defaultKeyCode(id()); }

std::string BrushAssignmentRow::clearTitle() const { return defaultKeyInPlace() ? HoldRowTexts::kTurnOff : HoldRowTexts::kRestore; }

ShortcutRecorder BrushAssignmentRow::recorder() {
    auto recorder = holdRecorder(id(), key().label(), context_);
    // Holds a bare this, unlike the hold row's weak pointer, so the row must outlive its recorder.
    recorder.onRecord = [this](const RecordedShortcut& key) { save(key); };
    return recorder;
}

// Reaches only the controller of this row's kind; the other brush setting carries on undisturbed.
void BrushAssignmentRow::invalidate() const {
    (feather_ ? BrushSizeScrubController::feather() : BrushSizeScrubController::shared()).invalidate("invalidate");
}

// A refused key leaves the stored key, the controller and the revision untouched and only gives
// the notice.
void BrushAssignmentRow::save(const RecordedShortcut& key) {
    auto accepted = holdKey(key);
    if (!accepted) {
        if (context_.noticeAction) context_.noticeAction(kModifierHint);
        return;
    }
    invalidate();
    auto& defaults = UserDefaults::standard();
    // Code and label are written together, and resetKey removes them together, so that the label
    // never describes another key.
    defaults.set(prefix() + "Key", PlistValue(static_cast<std::int64_t>(accepted->keyCode)));
    defaults.set(prefix() + "Label", PlistValue(accepted->label()));
    ++revision_;
}

// Stores no default key: with both entries gone, key() returns what brushKey gives for missing
// ones. The enabled setting stays as it was.
void BrushAssignmentRow::resetKey() {
    invalidate();
    auto& defaults = UserDefaults::standard();
    defaults.remove(prefix() + "Key");
    defaults.remove(prefix() + "Label");
    ++revision_;
}

void BrushAssignmentRow::setEnabled(bool on) {
    UserDefaults::standard().set(prefix() + "Enabled", PlistValue(on));
    invalidate();
    ++revision_;
}

// The first clear of a changed key only restores the default; a second one turns the row off.
void BrushAssignmentRow::clear() {
    if (defaultKeyInPlace()) {
        setEnabled(false);
    } else {
        resetKey();
    }
}

}  // namespace kestrune
