/*
 * Animates two rows of chips from the time tables in the header. frame() turns each time span into
 * a level between 0 and 1, Chip turns these levels into opacities, and paint() places the rows and
 * hands each chip to exclusionChip(). Copied chips only light up, while the others also move
 * towards being left out.
 */
#include "Kestrune/Tour/ExclusionsListScene.hpp"

#include "Kestrune/Tour/TourDrawing.hpp"
#include "Kestrune/Tour/TourScene.hpp"
#include "Kestrune/Tour/TourTime.hpp"

namespace kestrune {
namespace {

void exclusionChip(QPainter& painter, const QRectF& frame, const char* label, const ExclusionsListScene::Chip& c) {
    using namespace TourDrawing;
    const QPainterPath shape = capsule(frame);
    shadow(painter, frame, [&](QPainter& p) { p.fillPath(shape, Qt::black); }, black(c.shadowOpacity()), 1.5,
           QPointF(0, 0.5));
    fill(painter, shape, white(c.fillOpacity()));
    stroke(painter, shape, primary(0.12), 0.6);
    QFont face = font(9.5, QFont::Medium);
    // The strike has no half-way state: it appears at once when left passes 0.5, in the middle of
    // a smooth fade. A chip fully lit and fully left out ends with text at 0.5 * 0.85 = 0.425 and
    // fill at 0.2 * 0.9 = 0.18.
    face.setStrikeOut(c.struck());
    drawText(painter, frame.center(), QString::fromUtf8(label), face, primary(c.textOpacity()));
}

}  // namespace

ExclusionsListScene::Frame ExclusionsListScene::frame(double t) {
    const TourTime at{t};
    Frame f;
    for (std::size_t i = 0; i < f.copied.size(); ++i) {
        const auto [from, to] = kCopiedLit[i];
        // Left stays 0, so these chips are never struck through or faded.
        f.copied[i] = {0, at.ramp(from, to)};
    }
    for (std::size_t i = 0; i < f.notCopied.size(); ++i) {
        const auto [leftFrom, leftTo] = kNotCopiedLeft[i];
        const auto [litFrom, litTo] = kNotCopiedLit[i];
        f.notCopied[i] = {at.ramp(leftFrom, leftTo), at.ramp(litFrom, litTo)};
    }
    return f;
}

void ExclusionsListScene::paint(QPainter& painter, double t) {
    using namespace TourDrawing;
    const Frame f = frame(t);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont caption = font(9.5, QFont::Medium);
    const double captionHeight = textHeight(caption);
    // Caption, chips, 6 + caption, chips, with gaps of 6.
    const double total = captionHeight + 6 + 20 + 6 + 6 + captionHeight + 6 + 20;
    double y = TourScene::kHeight / 2 - total / 2;
    drawText(painter, QPointF(144, y + captionHeight / 2), "Copied", caption, secondary());
    y += captionHeight + 6;
    // Four chips of 56 and three gaps of 5 take 239; dividing by 2.0 keeps the half point, so the
    // row starts at 24.5. The step of 61 below is width plus gap, as 77 is for the second row.
    double left = 144 - (4 * 56 + 3 * 5) / 2.0;
    for (std::size_t i = 0; i < f.copied.size(); ++i) {
        exclusionChip(painter, QRectF(left + static_cast<double>(i) * 61, y, 56, 20), kCopied[i], f.copied[i]);
    }
    y += 20 + 6 + 6;
    drawText(painter, QPointF(144, y + captionHeight / 2), "Not copied", caption, secondary());
    y += captionHeight + 6;
    left = 144 - (3 * 72 + 2 * 5) / 2.0;
    for (std::size_t i = 0; i < f.notCopied.size(); ++i) {
        exclusionChip(painter, QRectF(left + static_cast<double>(i) * 77, y, 72, 20), kNotCopied[i], f.notCopied[i]);
    }
    painter.restore();
}

}  // namespace kestrune
