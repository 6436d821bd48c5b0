#pragma once

#include "Kestrune/Recorder/ShortcutRecorder.hpp"
#include "Kestrune/ShortcutEditor/AssignmentRowStyle.hpp"
#include "Kestrune/ShortcutEditor/ShortcutPageContext.hpp"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QToolButton;

namespace kestrune {

// A keycap of the editor's rows, 84 × 22: the rounded fill and outline of the row style. Without a
// recorder inside it only shows a key's label (not interactive).
class ShortcutKeycap : public QWidget {
public:
    explicit ShortcutKeycap(QWidget* parent = nullptr);

    // The label shown by a keycap that only shows a key (compact, shrunk to fit down to 70 %).
    void setLabel(const std::string& label);
    // What a click on a keycap that only shows a key explains (handed to `action`); none: clicks do
    // nothing. It is the keycap's accessibility label.
    void setHint(std::optional<std::string> hint, std::function<void(const std::string&)> action);
    const std::optional<std::string>& hint() const { return hint_; }
    const std::string& label() const { return label_; }
    const AssignmentRowStyle::Keycap& look() const { return look_; }
    double fill() const { return AssignmentRowStyle::keycapFill(look_); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    AssignmentRowStyle::Keycap look_;
    std::string label_;
    std::optional<std::string> hint_;
    std::function<void(const std::string&)> hintAction_;
};

// A key recorder made a key field: the recorder on an interactive keycap whose look follows what the
// recorder reports, and, when the field can be cleared, a clear button inside its trailing edge.
class ShortcutKeyField : public ShortcutKeycap {
public:
    static constexpr const char* kClearShortcut = "Clear shortcut";

    explicit ShortcutKeyField(QWidget* parent = nullptr);

    // Brings the field in line with its row: the recorder's settings, the clear action and title
    // (none: no clear button), the recessed look and whether it is enabled.
    void update(const ShortcutRecorder& recorder, const ShortcutPageContext& context, std::function<void()> clear,
                std::optional<std::string> clearTitle = std::nullopt, bool recessed = false);

    ShortcutRecorder::RecorderButton* recorderButton() const { return button_; }
    // The clear button while the field has one, else null.
    QToolButton* clearButton() const;
    // The pointer is over the clear button: the keycap does not brighten.
    void setClearHovered(bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutChildren();

    ShortcutRecorder::RecorderButton* button_ = nullptr;
    QToolButton* clear_ = nullptr;
    std::function<void()> clearAction_;
};

}  // namespace kestrune
