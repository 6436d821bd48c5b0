#pragma once

#include "Platform/Graphics.hpp"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <string>

namespace kestrune {

// The drawing vocabulary of the tour pictures, in one place: sRGB greys and named colours, the
// shared accent, the system font at a size and weight, rounded rectangles and capsules, blurred
// shadows and glows, and text placed by its centre or edge.
//
// Not available here and stood in for once, in this file: the platform's continuous corners (a
// circular-cornered rectangle), its rounded and monospaced-digit font designs (the system font,
// whose digits are of one width), and its label colours (black at 0.85, 0.5 and 0.25 in
// the light appearance, white at those opacities in the dark one).
namespace TourDrawing {

QColor grey(double w, double alpha = 1);
QColor rgb(double r, double g, double b, double alpha = 1);
QColor black(double alpha);
QColor white(double alpha);
QColor primary(double alpha = 1);
QColor secondary(double alpha = 1);
QColor tertiary(double alpha = 1);
// The session's accent colour (the platform's blue unless the user chose another).
QColor accent(double alpha = 1);
Color accentColor();
QColor toQColor(const Color& colour);

enum class Design { standard, rounded };
// The system font at `size` points; `monospacedDigits` gives figures of one width.
QFont font(double size, QFont::Weight weight = QFont::Normal, bool monospacedDigits = false,
           Design design = Design::standard);
double textWidth(const QFont& font, const QString& text);
double textHeight(const QFont& font);
QString text(const std::string& utf8);

// Draws `label` on one line centred on `centre`.
void drawText(QPainter& painter, QPointF centre, const QString& label, const QFont& font, const QColor& colour);
// Draws `label` on one line in `frame`, placed by `alignment` (leading, centre or trailing).
void drawText(QPainter& painter, const QRectF& frame, const QString& label, const QFont& font, const QColor& colour,
              Qt::Alignment alignment);

QPainterPath rounded(const QRectF& rect, double radius);
QPainterPath capsule(const QRectF& rect);
QRectF centredRect(QPointF centre, double width, double height);

void fill(QPainter& painter, const QPainterPath& path, const QColor& colour);
void stroke(QPainter& painter, const QPainterPath& path, const QColor& colour, double width);

// Draws what `draw` paints (in the painter's current coordinates) blurred by `radius` points,
// tinted `colour` and moved by `offset`: a shadow under it or a glow. Nothing when the colour is
// fully transparent.
void shadow(QPainter& painter, const QRectF& bounds, const std::function<void(QPainter&)>& draw, const QColor& colour,
            double radius, QPointF offset);

// Saves the painter, multiplies its opacity by `opacity` and restores it at the end of the scope.
class Layer {
public:
    Layer(QPainter& painter, double opacity = 1);
    ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

private:
    QPainter& painter_;
};

// Scales the painter by `scale` about `centre` (keeps the rest of the state).
void scaleAbout(QPainter& painter, QPointF centre, double scaleX, double scaleY);

}  // namespace TourDrawing
}  // namespace kestrune
