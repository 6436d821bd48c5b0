/*
 * Lays out, paints and hit-tests a row of segments in a fixed-size widget. Painting and clicking
 * both take their rectangles from segmentRect, which in turn measures symbols and labels through
 * neededWidth, so what is drawn and what reacts to a click agree. A click changes the selection
 * first and then reports it; a change made through setSelection is repainted but not reported.
 */
#include "Kestrune/Tour/TourVariantPicker.hpp"

#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <vector>

namespace kestrune {

std::vector<TourVariantPicker::Segment> TourVariantPicker::segments(
    const std::vector<FirstStartTour::Variant>& variants, int selection) {
    std::vector<Segment> result;
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const auto& variant = variants[i];
        // The sign is tested before the cast, so a selection of -1 marks no segment.
        result.push_back({variant.symbol.value_or("circle"), variant.label.value_or(""),
                          selection >= 0 && static_cast<std::size_t>(selection) == i});
    }
    return result;
}

TourVariantPicker::TourVariantPicker(std::vector<FirstStartTour::Variant> variants, int selection, QWidget* parent)
    : QWidget(parent), variants_(std::move(variants)), selection_(selection) {
    setFixedSize(static_cast<int>(kWidth), static_cast<int>(kHeight));
    setAttribute(Qt::WA_TranslucentBackground);
}

void TourVariantPicker::setSelection(int index) {
    if (index == selection_) return;
    selection_ = index;
    update();
}

// Works out the whole row for each call, then returns one rectangle. With three segments the room
// is 292 - 4 - 4 = 284 and a share is about 94.7; if one needs 120 it keeps that, and the other
// two get (284 - 120) / 2 = 82. An index past the end gives a rectangle of zero width.
QRectF TourVariantPicker::segmentRect(std::size_t index) const {
    // Counting at least one segment keeps `count - 1` from wrapping and the share from dividing by
    // zero when there are no variants.
    const std::size_t count = std::max<std::size_t>(variants_.size(), 1);
    std::vector<double> widths(count, 0);
    std::vector<bool> kept(count, false);
    double room = kWidth - 4 - 2 * static_cast<double>(count - 1);
    std::size_t sharing = count;
    // Segments that need more than an equal share of what is left keep their need, until the
    // share covers every other segment's.
    for (bool changed = true; changed && sharing > 0;) {
        // The share stays fixed during a pass while `room` shrinks, so another pass must test the
        // remaining segments against the smaller share. A repeated pass has settled at least one
        // segment, which bounds the loop.
        changed = false;
        const double share = room / static_cast<double>(sharing);
        for (std::size_t i = 0; i < count; ++i) {
            if (kept[i] || neededWidth(i) <= share) continue;
            kept[i] = true;
            widths[i] = neededWidth(i);
            room -= widths[i];
            --sharing;
            changed = true;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!kept[i]) widths[i] = room / static_cast<double>(sharing);
    }
    // Segments that need more than the row holds stand out of it equally at both ends.
    double left = 2 + std::min(0.0, room) / 2;
    for (std::size_t i = 0; i < index && i < count; ++i) left += widths[i] + 2;
    return QRectF(left, 2, index < count ? widths[index] : 0, 26);
}

namespace {

constexpr double kSymbol = 10.5;
constexpr double kPadding = 3;
constexpr double kGap = 3;

QFont labelFont() { return TourDrawing::font(10, QFont::Medium); }

}  // namespace

// A segment without a label needs 6 + 10.5 = 16.5 points; a label 40 points wide adds 3 + 40,
// giving 59.5.
double TourVariantPicker::neededWidth(std::size_t index) const {
    if (index >= variants_.size()) return 0;
    const QString label = TourDrawing::text(variants_[index].label.value_or(""));
    return 2 * kPadding + kSymbol + (label.isEmpty() ? 0 : kGap + TourDrawing::textWidth(labelFont(), label));
}

void TourVariantPicker::mouseReleaseEvent(QMouseEvent* event) {
    for (std::size_t i = 0; i < variants_.size(); ++i) {
        if (segmentRect(i).contains(event->position())) {
            // Selecting before calling back lets `onSelect` read the new value from selection(). A
            // release in the gap between segments does nothing.
            setSelection(static_cast<int>(i));
            if (onSelect) onSelect(static_cast<int>(i));
            return;
        }
    }
}

void TourVariantPicker::paintEvent(QPaintEvent*) {
    using namespace TourDrawing;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath background = rounded(QRectF(0, 0, kWidth, kHeight), 9);
    // The clip keeps segments that stand out of the row inside the rounded background.
    painter.setClipPath(background);
    fill(painter, background, primary(0.08));
    const QFont face = labelFont();
    const auto all = segments(variants_, selection_);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Segment& segment = all[i];
        const QRectF box = segmentRect(i);
        if (segment.selected) {
            const QPainterPath raised = rounded(box, 7);
            shadow(painter, box, [&](QPainter& p) { p.fillPath(raised, Qt::black); }, black(0.12), 1.5,
                   QPointF(0, 0.5));
            fill(painter, raised, palette().color(QPalette::Base));
        }
        const QColor ink = segment.selected ? accent() : secondary();
        const QString label = TourDrawing::text(segment.label);
        const double width = kSymbol + (label.isEmpty() ? 0 : kGap + textWidth(face, label));
        const double left = box.center().x() - width / 2;
        SymbolIcons::paint(painter, segment.symbol, QRectF(left, box.center().y() - kSymbol / 2, kSymbol, kSymbol),
                           ink, true);
        if (!label.isEmpty()) {
            drawText(painter, QRectF(left + kSymbol + kGap, box.top(), width, box.height()), label, face, ink,
                     Qt::AlignLeft);
        }
    }
}

}  // namespace kestrune
