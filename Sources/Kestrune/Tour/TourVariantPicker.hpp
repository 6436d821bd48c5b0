#pragma once

#include "Kestrune/Tour/FirstStartTour.hpp"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace kestrune {

// The segmented control above a tour card's picture: one segment per variant, its symbol ("circle"
// when it has none) and label, the selected one raised and in the accent colour. 292 points wide.
class TourVariantPicker : public QWidget {
public:
    static constexpr double kWidth = 292;
    static constexpr double kHeight = 30;

    struct Segment {
        std::string symbol;
        std::string label;
        bool selected = false;
        bool operator==(const Segment&) const = default;
    };
    // The segments for `variants` with `selection`; an index matching no variant selects none.
    static std::vector<Segment> segments(const std::vector<FirstStartTour::Variant>& variants, int selection);

    TourVariantPicker(std::vector<FirstStartTour::Variant> variants, int selection, QWidget* parent = nullptr);

    int selection() const { return selection_; }
    void setSelection(int index);
    // Called with the clicked segment's index (also when it was already selected).
    std::function<void(int)> onSelect;
    // The segment's rectangle in the picker. The segments share the row, and a label is never cut:
    // a segment whose symbol and label need more than an equal share keeps what they need, and the
    // others share the rest equally. When the row cannot hold them all, each keeps its need and
    // they stand out of the row equally at both ends.
    QRectF segmentRect(std::size_t index) const;
    // The width a segment's symbol and whole label need, with its padding.
    double neededWidth(std::size_t index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::vector<FirstStartTour::Variant> variants_;
    int selection_;
};

}  // namespace kestrune
