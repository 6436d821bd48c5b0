#include "Kestrune/Tour/TourVariantPicker.hpp"

#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace kestrune {

std::vector<TourVariantPicker::Segment> TourVariantPicker::segments(
    const std::vector<FirstStartTour::Variant>& variants, int selection) {
    std::vector<Segment> result;
    for (std::size_t i = 0; i < variants.size(); ++i) {
        const auto& variant = variants[i];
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

QRectF TourVariantPicker::segmentRect(std::size_t index) const {
    const double count = static_cast<double>(std::max<std::size_t>(variants_.size(), 1));
    const double width = (kWidth - 4 - 2 * (count - 1)) / count;
    return QRectF(2 + static_cast<double>(index) * (width + 2), 2, width, 26);
}

void TourVariantPicker::mouseReleaseEvent(QMouseEvent* event) {
    for (std::size_t i = 0; i < variants_.size(); ++i) {
        if (segmentRect(i).contains(event->position())) {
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
    painter.setClipPath(background);
    fill(painter, background, primary(0.08));
    const QFont labelFont = TourDrawing::font(10, QFont::Medium);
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
        const QString label = text(segment.label);
        const double symbol = 10.5;
        const double width = symbol + (label.isEmpty() ? 0 : 3 + textWidth(labelFont, label));
        const double left = box.center().x() - width / 2;
        SymbolIcons::paint(painter, segment.symbol, QRectF(left, box.center().y() - symbol / 2, symbol, symbol), ink,
                           true);
        if (!label.isEmpty()) {
            drawText(painter, QRectF(left + symbol + 3, box.top(), width, box.height()), label, labelFont, ink,
                     Qt::AlignLeft);
        }
    }
}

}  // namespace kestrune
