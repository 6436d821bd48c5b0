#pragma once

#include <QScrollBar>

#include <optional>

namespace kestrune {

// The editor list's vertical scroller: no track and no arrows, only a rounded knob in the tertiary
// label colour, inset 3 pt across and 2 pt along; nothing while disabled or while everything is in view.
class ShortcutKnobScroller : public QScrollBar {
public:
    static constexpr int kWidth = 11;
    explicit ShortcutKnobScroller(QWidget* parent = nullptr);
    // The knob's rectangle as drawn; none when no knob is drawn.
    std::optional<QRectF> knob() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kestrune
