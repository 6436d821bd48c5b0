#pragma once

#include "Kestrune/ShortcutEditor/ShortcutToolbarStyle.hpp"

#include <QAbstractButton>
#include <QPushButton>

class QVariantAnimation;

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

// The new-remap row's Add button: 22 high, corner radius 5; white on blue while the draft is
// ready, secondary text on a faint fill while it is not (and disabled). A change of readiness
// eases out over `kReadinessDuration`, at once when the system asks to reduce motion.
class ShortcutAddButton : public QPushButton {
public:
    static constexpr double kReadinessDuration = 0.14;
    static constexpr double kIdleFill = 0.055;

    ShortcutAddButton(const QString& title, QWidget* parent = nullptr);
    void setReady(bool ready);
    bool isReady() const { return ready_; }
    // How far the look has come towards ready: 0 not ready, 1 ready.
    double readiness() const { return readiness_; }
    QColor fillColour() const;
    QColor labelColour() const;
    // The running change of readiness, if any.
    QVariantAnimation* readinessAnimation() const { return animation_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool ready_ = false;
    double readiness_ = 0;
    QVariantAnimation* animation_ = nullptr;
};

}  // namespace kestrune
