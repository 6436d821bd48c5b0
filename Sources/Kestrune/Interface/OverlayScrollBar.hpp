#pragma once

#include <QScrollBar>

#include <optional>

namespace kestrune {

// A page's vertical scroller as the platform draws one: no track and no arrows, only a rounded knob
// in the label colour at 0.26, inset 3 pt across and 2 pt along, where the bar's value puts it;
// nothing while disabled or while everything is in view. (The toolkit's own bar, in the window's
// light palette, draws its knob in the window's colour on a darker track, so the track reads as
// the knob: at the bottom while the page shows its top.)
class OverlayScrollBar : public QScrollBar {
public:
    static constexpr int kWidth = 11;
    explicit OverlayScrollBar(QWidget* parent = nullptr);
    // The knob's rectangle as drawn; none when no knob is drawn.
    std::optional<QRectF> knob() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kestrune
