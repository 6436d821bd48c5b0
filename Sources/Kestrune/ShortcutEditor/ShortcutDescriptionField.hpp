#pragma once

#include "Platform/LocalEvents.hpp"

#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

class QCompleter;

namespace kestrune {

// The one-line text field of the shortcut editor: the search box and the remap notes. A live field
// reports every edit; another commits once when editing ends, and Escape puts its old text back.
// A click elsewhere in the same window ends the edit (and commits it). As the search box it turns
// a key pressed with Control, Option or Command into the key's label (all but ⌘A, ⌘Z, ⌘X, ⌘C and ⌘V,
// which edit as usual), and while its capture switch is on it takes the next key whatever it is.
struct ShortcutDescriptionField {
    class Field;

    // A two-way binding to the page's capture switch.
    struct Binding {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };

    std::string text;
    std::string placeholder;
    std::string title;  // for accessibility
    bool live = false;
    bool searchField = false;
    std::optional<Binding> capture;
    bool enabled = true;
    std::function<void(bool)> focusChanged;
    std::function<void(const std::string&)> save;

    // The label the search box writes for a pressed key: the modifiers and the key's name, a
    // Cyrillic name replaced by the Latin name of the key position.
    static std::string keyLabel(const LocalEvent& event);
    // Whether the search box, outside capture, leaves the key to the text: no Control, Option or
    // Command, or Command alone with A, Z, X, C or V.
    static bool typesText(const LocalEvent& event);
};

class ShortcutDescriptionField::Field : public QLineEdit {
public:
    explicit Field(QWidget* parent = nullptr);
    ~Field() override;

    // Brings the field in line with the view's values.
    void update(const ShortcutDescriptionField& view);

    bool isEditing() const { return editing_; }
    bool captureMode() const { return captureMode_; }
    const std::string& savedText() const { return savedText_; }
    // Text completion is off while the search box is edited (the field editor's switch).
    bool completionSuppressed() const { return restoreSearchEditor_ != nullptr; }
    bool monitoring() const { return keyMonitor_ || outsideClick_; }

    // A key-down seen by the search box's monitor; true when the field takes it (it is swallowed).
    bool interceptKey(const LocalEvent& event);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void beginEditing();
    void endEditing();
    void removeOutsideClickMonitor();
    void endFromCommand(bool cancel);

    std::string savedText_;
    bool live_ = false;
    bool searchField_ = false;
    std::function<void(bool)> focusChanged_;
    std::function<void(const std::string&)> save_;
    bool cancelling_ = false;
    bool editing_ = false;
    ObserverHandle keyMonitor_;
    ObserverHandle outsideClick_;
    std::function<void()> restoreSearchEditor_;
    bool captureMode_ = false;
    std::function<void()> captureFinished_;
};

}  // namespace kestrune
