#pragma once

#include "Kestrune/ShortcutEditor/ShortcutToolbarStyle.hpp"

#include <QAbstractButton>

namespace kestrune {

// The toolbar's round buttons (filter, undo, redo, more): 28 × 28, a neutral or blue circle as the
// round style says, a drawn glyph, 0.4 opacity while disabled.
class ShortcutRoundButton : public QAbstractButton {
public:
    enum class Glyph { filter, undo, redo, more };
    ShortcutRoundButton(Glyph glyph, const std::string& help, QWidget* parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return active_; }
    ShortcutToolbarStyle::Round look() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
    bool active_ = false;
};

// A segment of the Configured/All switch: raised while selected.
class ShortcutModeButton : public QAbstractButton {
public:
    ShortcutModeButton(const std::string& title, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
};

}  // namespace kestrune
