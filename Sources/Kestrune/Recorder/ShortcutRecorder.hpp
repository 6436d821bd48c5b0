#pragma once

#include "Kestrune/Keyboard/ShortcutConflict.hpp"
#include "Kestrune/Recorder/ShortcutDialog.hpp"
#include "Kestrune/Foundation/RecordedShortcut.hpp"
#include "Platform/LocalEvents.hpp"
#include "Platform/Uuid.hpp"

#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace kestrune {

// How the key field around a compact recorder is drawn.
enum class ShortcutRecorderAppearance { idle, focused, recording };

// What the recorder reads from the page around it: English-only texts, where to report its
// appearance (compact recorders) and where to show a notice.
struct ShortcutRecorderEnvironment {
    bool englishOnly = false;
    std::function<void(ShortcutRecorderAppearance)> appearanceChanged;
    std::function<void(const std::string&)> noticeAction;
};

// The key field with which the user presses a key to assign it: the host's settings and callbacks,
// copied into its button (`RecorderButton`) on every update. Clicking the button starts recording;
// the next key press becomes a RecordedShortcut, which is checked for hold mode and for conflicts
// and then handed to `onRecord`, or becomes a dialog for the host (or a sheet of the window).
struct ShortcutRecorder {
    class RecorderButton;

    static constexpr const char* kRecordingTitle = "Press a shortcut\u2026";
    static constexpr const char* kIdleTitle = "Assign\u2026";
    static constexpr const char* kAssign = "Assign";
    static constexpr std::uint64_t kMonitorMask = 0x402;  // key-down and left-mouse-down

    std::string title;                          // the current key's label, or empty
    std::optional<std::string> placeholder;     // dimmed, compact style, while `title` is empty
    std::optional<std::string> recordingTitle;  // standard style while recording
    std::optional<std::string> assignmentID;    // the command or hold key being edited
    bool holdMode = false;                      // only a lone supported activation key
    std::optional<Uuid> remapID;                // the remap being edited
    bool compactKey = false;
    // Receives a confirmed replacement instead of it being written here.
    std::function<void(const RecordedShortcut&, const ShortcutConflict&)> onDeferredReplace;
    // Receives every dialog the recorder produces, and no dialog when recording starts.
    std::function<void(const std::optional<ShortcutDialog>&)> onConflict;
    std::function<void(const RecordedShortcut&)> onRecord;

    // The conflict of a recorded key for the settings of this recorder (none without an assignment,
    // remap or deferred replacement to look for, and for keys hold mode refuses).
    std::optional<ShortcutConflict> conflict(const RecordedShortcut& key) const;
    // Carries out a confirmed replacement: hands it to the host, or, when it still matches the
    // stored assignments, removes or turns off the other owner, records the key and posts
    // "Kestrune.didReplaceShortcut".
    void replace(const RecordedShortcut& key, const ShortcutConflict& confirmed) const;

    // Whether hold mode takes the key: no modifiers, and a supported activation key.
    static bool holdModeAccepts(const RecordedShortcut& key);
    // The key a key-down records: its code, the Shift/Control/Option/Command bits and the key's
    // display name (the unmodified characters upper-cased, or "Key " and the code, as fallback).
    static RecordedShortcut recordedKey(const LocalEvent& event);
};

class ShortcutRecorder::RecorderButton : public QPushButton {
public:
    // A compact button dims to this alpha while it is pressed, over `kPressDuration` each way
    // (at once when the system asks to reduce motion).
    static constexpr double kPressedAlpha = 0.56;
    static constexpr double kPressDuration = 0.12;

    explicit RecorderButton(QWidget* parent = nullptr);
    // Taking the button down removes its monitor at once.
    ~RecorderButton() override;

    // Copies the recorder's settings and the environment into the button.
    void update(const ShortcutRecorder& recorder, const ShortcutRecorderEnvironment& environment);

    // The button's action: starts recording, or ends a running recording.
    void record();
    // Starts recording by itself as the question around the button opens: Escape then ends the
    // recording and goes on to the question, which it answers, instead of only ending the recording.
    // Recording started again by the user is ended by Escape alone.
    void recordForItsQuestion();
    // Ends recording and shows the idle face.
    void stop();
    // Handles a recorded key.
    void finishRecording(const RecordedShortcut& key);

    bool isRecording() const { return monitor_ != nullptr; }
    bool englishOnly() const { return englishOnly_; }
    const std::string& idleTitle() const { return idleTitle_; }
    const std::string& recordingTitle() const { return recordingTitle_; }
    const std::optional<std::string>& placeholderTitle() const { return placeholderTitle_; }
    std::optional<ShortcutConflict> lookUp(const RecordedShortcut& key) const {
        return conflict_ ? conflict_(key) : std::nullopt;
    }
    // The button's window is showing it (its key field in use).
    bool isFirstResponder() const;

    // Hands a dialog to the host, or shows it as a sheet of the window; dropped without either.
    void deliver(const ShortcutDialog& dialog);

    // The compact press feedback: the opacity the button shows and the animation towards it
    // (none before the first press, or while motion is reduced).
    QGraphicsOpacityEffect* pressEffect() const { return pressEffect_; }
    QPropertyAnimation* pressAnimation() const { return pressAnimation_; }

protected:
    // Leaving its window (a new parent, or none) ends a running recording at once.
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // In compact style a title wider than the button's room is drawn cut at its tail.
    void paintEvent(QPaintEvent* event) override;

private:
    bool handle(LocalEvent& event);
    void updateAppearance();
    void showIdleFace();
    // Moves the compact button's alpha to `kPressedAlpha` while `pressed`, back to 1 otherwise.
    void pressFeedback(bool pressed);
    ShortcutDialog conflictDialog(const RecordedShortcut& key, const std::string& label, const ShortcutConflict& conflict);

    bool englishOnly_ = false;
    std::string recordingTitle_ = kRecordingTitle;
    std::string idleTitle_ = kIdleTitle;
    std::optional<std::string> placeholderTitle_;
    std::function<std::optional<ShortcutConflict>(const RecordedShortcut&)> conflict_;
    std::function<void(const RecordedShortcut&, const ShortcutConflict&)> onReplace_;
    bool holdMode_ = false;
    std::function<void(const std::string&)> notice_;
    std::function<void(const std::optional<ShortcutDialog>&)> onConflict_;
    std::function<void(const RecordedShortcut&)> onRecord_;
    ObserverHandle monitor_;
    // The running recording started by itself with its question (recordForItsQuestion).
    bool startedWithQuestion_ = false;
    bool compactKey_ = false;
    std::function<void(ShortcutRecorderAppearance)> appearanceChanged_;
    QGraphicsOpacityEffect* pressEffect_ = nullptr;
    QPropertyAnimation* pressAnimation_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    friend struct ShortcutRecorder;
};

}  // namespace kestrune
