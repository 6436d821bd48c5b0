/*
 * Draws a key cap back to front: a grey base 2 points below the centre, the gradient face, then
 * the label. Base and face fade in with `morph`; the label is drawn outside both layers, so it
 * shows even at morph 0.
 */
#include "Kestrune/Tour/TourKeycap.hpp"

#include "Kestrune/Tour/TourDrawing.hpp"

#include <QLinearGradient>

namespace kestrune {

void TourKeycap::paint(QPainter& painter, CanvasPoint centre) const {
    using namespace TourDrawing;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c(centre.x, centre.y);
    {
        Layer base(painter, morph);
        fill(painter, rounded(centredRect(c + QPointF(0, 2), width, 24), 6), grey(0.4));
    }
    {
        // Framed, scaled, faded, then moved: a pressed cap drops the full 2 points at any scale.
        Layer face(painter, morph);
        painter.translate(0, faceDrop());
        scaleAbout(painter, c, faceScale(), faceScale());
        QRectF rect = centredRect(c, width, 24);
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0, grey(faceTopGrey()));
        gradient.setColorAt(1, grey(faceBottomGrey()));
        QPainterPath shape = rounded(rect, 6);
        painter.fillPath(shape, gradient);
        stroke(painter, shape, black(0.25), 0.7);
    }
    // The label is given the face's drop explicitly, 1 point at press 0.5, so that the two move
    // together.
    drawText(painter, c + QPointF(0, faceDrop()), text(label), font(10.5, QFont::DemiBold, false, Design::rounded),
             grey(labelGrey()));
    painter.restore();
}

}  // namespace kestrune
