#pragma once

#include "Kestrune/ShortcutEditor/ShortcutDescriptionField.hpp"

#include <QWidget>

#include <functional>
#include <string>

class QToolButton;

namespace kestrune {

// The editor's search box: the magnifier, the search field (live; keys pressed with Control, Option
// or Command, or any key while capturing, become the search text), the key-capture button and, while
// there is text, the clear button; drawn on the text-field surface with a border while focused.
class ShortcutSearchBox : public QWidget {
public:
    ShortcutSearchBox(std::function<std::string()> text, std::function<void(const std::string&)> setText, QWidget* parent = nullptr);

    // Brings the box in line with the bound text.
    void refresh();
    ShortcutDescriptionField::Field* field() const { return field_; }
    QToolButton* captureButton() const { return capture_; }
    // The clear button while shown (the text is not empty), else null.
    QToolButton* clearButton() const;
    bool capturing() const { return capturing_; }
    void setCapturing(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class Magnifier;
    std::function<std::string()> text_;
    std::function<void(const std::string&)> setText_;
    Magnifier* magnifier_ = nullptr;
    ShortcutDescriptionField::Field* field_ = nullptr;
    QToolButton* capture_ = nullptr;
    QToolButton* clear_ = nullptr;
    bool capturing_ = false;
    bool focused_ = false;
    bool hovering_ = false;
};

}  // namespace kestrune
