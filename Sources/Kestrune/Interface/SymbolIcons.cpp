/*
 * Turns a symbol name and a weight into a vector shape and fills it with one colour. A constant
 * table maps names to functions that build a shape in the unit square, as a filled area and an
 * optional cutout. `paint` builds a shape the first time a name and weight are asked for, keeps it
 * in a cache shared by all callers behind a mutex, then scales it into the caller's box. `pixmap`
 * draws through `paint`, while `knows` and `names` read the table alone and build nothing.
 */
#include "Kestrune/Interface/SymbolIcons.hpp"

#include "Platform/Logger.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <numbers>
#include <utility>

namespace kestrune {
namespace {

// Shapes are drawn in a unit square (0…1, y down) and scaled to the box.
struct Shape {
    QPainterPath fill;    // filled areas
    QPainterPath cutout;  // knocked out of the fill
};

// `paint` only fills, so each line has to become an area first. The round caps reach half the
// width past both ends: a line starting at x = 0.14 with width 0.16 begins to show at 0.06.
// Coordinates near the edge of the unit square need that much room.
QPainterPath stroked(const QPainterPath& path, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

// A sheet of paper with its top right corner folded down.
QPainterPath foldedSheet() {
    QPainterPath sheet;
    sheet.moveTo(0.2, 0.08);
    sheet.lineTo(0.58, 0.08);
    sheet.lineTo(0.8, 0.3);
    sheet.lineTo(0.8, 0.92);
    sheet.lineTo(0.2, 0.92);
    sheet.closeSubpath();
    // The crease is a second, open subpath running from the top edge down and across to the right
    // edge. The result is a set of lines meant for `stroked`, not an area to fill, and callers may
    // add more lines to it before stroking.
    sheet.moveTo(0.58, 0.08);
    sheet.lineTo(0.58, 0.3);
    sheet.lineTo(0.8, 0.3);
    return sheet;
}

// The ground of the filled circle symbols, with a margin of 0.04; their sign is given as the
// cutout.
QPainterPath disc() {
    QPainterPath path;
    path.addEllipse(QRectF(0.04, 0.04, 0.92, 0.92));
    return path;
}

// The circle is drawn inset by half the stroke, so the outer edge stays at 0.06 for every width
// and a heavier ring grows inwards. With width 0.1 the centre line has radius 0.39, the outer edge
// 0.44 and the inner edge 0.34, which is the room left for a sign inside.
QPainterPath ring(double width) {
    QPainterPath path;
    path.addEllipse(QRectF(0.06 + width / 2, 0.06 + width / 2, 0.88 - width, 0.88 - width));
    return stroked(path, width);
}

// `scale` shrinks the tick about the centre of the square, while `width` stays as given. At scale
// 0.6 the offset `o` is 0.2, so the tick starts at (0.308, 0.512).
QPainterPath checkmark(double scale, double width) {
    QPainterPath path;
    double o = (1 - scale) / 2;
    path.moveTo(o + 0.18 * scale, o + 0.52 * scale);
    path.lineTo(o + 0.42 * scale, o + 0.76 * scale);
    path.lineTo(o + 0.84 * scale, o + 0.26 * scale);
    return stroked(path, width);
}

// The gap between the bar's round end and the dot is 0.24 * scale - 1.12 * width, so a smaller
// scale needs a thinner stroke. At scale 0.6 and width 0.12 it is 0.144 - 0.1344, just under 0.01;
// a slightly larger width would make the two touch.
QPainterPath exclamation(double scale, double width) {
    QPainterPath path;
    double o = (1 - scale) / 2;
    QPainterPath bar;
    bar.moveTo(0.5, o + 0.12 * scale);
    bar.lineTo(0.5, o + 0.62 * scale);
    path.addPath(stroked(bar, width));
    path.addEllipse(QPointF(0.5, o + 0.86 * scale), width * 0.62, width * 0.62);
    return path;
}

QPainterPath arrowRight(double width) {
    QPainterPath path;
    path.moveTo(0.14, 0.5);
    // The shaft stops 0.02 short of the head's tip, so its round end does not show beyond the
    // point.
    path.lineTo(0.84, 0.5);
    path.moveTo(0.56, 0.22);
    path.lineTo(0.86, 0.5);
    path.lineTo(0.56, 0.78);
    return stroked(path, width);
}

// An arc of the circle around the centre from `start` clockwise over `sweep` degrees (0 at three
// o'clock), ending in a filled arrowhead that points on along the circle.
QPainterPath circlingArrow(double radius, double start, double sweep, double width) {
    const QRectF circle(0.5 - radius, 0.5 - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    // Starts the subpath on the circle itself; without it `arcTo` would first draw a line from the
    // origin to the arc.
    arc.arcMoveTo(circle, start);
    // Qt counts arc angles counter-clockwise, hence the minus sign for a clockwise sweep. From 165
    // over 135 degrees the arc passes the top and ends at 30.
    arc.arcTo(circle, start, -sweep);
    QPainterPath path = stroked(arc, width);
    const double end = (start - sweep) * std::numbers::pi / 180.0;
    const QPointF tip = arc.currentPosition();
    // At an end angle of 30 degrees this is (0.5, 0.87), right and down, which is where a
    // clockwise arrow heads on the upper right of the circle.
    const QPointF ahead(std::sin(end), std::cos(end));     // clockwise along the circle (y down)
    const QPointF outward(std::cos(end), -std::sin(end));  // away from the centre
    // Half the base of the arrowhead, which straddles the end of the arc. For width 0.08 it is
    // 0.108, so the base is 0.216 across and the point lies about 0.13 ahead of the arc's end.
    const double head = width * 1.35;
    QPainterPath arrowhead;
    arrowhead.moveTo(tip + ahead * head * 1.2);
    arrowhead.lineTo(tip + outward * head);
    arrowhead.lineTo(tip - outward * head);
    arrowhead.closeSubpath();
    path.addPath(arrowhead);
    path.setFillRule(Qt::WindingFill);  // overlapping strokes stay filled
    return path;
}

// What an unknown name draws: a dashed rounded square, so that a missing drawing shows instead of
// leaving its place empty.
QPainterPath placeholder(double width) {
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0.12, 0.12, 0.76, 0.76), 0.16, 0.16);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    // Flat caps end each dash where the pattern says; the round caps that `stroked` uses would
    // grow into the gaps from both sides.
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setDashPattern(QList<qreal>{1.6, 1.2});
    return stroker.createStroke(frame);
}

using Maker = std::function<Shape(bool bold)>;

// The table is filled on the first call, which C++ makes thread-safe for a local static, and is
// constant from then on, so it can be read without a lock. It holds functions only: no shape is
// built until `paint` asks for it. A name must be listed once, since a map keeps a single entry
// per key. `bold` usually picks the stroke widths, and entries that leave the parameter unnamed
// look the same in both weights.
const std::map<std::string, Maker>& shapes() {
    static const std::map<std::string, Maker> table = {
        {"circle", [](bool bold) { return Shape{ring(bold ? 0.12 : 0.08), {}}; }},
        {"checkmark", [](bool bold) { return Shape{checkmark(1.0, bold ? 0.16 : 0.11), {}}; }},
        {"checkmark.circle", [](bool bold) {
             QPainterPath path = ring(bold ? 0.1 : 0.07);
             // Scale 0.62 keeps the tick clear of the ring: in bold its farthest point is about
             // 0.26 from the centre, 0.31 with half the stroke, and the ring's inner edge lies at
             // 0.34.
             path.addPath(checkmark(0.62, bold ? 0.1 : 0.08));
             return Shape{path, {}};
         }},
        {"checkmark.circle.fill", [](bool bold) { return Shape{disc(), checkmark(0.6, bold ? 0.12 : 0.1)}; }},
        {"ellipsis.circle", [](bool bold) {
             QPainterPath path = ring(bold ? 0.1 : 0.07);
             // Dots 0.11 across at steps of 0.2, which leaves 0.09 between neighbours.
             for (double x : {0.3, 0.5, 0.7}) path.addEllipse(QPointF(x, 0.5), 0.055, 0.055);
             return Shape{path, {}};
         }},
        {"exclamationmark", [](bool bold) { return Shape{exclamation(1.0, bold ? 0.16 : 0.12), {}}; }},
        {"exclamationmark.circle.fill", [](bool bold) { return Shape{disc(), exclamation(0.6, bold ? 0.12 : 0.1)}; }},
        {"exclamationmark.circle", [](bool bold) {
             QPainterPath path = ring(bold ? 0.1 : 0.07);
             path.addPath(exclamation(0.56, bold ? 0.11 : 0.09));
             return Shape{path, {}};
         }},
        {"info.circle.fill", [](bool bold) {
             QPainterPath cut;
             QPainterPath bar;
             bar.moveTo(0.5, 0.45);
             bar.lineTo(0.5, 0.74);
             cut.addPath(stroked(bar, bold ? 0.12 : 0.1));
             // The dot ends at 0.36 and the bold bar's round cap starts at 0.45 - 0.06 = 0.39, so
             // the two holes stay apart.
             cut.addEllipse(QPointF(0.5, 0.29), 0.07, 0.07);
             return Shape{disc(), cut};
         }},
        {"clock.fill", [](bool bold) {
             QPainterPath hands;
             // Both hands are one bent line, so they share a rounded joint at (0.5, 0.52).
             hands.moveTo(0.5, 0.22);
             hands.lineTo(0.5, 0.52);
             hands.lineTo(0.7, 0.62);
             return Shape{disc(), stroked(hands, bold ? 0.11 : 0.09)};
         }},
        {"arrow.right", [](bool bold) { return Shape{arrowRight(bold ? 0.16 : 0.11), {}}; }},
        {"arrow.up.forward.app", [](bool bold) {
             QPainterPath frame;
             frame.addRoundedRect(QRectF(0.12, 0.12, 0.76, 0.76), 0.18, 0.18);
             QPainterPath arrow;
             // The shaft is one subpath and the head another, an angle whose corner lies on the
             // shaft's end. The second `moveTo` keeps a line from being drawn between them.
             arrow.moveTo(0.36, 0.64);
             arrow.lineTo(0.64, 0.36);
             arrow.moveTo(0.42, 0.36);
             arrow.lineTo(0.64, 0.36);
             arrow.lineTo(0.64, 0.58);
             QPainterPath path = stroked(frame, bold ? 0.1 : 0.07);
             path.addPath(stroked(arrow, bold ? 0.1 : 0.08));
             return Shape{path, {}};
         }},
        {"externaldrive.fill", [](bool) {
             QPainterPath body;
             // Nothing here is stroked, so the weight has no effect, though `paint` still caches
             // one copy for each weight.
             body.addRoundedRect(QRectF(0.06, 0.3, 0.88, 0.44), 0.1, 0.1);
             QPainterPath light;
             light.addEllipse(QPointF(0.78, 0.58), 0.05, 0.05);
             return Shape{body, light};
         }},
        {"info.circle", [](bool bold) {
             QPainterPath path = ring(bold ? 0.1 : 0.07);
             QPainterPath bar;
             bar.moveTo(0.5, 0.45);
             bar.lineTo(0.5, 0.72);
             path.addPath(stroked(bar, bold ? 0.11 : 0.09));
             path.addEllipse(QPointF(0.5, 0.3), 0.06, 0.06);
             return Shape{path, {}};
         }},
        {"arrow.right.circle.fill", [](bool bold) {
             QPainterPath arrow;
             arrow.moveTo(0.28, 0.5);
             arrow.lineTo(0.72, 0.5);
             arrow.moveTo(0.54, 0.32);
             arrow.lineTo(0.72, 0.5);
             arrow.lineTo(0.54, 0.68);
             return Shape{disc(), stroked(arrow, bold ? 0.11 : 0.09)};
         }},
        {"checkmark.seal.fill", [](bool bold) {
             // A twelve-pointed seal with the tick knocked out.
             QPainterPath seal;
             // 24 corners, 15 degrees apart, alternate between radius 0.47 and 0.4, which makes
             // twelve points. The first corner, at (0.97, 0.5), has to be a `moveTo`, or the
             // outline would begin at the origin.
             for (int i = 0; i < 24; ++i) {
                 const double angle = std::numbers::pi * i / 12.0;
                 const double radius = i % 2 == 0 ? 0.47 : 0.4;
                 const QPointF point(0.5 + radius * std::cos(angle), 0.5 + radius * std::sin(angle));
                 if (i == 0) seal.moveTo(point); else seal.lineTo(point);
             }
             seal.closeSubpath();
             return Shape{seal, checkmark(0.56, bold ? 0.1 : 0.085)};
         }},
        {"hand.draw", [](bool bold) {
             // A pointing hand over a wavy stroke.
             QPainterPath wave;
             wave.moveTo(0.1, 0.82);
             // The first control point lies above the line and the second below it, which bends
             // the stroke into an S.
             wave.cubicTo(0.3, 0.62, 0.45, 0.98, 0.62, 0.8);
             QPainterPath finger;
             finger.moveTo(0.52, 0.58);
             finger.lineTo(0.52, 0.16);
             QPainterPath palm;
             palm.addRoundedRect(QRectF(0.46, 0.42, 0.38, 0.34), 0.12, 0.12);
             QPainterPath path = stroked(wave, bold ? 0.09 : 0.07);
             path.addPath(stroked(finger, bold ? 0.14 : 0.12));
             path.addPath(palm);
             return Shape{path, {}};
         }},
        {"lock.open.fill", [](bool bold) {
             QPainterPath body;
             body.addRoundedRect(QRectF(0.1, 0.46, 0.62, 0.5), 0.1, 0.1);
             QPainterPath shackle;
             shackle.moveTo(0.56, 0.46);
             shackle.lineTo(0.56, 0.3);
             // Starting at 180 degrees and sweeping -180 goes over the top from the left leg to
             // the right one.
             shackle.arcTo(QRectF(0.56, 0.06, 0.34, 0.4), 180, -180);
             // The right leg ends at 0.34, above the body's top at 0.46 and beyond its right edge
             // at 0.72, which is what makes the lock look open.
             shackle.lineTo(0.9, 0.34);
             return Shape{body.united(stroked(shackle, bold ? 0.12 : 0.1)), {}};
         }},
        {"lock", [](bool bold) {
             QPainterPath body;
             body.addRoundedRect(QRectF(0.2, 0.48, 0.6, 0.44), 0.08, 0.08);
             QPainterPath shackle;
             shackle.moveTo(0.33, 0.48);
             shackle.lineTo(0.33, 0.32);
             shackle.arcTo(QRectF(0.33, 0.1, 0.34, 0.4), 180, -180);
             // Both legs end on the centre line of the body's top edge at 0.48, so the shackle
             // reads as closed. `united` then merges the two outlines.
             shackle.lineTo(0.67, 0.48);
             return Shape{stroked(body, bold ? 0.1 : 0.08).united(stroked(shackle, bold ? 0.1 : 0.08)), {}};
         }},
        {"arrow.up.forward.app.fill", [](bool bold) {
             QPainterPath frame;
             frame.addRoundedRect(QRectF(0.08, 0.08, 0.84, 0.84), 0.2, 0.2);
             QPainterPath arrow;
             arrow.moveTo(0.34, 0.66);
             arrow.lineTo(0.66, 0.34);
             arrow.moveTo(0.4, 0.34);
             arrow.lineTo(0.66, 0.34);
             arrow.lineTo(0.66, 0.6);
             return Shape{frame, stroked(arrow, bold ? 0.11 : 0.09)};
         }},
        {"xmark", [](bool bold) {
             QPainterPath cross;
             cross.moveTo(0.2, 0.2);
             cross.lineTo(0.8, 0.8);
             cross.moveTo(0.8, 0.2);
             cross.lineTo(0.2, 0.8);
             return Shape{stroked(cross, bold ? 0.17 : 0.12), {}};
         }},
        {"lock.fill", [](bool bold) {
             QPainterPath body;
             body.addRoundedRect(QRectF(0.16, 0.44, 0.68, 0.52), 0.1, 0.1);
             QPainterPath shackle;
             // The legs start and end at 0.46, slightly inside the body, whose top is at 0.44, so
             // that the union leaves no seam.
             shackle.moveTo(0.31, 0.46);
             shackle.lineTo(0.31, 0.32);
             shackle.arcTo(QRectF(0.31, 0.08, 0.38, 0.44), 180, -180);
             shackle.lineTo(0.69, 0.46);
             return Shape{body.united(stroked(shackle, bold ? 0.12 : 0.1)), {}};
         }},
        {"hand.raised.fill", [](bool) {
             // A raised open hand: four fingers and the thumb over a rounded palm.
             QPainterPath fingers;
             // Top ends of the fingers, smaller being higher. The strokes are 0.11 wide and 0.12
             // apart, so only 0.01 separates neighbouring fingers; a wider stroke would close the
             // gaps. All four run down to 0.55, well inside the palm, which begins at 0.42.
             const double tips[] = {0.2, 0.1, 0.12, 0.22};
             for (int i = 0; i < 4; ++i) {
                 double x = 0.34 + 0.12 * i;
                 fingers.moveTo(x, tips[i]);
                 fingers.lineTo(x, 0.55);
             }
             QPainterPath thumb;
             thumb.moveTo(0.26, 0.66);
             thumb.lineTo(0.14, 0.48);
             QPainterPath hand = stroked(fingers, 0.11);
             hand.addPath(stroked(thumb, 0.11));
             QPainterPath palm;
             palm.addRoundedRect(QRectF(0.26, 0.42, 0.5, 0.5), 0.2, 0.2);
             return Shape{hand.united(palm), {}};
         }},
        {"keyboard", [](bool bold) {
             QPainterPath body;
             body.addRoundedRect(QRectF(0.06, 0.22, 0.88, 0.56), 0.1, 0.1);
             QPainterPath path = stroked(body, bold ? 0.09 : 0.07);
             for (int row = 0; row < 2; ++row) {
                 for (int column = 0; column < 5; ++column) {
                     // Keys are 0.08 wide at steps of 0.14, so the five columns run from 0.17 to
                     // 0.81. The two rows start at 0.32 and 0.45, above the space bar's line at
                     // 0.64.
                     path.addRect(QRectF(0.17 + column * 0.14, 0.32 + row * 0.13, 0.08, 0.07));
                 }
             }
             QPainterPath space;
             space.moveTo(0.32, 0.64);
             space.lineTo(0.68, 0.64);
             path.addPath(stroked(space, 0.07));
             return Shape{path, {}};
         }},
        {"slider.horizontal.3", [](bool bold) {
             // Three rails, each with a knob at a different place.
             QPainterPath rails;
             QPainterPath knobs;
             const double knobX[] = {0.66, 0.34, 0.58};
             for (int i = 0; i < 3; ++i) {
                 // The rails lie at 0.22, 0.5 and 0.78, evenly about the middle.
                 double y = 0.22 + 0.28 * i;
                 rails.moveTo(0.1, y);
                 rails.lineTo(0.9, y);
                 knobs.addEllipse(QPointF(knobX[i], y), 0.11, 0.11);
             }
             QPainterPath path = stroked(rails, bold ? 0.1 : 0.07);
             path.addPath(knobs);
             path.setFillRule(Qt::WindingFill);  // overlapping strokes stay filled
             return Shape{path, {}};
         }},
        {"chevron.right", [](bool bold) {
             QPainterPath path;
             path.moveTo(0.36, 0.16);
             path.lineTo(0.68, 0.5);
             path.lineTo(0.36, 0.84);
             return Shape{stroked(path, bold ? 0.16 : 0.12), {}};
         }},
        {"wifi", [](bool bold) {
             // A dot under two arcs, opening upwards.
             QPainterPath arcs;
             for (double r : {0.26, 0.46}) {
                 // Each arc needs its own `arcMoveTo`, or a line would join the inner arc to the
                 // outer one. From 135 degrees over -90 the arc passes the top and ends at 45.
                 arcs.arcMoveTo(QRectF(0.5 - r, 0.8 - r, 2 * r, 2 * r), 135);
                 arcs.arcTo(QRectF(0.5 - r, 0.8 - r, 2 * r, 2 * r), 135, -90);
             }
             QPainterPath path = stroked(arcs, bold ? 0.13 : 0.1);
             path.addEllipse(QPointF(0.5, 0.78), 0.08, 0.08);
             path.setFillRule(Qt::WindingFill);  // overlapping strokes stay filled
             return Shape{path, {}};
         }},
        {"battery.75", [](bool bold) {
             QPainterPath frame;
             frame.addRoundedRect(QRectF(0.06, 0.3, 0.78, 0.4), 0.1, 0.1);
             QPainterPath path = stroked(frame, bold ? 0.07 : 0.055);
             // With the same inset of 0.07 on both sides a full charge would span 0.13 to 0.77, or
             // 0.64; three quarters of that is 0.48.
             path.addRoundedRect(QRectF(0.13, 0.37, 0.48, 0.26), 0.04, 0.04);  // three quarters charged
             path.addRoundedRect(QRectF(0.87, 0.43, 0.07, 0.14), 0.03, 0.03);
             path.setFillRule(Qt::WindingFill);  // overlapping strokes stay filled
             return Shape{path, {}};
         }},
        {"number.square", [](bool bold) {
             QPainterPath frame;
             frame.addRoundedRect(QRectF(0.1, 0.1, 0.8, 0.8), 0.18, 0.18);
             QPainterPath hash;
             // The uprights lean, their tops 0.06 to the right of their feet, and the crossbars
             // are shifted by 0.02 to follow the slant.
             hash.moveTo(0.42, 0.26);
             hash.lineTo(0.36, 0.74);
             hash.moveTo(0.64, 0.26);
             hash.lineTo(0.58, 0.74);
             hash.moveTo(0.26, 0.41);
             hash.lineTo(0.76, 0.41);
             hash.moveTo(0.24, 0.59);
             hash.lineTo(0.74, 0.59);
             QPainterPath path = stroked(frame, bold ? 0.09 : 0.07);
             path.addPath(stroked(hash, bold ? 0.08 : 0.06));
             path.setFillRule(Qt::WindingFill);  // overlapping strokes stay filled
             return Shape{path, {}};
         }},
        {"nosign", [](bool bold) {
             QPainterPath bar;
             // The bar's ends lie about 0.37 from the centre, within the ring's band (0.35 to
             // 0.44, or 0.32 to 0.44 in bold), so it meets the ring without its caps showing
             // outside.
             bar.moveTo(0.24, 0.24);
             bar.lineTo(0.76, 0.76);
             QPainterPath path = ring(bold ? 0.12 : 0.09);
             path.addPath(stroked(bar, bold ? 0.12 : 0.09));
             path.setFillRule(Qt::WindingFill);  // overlapping strokes stay filled
             return Shape{path, {}};
         }},
        {"square.grid.2x2.fill", [](bool) {
             QPainterPath path;
             // Two tiles of 0.36 with 0.08 between them and 0.1 at either edge fill the unit
             // length exactly.
             for (double x : {0.1, 0.54}) {
                 for (double y : {0.1, 0.54}) path.addRoundedRect(QRectF(x, y, 0.36, 0.36), 0.08, 0.08);
             }
             path.setFillRule(Qt::WindingFill);  // overlapping strokes stay filled
             return Shape{path, {}};
         }},
        {"scope", [](bool bold) {
             QPainterPath cross;
             // Four separate hairs cross the ring and stop 0.2 short of the centre, which leaves
             // clear space round the dot.
             cross.moveTo(0.5, 0.04);
             cross.lineTo(0.5, 0.3);
             cross.moveTo(0.5, 0.7);
             cross.lineTo(0.5, 0.96);
             cross.moveTo(0.04, 0.5);
             cross.lineTo(0.3, 0.5);
             cross.moveTo(0.7, 0.5);
             cross.lineTo(0.96, 0.5);
             QPainterPath path = ring(bold ? 0.1 : 0.08);
             path.addPath(stroked(cross, bold ? 0.1 : 0.08));
             path.addEllipse(QPointF(0.5, 0.5), 0.07, 0.07);
             path.setFillRule(Qt::WindingFill);  // overlapping strokes stay filled
             return Shape{path, {}};
         }},
        {"wand.and.stars", [](bool bold) {
             QPainterPath wand;
             wand.moveTo(0.14, 0.86);
             wand.lineTo(0.62, 0.38);
             QPainterPath path = stroked(wand, bold ? 0.13 : 0.1);
             // Each sparkle is a small upright cross with arms of 0.08 about its centre. Its
             // stroke is the same in both weights; only the wand gets heavier.
             for (QPointF star : {QPointF(0.72, 0.18), QPointF(0.86, 0.48), QPointF(0.42, 0.14)}) {
                 QPainterPath sparkle;
                 sparkle.moveTo(star - QPointF(0.08, 0));
                 sparkle.lineTo(star + QPointF(0.08, 0));
                 sparkle.moveTo(star - QPointF(0, 0.08));
                 sparkle.lineTo(star + QPointF(0, 0.08));
                 path.addPath(stroked(sparkle, 0.06));
             }
             path.setFillRule(Qt::WindingFill);  // overlapping strokes stay filled
             return Shape{path, {}};
         }},
        {"sun.max.fill", [](bool bold) {
             QPainterPath rays;
             for (int i = 0; i < 8; ++i) {
                 QTransform turn;
                 // The operation added last is applied first, so a point is turned about the
                 // origin and then moved to the centre. In the opposite order the move itself
                 // would be turned and the rays would land elsewhere. The rays run from 0.32 to
                 // 0.44 from the centre, clear of the disc of radius 0.2.
                 turn.translate(0.5, 0.5);
                 turn.rotate(45.0 * i);
                 rays.moveTo(turn.map(QPointF(0, -0.32)));
                 rays.lineTo(turn.map(QPointF(0, -0.44)));
             }
             QPainterPath path = stroked(rays, bold ? 0.09 : 0.07);
             path.addEllipse(QPointF(0.5, 0.5), 0.2, 0.2);
             path.setFillRule(Qt::WindingFill);  // overlapping strokes stay filled
             return Shape{path, {}};
         }},
        {"thermometer.medium", [](bool bold) {
             QPainterPath tube;
             tube.addRoundedRect(QRectF(0.4, 0.06, 0.2, 0.62), 0.1, 0.1);
             QPainterPath path = stroked(tube, bold ? 0.08 : 0.06);
             path.addEllipse(QPointF(0.5, 0.76), 0.17, 0.17);
             QPainterPath level;
             level.moveTo(0.5, 0.4);
             // The column ends at 0.7, inside the bulb, whose top is at 0.59. In the regular
             // weight the tube is 0.14 wide inside, which leaves 0.03 on either side of the
             // column.
             level.lineTo(0.5, 0.7);
             path.addPath(stroked(level, 0.08));
             path.setFillRule(Qt::WindingFill);  // overlapping strokes stay filled
             return Shape{path, {}};
         }},
        {"level", [](bool bold) {
             QPainterPath body;
             body.addRoundedRect(QRectF(0.06, 0.34, 0.88, 0.32), 0.1, 0.1);
             QPainterPath path = stroked(body, bold ? 0.08 : 0.06);
             path.addEllipse(QPointF(0.5, 0.5), 0.07, 0.07);
             path.setFillRule(Qt::WindingFill);  // overlapping strokes stay filled
             return Shape{path, {}};
         }},
        {"paintbrush.pointed.fill", [](bool bold) {
             QPainterPath handle;
             handle.moveTo(0.86, 0.14);
             handle.lineTo(0.46, 0.54);
             QPainterPath path = stroked(handle, bold ? 0.13 : 0.1);
             QPainterPath tip;
             tip.moveTo(0.46, 0.46);
             tip.cubicTo(0.3, 0.5, 0.22, 0.62, 0.12, 0.88);
             tip.cubicTo(0.38, 0.78, 0.5, 0.7, 0.54, 0.54);
             // The closing edge runs square across the handle at (0.5, 0.5), and the handle goes
             // on a little past it, so the tip and the handle overlap.
             tip.closeSubpath();
             path.addPath(tip);
             path.setFillRule(Qt::WindingFill);  // overlapping strokes stay filled
             return Shape{path, {}};
         }},
        {"doc.on.doc", [](bool bold) {
             QPainterPath back;
             back.addRoundedRect(QRectF(0.14, 0.08, 0.52, 0.64), 0.08, 0.08);
             QPainterPath front;
             front.addRoundedRect(QRectF(0.34, 0.28, 0.52, 0.64), 0.08, 0.08);
             QPainterPath path = stroked(back, bold ? 0.1 : 0.07);
             // The front sheet's whole area is removed from the back outline before the front is
             // drawn, so the back seems to pass behind it. Subtracting after adding the front
             // would also eat the inner half of the front's own outline.
             path = path.subtracted(front);
             path.addPath(stroked(front, bold ? 0.1 : 0.07));
             return Shape{path, {}};
         }},
        {"questionmark.circle", [](bool bold) {
             QPainterPath path = ring(bold ? 0.1 : 0.07);
             QPainterPath hook;
             hook.moveTo(0.37, 0.38);
             hook.cubicTo(0.37, 0.22, 0.63, 0.22, 0.63, 0.38);
             // The second curve brings the hook back to the middle and ends at 0.6. With its round
             // cap it reaches 0.65 in bold, and the dot starts at 0.68.
             hook.cubicTo(0.63, 0.5, 0.5, 0.5, 0.5, 0.6);
             path.addPath(stroked(hook, bold ? 0.1 : 0.08));
             path.addEllipse(QPointF(0.5, 0.73), 0.05, 0.05);
             return Shape{path, {}};
         }},
        {"puzzlepiece.extension.fill", [](bool) {
             QPainterPath body;
             body.addRoundedRect(QRectF(0.12, 0.3, 0.6, 0.58), 0.06, 0.06);
             // Both knobs reach into the body: this one ends at 0.36 while the body starts at 0.3,
             // and the one on the right starts at 0.64 while the body ends at 0.72.
             body.addEllipse(QPointF(0.42, 0.24), 0.12, 0.12);
             body.addEllipse(QPointF(0.76, 0.59), 0.12, 0.12);
             return Shape{body.simplified(), {}};
         }},
        {"gearshape.fill", [](bool) {
             QPainterPath gear;
             for (int tooth = 0; tooth < 8; ++tooth) {
                 QPainterPath bar;
                 // Each bar spans the whole gear, so its two ends give two opposite teeth. Eight
                 // bars at steps of 22.5 degrees cover half a turn and make sixteen teeth,
                 // standing 0.1 out from the disc of radius 0.36.
                 bar.addRoundedRect(QRectF(0.42, 0.04, 0.16, 0.92), 0.04, 0.04);
                 QTransform turn;
                 // Moves the centre to the origin, turns, and moves it back, since the last
                 // operation is applied first. Without the two moves the bars would turn about the
                 // square's top left corner.
                 turn.translate(0.5, 0.5);
                 turn.rotate(tooth * 22.5);
                 turn.translate(-0.5, -0.5);
                 gear.addPath(turn.map(bar));
             }
             gear.addEllipse(QPointF(0.5, 0.5), 0.36, 0.36);
             QPainterPath hole;
             hole.addEllipse(QPointF(0.5, 0.5), 0.14, 0.14);
             return Shape{gear.simplified(), hole};
         }},
        {"magnifyingglass", [](bool bold) {
             // A lens at the top left and its handle reaching to the bottom right corner.
             const double width = bold ? 0.13 : 0.1;
             const QPointF centre(0.41, 0.41);
             const double radius = 0.31;
             QPainterPath lens;
             lens.addEllipse(centre, radius, radius);
             QPainterPath path = stroked(lens, width);
             QPainterPath handle;
             // The offset in x and y of the point on the lens at 45 degrees: 0.31 * 0.707 is about
             // 0.22, so the handle starts at (0.63, 0.63), on the middle of the lens's stroke.
             const double rim = radius * std::numbers::sqrt2 / 2;
             handle.moveTo(centre + QPointF(rim, rim));
             handle.lineTo(0.88, 0.88);
             path.addPath(stroked(handle, width * 1.4));
             path.setFillRule(Qt::WindingFill);  // the handle's stroke over the ring stays filled
             return Shape{path, {}};
         }},
        {"menubar.rectangle", [](bool bold) {
             QPainterPath frame;
             frame.addRoundedRect(QRectF(0.08, 0.18, 0.84, 0.64), 0.1, 0.1);
             QPainterPath path = stroked(frame, bold ? 0.1 : 0.07);
             path.addRect(QRectF(0.08, 0.18, 0.84, 0.16));
             return Shape{path, {}};
         }},
        {"rectangle.on.rectangle", [](bool bold) {
             QPainterPath back;
             back.addRoundedRect(QRectF(0.08, 0.14, 0.6, 0.48), 0.08, 0.08);
             QPainterPath front;
             front.addRoundedRect(QRectF(0.32, 0.38, 0.6, 0.48), 0.08, 0.08);
             // As with the two sheets of "doc.on.doc", the front's area has to go before its
             // outline is added.
             QPainterPath path = stroked(back, bold ? 0.1 : 0.07).subtracted(front);
             path.addPath(stroked(front, bold ? 0.1 : 0.07));
             return Shape{path, {}};
         }},
        {"lightbulb", [](bool bold) {
             QPainterPath bulb;
             bulb.moveTo(0.38, 0.7);
             bulb.cubicTo(0.38, 0.56, 0.22, 0.5, 0.22, 0.34);
             bulb.cubicTo(0.22, 0.1, 0.78, 0.1, 0.78, 0.34);
             bulb.cubicTo(0.78, 0.5, 0.62, 0.56, 0.62, 0.7);
             // Draws the straight neck at 0.7, under which the two lines of the base follow, the
             // lower one shorter.
             bulb.closeSubpath();
             QPainterPath path = stroked(bulb, bold ? 0.1 : 0.07);
             QPainterPath base;
             base.moveTo(0.4, 0.82);
             base.lineTo(0.6, 0.82);
             base.moveTo(0.43, 0.93);
             base.lineTo(0.57, 0.93);
             path.addPath(stroked(base, bold ? 0.1 : 0.07));
             return Shape{path, {}};
         }},
        {"arrow.triangle.2.circlepath", [](bool bold) {
             // Two arrows chasing each other round a circle: one over the top to the right, one
             // under the bottom to the left.
             const double width = bold ? 0.11 : 0.08;
             // The first arrow runs from 165 to 30 degrees over the top. The second starts half a
             // turn later, at 345, and so ends at 210, which leaves 45 degrees between the end of
             // each arc and the start of the other for the arrowheads.
             QPainterPath path = circlingArrow(0.34, 165, 135, width);
             path.addPath(circlingArrow(0.34, 345, 135, width));
             path.setFillRule(Qt::WindingFill);  // overlapping strokes stay filled
             return Shape{path, {}};
         }},
        {"exclamationmark.triangle.fill", [](bool bold) {
             QPainterPath triangle;
             triangle.moveTo(0.5, 0.08);
             triangle.lineTo(0.95, 0.9);
             triangle.lineTo(0.05, 0.9);
             triangle.closeSubpath();
             // The stroke's round joins soften the corners, and the union makes the triangle
             // larger by half the stroke, 0.04, on each side.
             QPainterPath rounded = triangle.united(stroked(triangle, 0.08));
             // The sign is moved down by 0.08 to where the triangle is wider: its bar then runs
             // from 0.371 to 0.646 and its dot is centred at 0.778.
             return Shape{rounded, exclamation(0.55, bold ? 0.11 : 0.09).translated(0, 0.08)};
         }},
        {"app.fill", [](bool) {
             QPainterPath tile;
             tile.addRoundedRect(QRectF(0.08, 0.08, 0.84, 0.84), 0.22, 0.22);
             return Shape{tile, {}};
         }},
        {"doc", [](bool bold) {
             return Shape{stroked(foldedSheet(), bold ? 0.09 : 0.07), {}};
         }},
        {"doc.text", [](bool bold) {
             QPainterPath sheet = foldedSheet();
             // The lines of text join the sheet's path before the single stroke, so they always
             // have the same weight as its outline.
             for (double y : {0.48, 0.62, 0.76}) {
                 sheet.moveTo(0.33, y);
                 sheet.lineTo(0.67, y);
             }
             return Shape{stroked(sheet, bold ? 0.09 : 0.07), {}};
         }},
        {"photo", [](bool bold) {
             // A framed landscape: a mountain and the sun.
             QPainterPath frame;
             frame.addRoundedRect(QRectF(0.08, 0.18, 0.84, 0.64), 0.08, 0.08);
             QPainterPath path = stroked(frame, bold ? 0.09 : 0.07);
             QPainterPath hills;
             // The hills stand on 0.76, just above the frame's inner edge (0.785, or 0.775 in
             // bold), so a thin gap remains between them.
             hills.moveTo(0.14, 0.76);
             hills.lineTo(0.4, 0.46);
             hills.lineTo(0.58, 0.64);
             hills.lineTo(0.7, 0.54);
             hills.lineTo(0.86, 0.76);
             hills.closeSubpath();
             path.addPath(hills);
             path.addEllipse(QPointF(0.68, 0.36), 0.07, 0.07);
             return Shape{path, {}};
         }},
        {"xmark.circle.fill", [](bool bold) {
             QPainterPath cross;
             cross.moveTo(0.34, 0.34);
             cross.lineTo(0.66, 0.66);
             cross.moveTo(0.66, 0.34);
             cross.lineTo(0.34, 0.66);
             return Shape{disc(), stroked(cross, bold ? 0.11 : 0.09)};
         }},
    };
    return table;
}

}  // namespace

// False means that `paint` would draw the placeholder for a non-empty name.
bool SymbolIcons::knows(const std::string& name) { return shapes().count(name) > 0; }

// The names come in the map's sorted order, not in the order of the table, and in a new list for
// each call.
std::vector<std::string> SymbolIcons::names() {
    std::vector<std::string> all;
    for (const auto& entry : shapes()) all.push_back(entry.first);
    return all;
}

void SymbolIcons::paint(QPainter& painter, const std::string& name, const QRectF& box, const QColor& color, bool bold) {
    // Returning here keeps an empty name out of the cache and the log, and draws no placeholder.
    if (name.empty()) return;  // no symbol
    // Each shape is built once per weight (strokes and cut-outs are costly) and then reused.
    // Entries are never removed, so a shape stays valid once found.
    static std::mutex mutex;
    // Placeholders are kept as well, under the unknown name, so the cache grows by one entry for
    // each new name and weight, known or not.
    static std::map<std::pair<std::string, bool>, Shape> built;
    const Shape* found = nullptr;
    {
        // Held while a shape is being built, so two threads asking for the same one cannot both
        // build it. The painting below runs without the lock, which works because inserting into a
        // `std::map` does not move its other entries and a stored shape is not changed again.
        std::lock_guard<std::mutex> lock(mutex);
        auto cached = built.find({name, bold});
        if (cached == built.end()) {
            auto maker = shapes().find(name);
            Shape shape;
            if (maker != shapes().end()) {
                shape = maker->second(bold);
            } else {
                // Said once per name and weight, when the placeholder is first built.
                Logger("com.kestrune.app", "Interface")
                    .fault("no drawing for the symbol %{public}s; a placeholder stands in", {name});
                shape = Shape{placeholder(bold ? 0.09 : 0.07), {}};
            }
            cached = built.emplace(std::make_pair(name, bold), std::move(shape)).first;
        }
        found = &cached->second;
    }
    const Shape& shape = *found;
    // The symbol keeps its proportions in a box that is not square and sits in the middle: in a
    // box of 40 by 20 the side is 20, with 10 left free at either end.
    double side = std::min(box.width(), box.height());
    // Scaled as a path (curves stay curves), so that small shapes keep round outlines.
    QTransform place;
    // Points are scaled first and then moved, so (0.5, 0.5) lands on the centre of the box.
    place.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    place.scale(side, side);
    // Gives the caller's render hints back after drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Cut out at the final size: boolean operations flatten curves at the scale they run at.
    QPainterPath fill = place.map(shape.fill);
    // Taking the cutout from the path, rather than painting over it, lets whatever is behind the
    // symbol show through. Shapes without a cutout skip the costly boolean operation.
    painter.fillPath(shape.cutout.isEmpty() ? fill : fill.subtracted(place.map(shape.cutout)), color);
    painter.restore();
}

QPixmap SymbolIcons::pixmap(const std::string& name, double size, const QColor& color, bool bold) {
    // Two pixels for each unit of `size`, rounded up so that nothing is cut off: 12.3 gives 24.6
    // and so 25 pixels. The lower limit of 1 keeps a size of zero from making a null pixmap, which
    // could not be painted on.
    int pixels = std::max(1, static_cast<int>(std::ceil(size * 2)));
    QPixmap image(pixels, pixels);
    // Has to be set before the painter starts, so that the painter works in units of `size` and
    // the box below covers the image.
    image.setDevicePixelRatio(2);
    // A new pixmap's contents are undefined, so it is cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, name, QRectF(0, 0, size, size), color, bold);
    return image;
}

}  // namespace kestrune
