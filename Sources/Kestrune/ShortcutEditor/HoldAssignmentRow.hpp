#pragma once

#include "CorrectionCore/ScrubActivationKey.hpp"
#include "Kestrune/ShortcutEditor/ShortcutPageContext.hpp"
#include "Platform/RunLoop.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {

class CorrectionService;
struct RecordedShortcut;

// What the hold and brush rows of the editor's quick-edit group share: their titles, explanations and
// default keys, and the texts of their key fields.
struct HoldRowTexts {
    static constexpr const char* kNoLightroomKey = "This Kestrune tool has no default Lightroom shortcut.";
    static constexpr const char* kTurnOff = "Turn this mode off";
    static constexpr const char* kRestore = "Restore the default key";
    static constexpr double kOffOpacity = 0.48;
    // "exposure", "wb", "cropHold", "size" or "feather".
    static std::string title(const std::string& id);
    static std::string explanation(const std::string& id);
    static std::uint16_t defaultKeyCode(const std::string& id);
};

// The row of a hold correction (exposure, white balance, straighten): its keycap records a new hold
// key through the correction service, its clear button restores the default key or, with the default
// in place, switches the mode off, and its switch turns the correction on and off. The service's
// refusals are shown as hints whenever its message changes to a new text. Main thread.
class HoldAssignmentRow : public std::enable_shared_from_this<HoldAssignmentRow> {
public:
    static constexpr const char* kModifierMessage =
        "Choose a letter, digit, or symbol key without modifiers. For a shifted symbol, press the key without Shift.";
    enum class Clear { switchOff, restoreDefault };

    // A row for the service of a hold id; it starts following the service's message at once.
    static std::shared_ptr<HoldAssignmentRow> make(CorrectionService& service, std::string id, ShortcutPageContext context);

    const std::string& id() const { return id_; }
    CorrectionService& service() const { return service_; }
    std::string title() const { return HoldRowTexts::title(id_); }
    bool enabled() const;
    ScrubActivationKey key() const;
    double opacity() const { return enabled() ? 1.0 : HoldRowTexts::kOffOpacity; }
    // While the row is off, its keycap explains why it does not record.
    std::optional<std::string> keyHint() const;
    Clear clearAction() const;
    std::string clearTitle() const;

    // The hold-mode recorder of the keycap; its key goes to `record`, its questions to the page.
    ShortcutRecorder recorder();
    void record(const RecordedShortcut& key);
    void clear();
    void toggle();

private:
    HoldAssignmentRow(CorrectionService& service, std::string id, ShortcutPageContext context);
    void follow();

    CorrectionService& service_;
    std::string id_;
    ShortcutPageContext context_;
    std::string shownMessage_;
    ObserverHandle messageObserver_;
};

// The row of a brush scrub (size or feather): it writes the scrub's switch and key to the stored
// settings itself, ends a running scrub with every write, and is built anew after each write (its
// identity carries `revision`). Main thread.
class BrushAssignmentRow {
public:
    static constexpr const char* kModifierHint = "Choose a key without modifiers.";
    BrushAssignmentRow(bool feather, ShortcutPageContext context);

    bool feather() const { return feather_; }
    const char* id() const { return feather_ ? "feather" : "size"; }
    // "brushSizeScrub" or "brushFeatherScrub".
    std::string prefix() const;
    std::string title() const { return HoldRowTexts::title(id()); }
    // The prefix, "-" and `revision`.
    std::string identity() const;
    int revision() const { return revision_; }
    bool enabled() const;
    ScrubActivationKey key() const;
    double opacity() const { return enabled() ? 1.0 : HoldRowTexts::kOffOpacity; }
    std::optional<std::string> keyHint() const;
    bool defaultKeyInPlace() const;
    std::string clearTitle() const;

    ShortcutRecorder recorder();
    void save(const RecordedShortcut& key);
    void resetKey();
    void setEnabled(bool on);
    void clear();
    void toggle() { setEnabled(!enabled()); }

private:
    void invalidate() const;
    bool feather_;
    ShortcutPageContext context_;
    int revision_ = 0;
};

}  // namespace kestrune
