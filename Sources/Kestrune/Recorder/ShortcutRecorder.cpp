/*
 * Turns a key press into a shortcut, with a button that holds its own copy of the host's settings
 * and callbacks. While recording, an event monitor feeds the button, and the monitor's existence
 * is what counts as recording, so dropping it ends the state. A pressed key passes the hold mode
 * check first and the conflict lookup second, then goes to the host or becomes a dialog. A
 * confirmed replacement looks the conflict up again before going ahead, because the assignments
 * can change while the dialog is open. Deferred work holds the button weakly and tests it again
 * when it runs.
 */
#include "Kestrune/Recorder/ShortcutRecorder.hpp"

#include "CorrectionCore/ScrubActivationKey.hpp"
#include "Kestrune/Interface/LocalEventBridge.hpp"
#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Interface/TextTint.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Foundation/KeyboardLayoutInfo.hpp"
#include "Kestrune/Keyboard/KeyboardShortcutCatalog.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Kestrune/Keyboard/RecordedShortcutEnglishLabel.hpp"
#include "Kestrune/Recorder/RecorderEnglish.hpp"
#include "Kestrune/Recorder/ShortcutConflictDialogs.hpp"
#include "Kestrune/Recorder/ShortcutDialogPresenter.hpp"
#include "Platform/Platform.hpp"

#include <QGraphicsOpacityEffect>
#include <QIcon>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace kestrune {
// --- The recorder's settings ---

bool ShortcutRecorder::holdModeAccepts(const RecordedShortcut& key) {
    return key.modifiers == 0 && ScrubActivationKey::make(key.keyCode, key.keyName).has_value();
}

RecordedShortcut ShortcutRecorder::recordedKey(const LocalEvent& event) {
    // For example, key code 200 without characters falls back to "Key 200", and a key that types
    // "a" falls back to "A".
    std::string fallback = event.charactersIgnoringModifiers.empty()
                               ? "Key " + std::to_string(event.keyCode)
                               : QString::fromStdString(event.charactersIgnoringModifiers).toUpper().toStdString();
    return RecordedShortcut{event.keyCode, event.modifierFlags & RecordedShortcut::kModifierKeyMask,
                            RecordedShortcut::displayName(event.keyCode, fallback)};
}

std::optional<ShortcutConflict> ShortcutRecorder::conflict(const RecordedShortcut& key) const {
    if (!assignmentID && !remapID && !onDeferredReplace) return std::nullopt;
    if (holdMode && !holdModeAccepts(key)) return std::nullopt;
    // replace() repeats this query with the same arguments and compares the results. If the two
    // calls drifted apart, a confirmed replacement would no longer match and would be dropped.
    return KeyboardAssignments::assignmentConflict(key, KeyRole::source, assignmentID, remapID, std::nullopt,
                                                   UserDefaults::standard(), true);
}

void ShortcutRecorder::replace(const RecordedShortcut& key, const ShortcutConflict& confirmed) const {
    // A deferring host takes over completely: nothing is stored, onRecord is not called and no
    // notification is posted from here.
    if (onDeferredReplace) {
        onDeferredReplace(key, confirmed);
        return;
    }
    auto& defaults = UserDefaults::standard();
    auto now = KeyboardAssignments::assignmentConflict(key, KeyRole::source, assignmentID, remapID, std::nullopt, defaults, true);
    // The user agreed to one particular conflict. If it has gone or changed since, return without
    // touching the stored assignments.
    if (!now || *now != confirmed) return;
    // An advisory conflict leaves the other owner as it is and goes straight to recording. Any
    // other conflict needs an owner that can give the key up, so without a replacement nothing is
    // recorded.
    if (!confirmed.advisory) {
        if (!confirmed.replacement) return;
        if (const auto* command = confirmed.replacement->commandID()) {
            // Saving no key for the command takes its shortcut away.
            KeyboardAssignments::save(std::nullopt, *command, defaults);
        } else if (const auto* remapID = confirmed.replacement->remapID()) {
            auto remaps = ShortcutStore::load(defaults).remaps;
            auto remap = std::find_if(remaps.begin(), remaps.end(), [&](const KeyboardRemap& each) { return each.id == *remapID; });
            if (remap == remaps.end()) return;
            // The remap is turned off but stays in the list, so its definition survives losing the
            // key.
            remap->enabled = false;
            KeyboardAssignments::setRemaps(remaps, defaults);
        }
    }
    // The other owner has given up the key by now, so the host can store it without two active
    // owners. The notification follows once onRecord has returned.
    if (onRecord) onRecord(key);
    Platform::current().notifications.post(KeyboardAssignments::didReplaceShortcut);
}

// --- The button ---

ShortcutRecorder::RecorderButton::RecorderButton(QWidget* parent) : QPushButton(parent) {
    LocalEventBridge::install();
    setText(QString::fromStdString(idleTitle_));
    // Without this, Return in a dialog could press the button and start a recording.
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] { record(); });
}

ShortcutRecorder::RecorderButton::~RecorderButton() { monitor_.reset(); }

void ShortcutRecorder::RecorderButton::update(const ShortcutRecorder& recorder, const ShortcutRecorderEnvironment& environment) {
    englishOnly_ = environment.englishOnly;
    idleTitle_ = recorder.compactKey ? compactShortcutTitle(recorder.title) : recorder.title;
    compactKey_ = recorder.compactKey;
    // A compact title wider than the keycap is cut at its tail (see paintEvent).
    setProperty("elidesText", compactKey_);
    if (compactKey_) {
        appearanceChanged_ = environment.appearanceChanged;
        setFlat(true);
        setAttribute(Qt::WA_MacShowFocusRect, false);
        setFont(ViewFonts::system(12));
    } else {
        // With no callback, updateAppearance() does nothing, so a standard button reports no
        // appearance.
        appearanceChanged_ = nullptr;
    }
    recordingTitle_ = recorder.recordingTitle ? *recorder.recordingTitle : recorderEnglish(kRecordingTitle, englishOnly_);
    // During a recording the accessible name is the prompt set by record(), which an update must
    // not overwrite. stop() restores the idle name.
    if (compactKey_ && !isRecording()) {
        setAccessibleName(recorder.title.empty() ? QString::fromStdString(recorderEnglish(kAssign, englishOnly_)) : QString());
    }
    // Both closures copy the whole recorder, so the button doesn't depend on the caller's object
    // staying alive. They keep the settings of this update until the next one replaces them.
    conflict_ = [recorder](const RecordedShortcut& key) { return recorder.conflict(key); };
    onReplace_ = [recorder](const RecordedShortcut& key, const ShortcutConflict& conflict) { recorder.replace(key, conflict); };
    holdMode_ = recorder.holdMode;
    onConflict_ = recorder.onConflict;
    onRecord_ = recorder.onRecord;
    notice_ = environment.noticeAction;
    placeholderTitle_.reset();
    if (compactKey_ && recorder.title.empty() && recorder.placeholder) placeholderTitle_ = recorder.placeholder;
    // An update in the middle of a recording just stores the new titles. stop() shows them later
    // through showIdleFace().
    if (!isRecording()) showIdleFace();
}

void ShortcutRecorder::RecorderButton::showIdleFace() {
    if (idleTitle_.empty() && placeholderTitle_) {
        setText(QString::fromStdString(*placeholderTitle_));
        setFont(ViewFonts::system(11));
        // Tertiary text, following the window's appearance.
        TextTint::apply(this, 0.3);
    } else {
        setText(QString::fromStdString(idleTitle_));
        if (compactKey_) {
            setFont(ViewFonts::system(12));
            TextTint::apply(this, 1.0);
        } else {
            // An empty palette drops any tint left from the compact style, so the standard button
            // gets its inherited colours back.
            setPalette(QPalette());
        }
    }
}

void ShortcutRecorder::RecorderButton::paintEvent(QPaintEvent* event) {
    if (!compactKey_) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
    // The cut is made in this paint's style option, so text() still returns the full title. A
    // style can report a negative width for a very narrow button, hence the lower bound of 0.
    option.text = fontMetrics().elidedText(option.text, Qt::ElideRight, std::max(0, room));
    painter.drawControl(QStyle::CE_PushButton, option);
}

bool ShortcutRecorder::RecorderButton::isFirstResponder() const { return window()->focusWidget() == this; }

void ShortcutRecorder::RecorderButton::recordForItsQuestion() {
    // record() would end a running recording, so leave it alone. This also keeps a recording the
    // user started from being marked as belonging to the question.
    if (isRecording()) return;
    record();
    // record() can give up when the button is hidden or gets no focus, so the mark depends on
    // whether a recording really began.
    startedWithQuestion_ = isRecording();
}

void ShortcutRecorder::RecorderButton::record() {
    if (isRecording()) {
        stop();
        return;
    }
    if (!isVisible()) return;
    setFocus(Qt::MouseFocusReason);
    // Setting the focus can fail, for example on a disabled button. Recording without it would
    // capture keys while another control is in use.
    if (window()->focusWidget() != this) return;
    // Passing no dialog lets the host take down one left from an earlier attempt.
    if (onConflict_) onConflict_(std::nullopt);
    KeyboardLayoutInfo::prepare();
    if (auto notice = KeyboardLayoutInfo::recordingNotice(); notice && notice_) notice_(*notice);

    const QString pressText = QString::fromStdString(recorderEnglish(kRecordingTitle, englishOnly_));
    if (compactKey_) {
        // The compact button has no room for the prompt, so an icon takes its place and the words
        // move to the tooltip and the accessibility texts.
        setText(QString());
        setIcon(QIcon(SymbolIcons::pixmap("keyboard", 14, palette().color(QPalette::ButtonText))));
        setToolTip(pressText);
        setAccessibleName(pressText);
        setAccessibleDescription(pressText);
    } else {
        setText(QString::fromStdString(recordingTitle_));
    }
    QPointer<RecorderButton> self(this);
    // From this assignment on, isRecording() is true. The closure holds the button weakly and lets
    // events through once it is gone.
    monitor_ = Platform::current().application.localEventMonitors().add(kMonitorMask, [self](LocalEvent& event) {
        if (!self) return false;
        return self->handle(event);
    });
    updateAppearance();
}

// Returning true swallows the event, and false lets it travel on to its normal target.
bool ShortcutRecorder::RecorderButton::handle(LocalEvent& event) {
    QWidget* own = window();
    if (!own->isVisible()) {
        stop();
        return false;
    }
    // An event without a window counts as ours while our window is the active one.
    const bool ours = event.window == own || (event.window == nullptr && own->isActiveWindow());
    // A mouse press anywhere, or an event for another window, ends the recording but still reaches
    // its target.
    if (!ours || event.type == SessionEventType::leftMouseDown) {
        stop();
        return false;
    }
    if (event.type != SessionEventType::keyDown) return false;
    // Repeats from a key held down since before the recording are swallowed, so they are not taken
    // for the new shortcut.
    if (event.isARepeat) return true;
    if (event.keyCode == 53) {  // Escape, whatever the modifiers: the only way to cancel
        // A recording that came with its question passes Escape on to the question as well.
        const bool passOn = startedWithQuestion_;
        stop();
        return !passOn;
    }
    finishRecording(recordedKey(event));
    return true;
}

// Also harmless on an idle button: there is no monitor to drop, and the idle face is simply set
// again.
void ShortcutRecorder::RecorderButton::stop() {
    monitor_.reset();
    startedWithQuestion_ = false;
    showIdleFace();
    if (compactKey_) {
        setIcon(QIcon());
        setToolTip(QString());
        setAccessibleDescription(QString());
        setAccessibleName(idleTitle_.empty() ? QString::fromStdString(recorderEnglish(kAssign, englishOnly_)) : QString());
    }
    updateAppearance();
}

void ShortcutRecorder::RecorderButton::finishRecording(const RecordedShortcut& key) {
    // Recording ends before any callback or dialog runs, so a host that calls back into the button
    // finds it idle.
    stop();
    if (compactKey_) {
        QPointer<RecorderButton> self(this);
        Platform::current().mainLoop.async([self] {
            // By the next turn the user may have started another recording or moved the focus
            // elsewhere, and neither should be disturbed.
            if (!self || self->isRecording() || !self->isFirstResponder()) return;
            self->clearFocus();
            // A window in the background sends no focus change: report the resignation all the same.
            self->updateAppearance();
        });
    }
    const std::string label = englishOnly_ ? englishLabel(key) : key.label();
    // This has to come before the lookup. conflict() reports nothing for keys that hold mode
    // refuses, so a key with Command held would otherwise count as free and be recorded.
    if (holdMode_ && !holdModeAccepts(key)) {
        deliver(ShortcutDialog::cannotAssign({label}, englishOnly_));
        return;
    }
    auto conflict = lookUp(key);
    if (!conflict) {
        if (onRecord_) onRecord_(key);
        return;
    }
    deliver(conflictDialog(key, label, *conflict));
}

// Builds the question for a key that is taken. Its answers may come much later, so the closures
// carry copies of the key and the conflict and hold the button weakly.
ShortcutDialog ShortcutRecorder::RecorderButton::conflictDialog(const RecordedShortcut& key, const std::string& label,
                                                                const ShortcutConflict& conflict) {
    QPointer<RecorderButton> button(this);
    QPointer<QWidget> shownIn(window());
    auto confirm = [key, conflict, button, shownIn] {
        // The answer counts only while the button is still in the window where the question was
        // asked.
        if (!button || !shownIn || button->window() != shownIn) return;
        // An unchanged conflict goes to onReplace_. Otherwise finishRecording() judges the key
        // afresh, which can record it at once or ask a new question.
        if (button->lookUp(key) == std::optional<ShortcutConflict>(conflict)) {
            if (button->onReplace_) button->onReplace_(key, conflict);
            return;
        }
        // The assignments changed while the question was open: the key goes round again.
        Platform::current().mainLoop.async([button, key] {
            if (button) button->finishRecording(key);
        });
    };
    std::optional<ShortcutDialog::Alternative> alternative;
    // Keeping both is offered just when the conflict names an owner whose key could be moved.
    if (conflict.replacement) {
        const bool englishOnly = englishOnly_;
        alternative = ShortcutDialog::Alternative{"Keep Both\u2026", [key, conflict, button, englishOnly]() {
            if (!button) return ShortcutDialog::cannotAssign({}, true);
            ShortcutDialog::KeyPicker picker;
            picker.validate = [key, englishOnly](const RecordedShortcut& free) {
                return ShortcutConflictDialogs::freeKeyReason(free, key, englishOnly);
            };
            picker.apply = [key, conflict, button](const RecordedShortcut& free) {
                // Nobody would record the key any more: move nothing rather than half the change.
                if (!button) return;
                // Two keys are in play: the free one goes to relocate(), and the host then records
                // the one first pressed. If relocate() fails, the host is told nothing and the
                // assignments stay the recorder's last known state.
                if (!KeyboardAssignments::relocate(conflict, key, free, UserDefaults::standard())) return;
                if (button->onRecord_) button->onRecord_(key);
                Platform::current().notifications.post(KeyboardAssignments::didReplaceShortcut);
            };
            return ShortcutConflictDialogs::keepBoth(conflict, englishOnly, std::move(picker));
        }};
    }
    return ShortcutConflictDialogs::inUse(label, conflict, KeyRole::source, englishOnly_, confirm, std::move(alternative));
}

void ShortcutRecorder::RecorderButton::deliver(const ShortcutDialog& dialog) {
    // A host with a callback receives the dialog even while the button is hidden. The sheet needs
    // a visible button.
    if (onConflict_) {
        onConflict_(dialog);
    } else if (isVisible()) {
        ShortcutDialogPresenter::present(dialog, window());
    }
}

void ShortcutRecorder::RecorderButton::updateAppearance() {
    if (!appearanceChanged_) return;
    QPointer<RecorderButton> self(this);
    Platform::current().mainLoop.async([self] {
        // The state is read when this runs, not when it was queued, so several changes in one turn
        // all report the final state. An update may also have removed the callback in between.
        if (!self || !self->appearanceChanged_ || !self->isVisible()) return;
        // Recording is tested first because a recording button normally has the focus too.
        if (self->isRecording()) {
            self->appearanceChanged_(ShortcutRecorderAppearance::recording);
        } else if (self->isFirstResponder()) {
            self->appearanceChanged_(ShortcutRecorderAppearance::focused);
        } else {
            self->appearanceChanged_(ShortcutRecorderAppearance::idle);
        }
    });
}

void ShortcutRecorder::RecorderButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    // handle() asks for the current window at each event, so a recording left running would carry
    // on in the new window.
    if (event->type() == QEvent::ParentChange && isRecording()) stop();
}

void ShortcutRecorder::RecorderButton::focusInEvent(QFocusEvent* event) {
    QPushButton::focusInEvent(event);
    updateAppearance();
}

void ShortcutRecorder::RecorderButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    updateAppearance();
}

void ShortcutRecorder::RecorderButton::pressFeedback(bool pressed) {
    if (!pressEffect_) {
        pressEffect_ = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(pressEffect_);
    }
    const double target = pressed ? kPressedAlpha : 1.0;
    if (pressAnimation_) pressAnimation_->stop();
    if (Platform::current().systemSettings.reduceMotion()) {
        pressEffect_->setOpacity(target);
        return;
    }
    if (!pressAnimation_) {
        pressAnimation_ = new QPropertyAnimation(pressEffect_, "opacity", this);
        pressAnimation_->setDuration(static_cast<int>(kPressDuration * 1000));
    }
    // Starting from the current opacity avoids a jump when the direction changes midway. A release
    // at 0.78, halfway to 0.56, fades from 0.78 back to 1 over 120 milliseconds.
    pressAnimation_->setStartValue(pressEffect_->opacity());
    pressAnimation_->setEndValue(target);
    pressAnimation_->start();
}

void ShortcutRecorder::RecorderButton::mousePressEvent(QMouseEvent* event) {
    if (compactKey_) pressFeedback(true);
    QPushButton::mousePressEvent(event);
}

void ShortcutRecorder::RecorderButton::mouseReleaseEvent(QMouseEvent* event) {
    // Tests the effect and not the style, so a button switched to standard while pressed still
    // returns to full opacity.
    if (pressEffect_) pressFeedback(false);
    QPushButton::mouseReleaseEvent(event);
}

}  // namespace kestrune
