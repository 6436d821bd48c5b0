/*
 * Draws the copy glyph in a 40 by 40 grid whose shapes are placed by offsets from the centre, then
 * scales it to the caller's square. The sheets, text, cut-out and lock or progress spokes go first
 * into a separate transparent image, which is then painted at the presentation opacity. The count
 * and lock highlights are painted straight onto the target afterwards, so that opacity does not
 * dim them. The fields of the struct decide what appears, through text() and the shows...
 * predicates, and drawing changes none of them. The button's fill opacity is a plain lookup at the
 * end.
 */
#include "Kestrune/Widget/WidgetCopyIcon.hpp"

#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

constexpr double kSheetStroke = 1.7;
// Offsets from the square's centre.
constexpr QPointF kSheetOffset(2, 4);
constexpr QPointF kLockOffset(12, -9);

// With the centre at 20, a 24 by 24 box at the sheet offset (2, 4) starts at (10, 12) and ends at
// (34, 36).
QRectF centred(double width, double height, QPointF offset) {
    const double c = WidgetCopyIcon::kSide / 2;
    return QRectF(c + offset.x() - width / 2, c + offset.y() - height / 2, width, height);
}

QFont countFont(bool autoText) {
    QFont font = ViewFonts::system(autoText ? 7.5 : 9, QFont::Bold);
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);  // fixed-width digits where the font has them
    return font;
}

// The text in its 21 × 18 frame, scaled about the frame's centre; "AUTO" may shrink to 0.7 to fit.
void drawText(QPainter& painter, const std::string& text, bool autoText, double badgeScale, const QColor& ink) {
    const QFont font = countFont(autoText);
    const QRectF frame = centred(21, 18, kSheetOffset);
    const QString label = QString::fromStdString(text);
    // Only "AUTO" is measured and shrunk; counts and "ALL" are drawn at badgeScale alone.
    const double shrink = autoText ? ViewFonts::fittingScale(font, label, frame.width(), 0.7) : 1;
    painter.save();
    // Moving the origin to the frame's centre and back keeps the text centred there at every badge
    // scale.
    painter.translate(frame.center());
    painter.scale(badgeScale * shrink, badgeScale * shrink);
    painter.translate(-frame.center());
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, label);
    painter.restore();
}

void drawLock(QPainter& painter, const QColor& ink) {
    const QRectF frame = centred(14, 16, kLockOffset);
    SymbolIcons::paint(painter, "lock.fill", frame.adjusted(1, 1, -1, -1), ink, true);
}

// A mini indeterminate progress indicator: twelve spokes, fading round the circle.
void drawProgress(QPainter& painter, const QColor& ink) {
    const QRectF frame = centred(12, 12, kSheetOffset);
    painter.save();
    painter.translate(frame.center());
    for (int spoke = 0; spoke < 12; ++spoke) {
        QColor colour = ink;
        // Opacity runs from a quarter of the ink's at spoke 0 to all of it at spoke 11. The spokes
        // are 30 degrees apart, so twelve close the circle.
        colour.setAlphaF(static_cast<float>(ink.alphaF() * (0.25 + 0.75 * spoke / 11.0)));
        painter.setPen(QPen(colour, 1.3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -3.2), QPointF(0, -5.6));
        painter.rotate(30);
    }
    painter.restore();
}

}  // namespace

// The order of the tests is the precedence: busy hides the text, "AUTO" beats "ALL", and "ALL"
// beats the number. A locked module suppresses "AUTO", so the text falls back to "ALL" or the
// count. A count of 99 gives "99", 100 gives "99+", and -3 gives "0".
std::optional<std::string> WidgetCopyIcon::text() const {
    if (busy) return std::nullopt;
    if (autoSyncActive && !moduleLocked) return std::string("AUTO");
    if (all) return std::string("ALL");
    if (count >= 100) return std::string("99+");
    return std::to_string(std::max<std::int64_t>(count, 0));
}

void WidgetCopyIcon::paint(QPainter& painter, const QRectF& square, const QColor& ink, bool reduceMotion) const {
    const double scale = std::min(square.width(), square.height()) / kSide;
    // Steps 1 and 2 drawn together into a layer of their own, so that the cut-out clears only them.
    const int pixels = std::max(1, static_cast<int>(std::ceil(kSide * scale * 2)));
    // The layer has two pixels per unit of the square, so a 40 by 40 square gets 80 by 80 pixels.
    // The minimum of 1 keeps the image from being null for an empty square.
    QImage layer(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The inner block ends this painter before the layer is used as a source image below.
        QPainter group(&layer);
        group.setRenderHint(QPainter::Antialiasing);
        group.setRenderHint(QPainter::TextAntialiasing);
        group.scale(pixels / kSide, pixels / kSide);
        QPen stroke(ink, kSheetStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        group.setPen(stroke);
        group.setBrush(Qt::NoBrush);
        QPainterPath back;
        // The back sheet is an open outline: it starts on the front sheet's top edge (y 12) and
        // stops at its left edge (x 10), so no line shows through the front sheet.
        back.moveTo(29, 12);
        back.lineTo(29, 9);
        back.quadTo(29, 7, 27, 7);
        back.lineTo(7, 7);
        back.quadTo(5, 7, 5, 9);
        back.lineTo(5, 27);
        back.quadTo(5, 29, 7, 29);
        back.lineTo(10, 29);
        group.drawPath(back);
        group.drawRoundedRect(centred(24, 24, kSheetOffset), 3, 3);
        if (auto label = text()) drawText(group, *label, autoSyncActive && !moduleLocked, badgeScale, ink);
        if (showsLock()) {
            // DestinationOut erases by the source's alpha, so the brush only has to be opaque and
            // its colour never shows. The 16 by 16 circle spans x 24 to 40 and y 3 to 19, slightly
            // wider than the lock's frame. Normal composition must return before the lock is
            // drawn, or the lock would erase too.
            group.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            group.setPen(Qt::NoPen);
            group.setBrush(Qt::black);
            group.drawEllipse(centred(16, 16, kLockOffset));
            group.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        if (busy) {
            drawProgress(group, ink);
        } else if (showsLock()) {
            drawLock(group, ink);
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(painter.opacity() * presentationOpacity);
    // The smaller side sets the scale, so in a 60 by 40 rectangle the glyph fills the left 40 by
    // 40.
    painter.drawImage(QRectF(square.topLeft(), QSizeF(kSide * scale, kSide * scale)), layer);
    painter.restore();

    painter.save();
    painter.translate(square.topLeft());
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    // Step 3: the count highlight, with a soft glow of the ink.
    if (showsCountHighlight() && recordingEmphasis > 0) {
        // This highlight is ruled out while Auto Sync is on, so the label is never "AUTO" and the
        // larger count font is right.
        if (auto label = text()) {
            painter.setOpacity(std::clamp(recordingEmphasis, 0.0, 1.0));
            QColor glow = ink;
            glow.setAlphaF(0.45f);
            // Four translucent copies, each 0.6 units off in one direction, make the glow; the
            // sharp text goes on top.
            for (QPointF nudge : {QPointF(-0.6, 0), QPointF(0.6, 0), QPointF(0, -0.6), QPointF(0, 0.6)}) {
                painter.save();
                painter.translate(nudge);
                drawText(painter, *label, false, badgeScale, glow);
                painter.restore();
            }
            drawText(painter, *label, false, badgeScale, ink);
        }
    }
    // Step 4: the lock highlight.
    if (showsLockHighlight()) {
        // With reduce motion the highlight switches instead of fading: an emphasis of 0.3 draws
        // the lock at full opacity, otherwise at 0.3.
        const double opacity = reduceMotion ? (lockEmphasis > 0 ? 1.0 : 0.0) : std::clamp(lockEmphasis, 0.0, 1.0);
        if (opacity > 0) {
            painter.setOpacity(opacity);
            drawLock(painter, ink);
        }
    }
    painter.restore();
}

// Pressed is tested before hovered, so a button that is both gets the pressed value.
double WidgetPrimaryButtonStyle::fillOpacity(bool available, bool pressed, bool hovered) {
    if (pressed) return available ? 0.22 : 0.13;
    if (hovered) return available ? 0.14 : 0.09;
    return available ? 0.055 : 0.02;
}

}  // namespace kestrune
