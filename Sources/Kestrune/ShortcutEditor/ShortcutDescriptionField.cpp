/*
 * Runs one edit of a line of text from focus-in to focus-out and reports its result through the
 * callbacks that update() copies from the view. Gaining focus sets editing_, and a queued
 * beginEditing() then adds the event monitors. Return, Escape and a click outside all end the edit
 * by giving up the focus, so endEditing() is the one place that commits or restores. In the search
 * box a key monitor sees key presses first and may write the key's label in place of typing it.
 */
#include "Kestrune/ShortcutEditor/ShortcutDescriptionField.hpp"

#include "Kestrune/Interface/LocalEventBridge.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Keyboard/RecordedShortcutEnglishLabel.hpp"
#include "Kestrune/Recorder/ShortcutRecorder.hpp"
#include "Platform/Platform.hpp"

#include <QCompleter>
#include <QKeyEvent>

namespace kestrune {
namespace {

// Shift is not in this mask, so a capital letter still counts as typing, and Shift with Command
// and Z stays an editing key.
constexpr std::uint64_t kControlOptionCommand = 0x1C0000;

}  // namespace

std::string ShortcutDescriptionField::keyLabel(const LocalEvent& event) {
    return englishLabel(ShortcutRecorder::recordedKey(event));
}

bool ShortcutDescriptionField::typesText(const LocalEvent& event) {
    const std::uint64_t held = event.modifierFlags & kControlOptionCommand;
    if (held == 0) return true;
    // Only Command entirely on its own gets as far as the key list. Option with Z, or Control and
    // Command with C, returns false here and becomes a label.
    if (held != SessionEventFlags::command) return false;
    switch (event.keyCode) {
    case 0:  // A
    case 6:  // Z
    case 7:  // X
    case 8:  // C
    case 9:  // V
        return true;
    default: return false;
    }
}

ShortcutDescriptionField::Field::Field(QWidget* parent) : QLineEdit(parent) {
    LocalEventBridge::install();
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(ViewFonts::system(13));
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    setCursor(Qt::IBeamCursor);
    // textEdited comes from the user's edits only, not from setText(), so text written by update()
    // is not reported back as a change. live_ and save_ are read when the signal arrives, which
    // lets update() replace them at any time.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (live_ && save_) save_(text.toStdString());
    });
}

ShortcutDescriptionField::Field::~Field() { removeOutsideClickMonitor(); }

void ShortcutDescriptionField::Field::update(const ShortcutDescriptionField& view) {
    // Compared before savedText_ is overwritten. If the view still says "a" while the user has
    // typed "ab", nothing changed outside and the typed text must stay. Only a view text that
    // differs from the last one may replace text under edit, and only in a live field.
    const bool unchanged = view.text == savedText_;
    savedText_ = view.text;
    setPlaceholderText(QString::fromStdString(view.placeholder));
    setEnabled(view.enabled);
    setAccessibleName(QString::fromStdString(view.title));
    live_ = view.live;
    searchField_ = view.searchField;
    focusChanged_ = view.focusChanged;
    save_ = view.save;
    captureFinished_ = [binding = view.capture] {
        if (binding && binding->set) binding->set(false);
    };
    if (view.capture && view.capture->get) {
        const bool wanted = view.capture->get();
        if (wanted != captureMode_) {
            captureMode_ = wanted;
            // The focus is asked for in a later turn of the main loop, and the QPointer covers a
            // field deleted before then.
            if (wanted && !editing_ && isVisible()) {
                QPointer<Field> self(this);
                Platform::current().mainLoop.async([self] {
                    if (self) self->setFocus(Qt::OtherFocusReason);
                });
            }
        }
    } else {
        captureMode_ = false;
    }
    const QString text = QString::fromStdString(view.text);
    if (!editing_ && this->text() != text) {
        setText(text);
    } else if (editing_ && live_ && !unchanged && this->text() != text) {
        setText(text);
        end(false);
    }
    setToolTip(text);
    // hideEvent() drops the monitors without ending the edit, so a search box that is still being
    // edited gets them back here.
    if (searchField_ && editing_) {
        QPointer<Field> self(this);
        Platform::current().mainLoop.async([self] {
            if (self && self->editing_ && (!self->keyMonitor_ || !self->outsideClick_)) self->beginEditing();
        });
    }
}

// May run more than once in an edit: the completer and each monitor are set up only if they are
// missing, while focusChanged_(true) is repeated on each call.
void ShortcutDescriptionField::Field::beginEditing() {
    if (searchField_ && !restoreSearchEditor_) {
        // Completion is switched off while the search box is edited and put back afterwards.
        QPointer<QCompleter> previous = completer();
        setCompleter(nullptr);
        restoreSearchEditor_ = [this, previous] { setCompleter(previous); };
    }
    if (focusChanged_) focusChanged_(true);
    auto& monitors = Platform::current().application.localEventMonitors();
    QPointer<Field> self(this);
    if (searchField_ && !keyMonitor_) {
        keyMonitor_ = monitors.add(SessionEventType::maskBit(SessionEventType::keyDown), [self](LocalEvent& event) {
            return self && self->interceptKey(event);
        });
    }
    if (!outsideClick_) {
        outsideClick_ = monitors.add(SessionEventType::maskBit(SessionEventType::leftMouseDown), [self](LocalEvent& event) {
            if (!self || !self->isVisible() || event.window != self->window() || !self->editing_) return false;
            const QPoint at = self->mapFrom(self->window(), QPoint(static_cast<int>(event.locationInWindow.x),
                                                                   static_cast<int>(event.locationInWindow.y)));
            // The click still goes on to its target: the edit ends (and commits) and the button is pressed.
            if (!self->rect().contains(at)) self->clearFocus();
            return false;
        });
    }
}

bool ShortcutDescriptionField::Field::interceptKey(const LocalEvent& event) {
    if (!editing_) return false;
    if (event.window != window()) return false;
    // Key code 53 is Escape. During capture it only switches capture off and leaves the text
    // alone; outside capture it counts as typing and reaches keyPressEvent(), which cancels the
    // edit.
    if (captureMode_ && event.keyCode == 53) {
        captureMode_ = false;
        if (captureFinished_) captureFinished_();
        return true;
    }
    if (!captureMode_ && typesText(event)) return false;
    const std::string label = keyLabel(event);
    setText(QString::fromStdString(label));
    end(false);
    // setText() does not emit textEdited, so the label has to be saved by hand.
    if (save_) save_(label);
    if (captureMode_) {
        captureMode_ = false;
        if (captureFinished_) captureFinished_();
    }
    return true;
}

void ShortcutDescriptionField::Field::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Coming back to a window leaves an edit that never ended as it was.
    if (editing_ && event->reason() == Qt::ActiveWindowFocusReason) return;
    // Set at once, while the monitors wait for the next turn of the main loop. The queued call
    // checks the focus again, so a focus that was lost straight away installs nothing.
    editing_ = true;
    QPointer<Field> self(this);
    Platform::current().mainLoop.async([self] {
        if (self && self->editing_ && self->hasFocus()) self->beginEditing();
    });
}

void ShortcutDescriptionField::Field::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window becoming active does not end the edit.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    endEditing();
}

void ShortcutDescriptionField::Field::mousePressEvent(QMouseEvent* event) {
    const bool wasEditing = editing_ && hasFocus();
    QLineEdit::mousePressEvent(event);
    if (wasEditing || !editing_) return;
    // A first click into a note leaves the caret at the start, nothing selected.
    if (!live_) {
        deselect();
        setCursorPosition(0);
    }
    beginEditing();
}

void ShortcutDescriptionField::Field::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape: endFromCommand(true); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: endFromCommand(false); return;
    default: QLineEdit::keyPressEvent(event);
    }
}

void ShortcutDescriptionField::Field::endFromCommand(bool cancel) {
    // Must be set before clearFocus(), because the focus-out event runs endEditing() inside that
    // call and reads the flag there.
    cancelling_ = cancel;
    clearFocus();
    if (editing_) {
        // The focus could not be given up: the edit goes on, and a later end commits normally.
        cancelling_ = false;
    }
}

void ShortcutDescriptionField::Field::hideEvent(QHideEvent* event) {
    removeOutsideClickMonitor();
    QLineEdit::hideEvent(event);
}

void ShortcutDescriptionField::Field::endEditing() {
    if (!editing_) return;
    // Cleared first, so that a second end of the same edit returns at the top and cannot commit
    // twice.
    editing_ = false;
    removeOutsideClickMonitor();
    if (cancelling_) {
        setText(QString::fromStdString(savedText_));
        cancelling_ = false;
    } else if (text().toStdString() != savedText_) {
        if (save_) save_(text().toStdString());
    }
    if (focusChanged_) focusChanged_(false);
}

void ShortcutDescriptionField::Field::removeOutsideClickMonitor() {
    keyMonitor_.reset();
    outsideClick_.reset();
    // Emptying the function before calling it makes the completer come back once per edit, however
    // often this runs. The destructor can still call it, since the QLineEdit part is alive at that
    // point.
    if (auto restore = std::exchange(restoreSearchEditor_, nullptr)) restore();
}

}  // namespace kestrune
