/*
 * Turns a time t into a picture in two steps: frame() works out the positions, labels and
 * opacities for that moment, and paint() draws them. Nothing is carried from one call to the next,
 * so moments can be drawn in any order and the same t gives the same state. scene() hands the
 * player a callback that owns a copy of the settings. Within paint() the order is the stacking
 * order: the photo and its crop or brush marks under a rounded clip, then the display, the input
 * bar and the tint gesture on top.
 */
#include "Kestrune/Tour/QuickScene.hpp"

#include "Kestrune/Tour/LRColors.hpp"
#include "Kestrune/Tour/LRHUD.hpp"
#include "Kestrune/Tour/TourDrawing.hpp"
#include "Kestrune/Tour/TourScene.hpp"

#include <QLinearGradient>

#include <cmath>

namespace kestrune {
namespace {

constexpr double kPhotoWidth = 272;
constexpr double kPhotoHeight = 108;
const QRectF kPhoto(8, 8, kPhotoWidth, kPhotoHeight);

// A labelled gradient slider of the white-balance display, its top-left corner at `origin`.
struct GradientSlider {
    // The track is 62 points wide whatever the label, so a longer label widens the slider and the
    // track stays centred below it.
    QString label;
    double position;
    // Held by reference, so the array has to outlive the slider.
    const std::array<Color, 2>& colours;

    static QFont labelFont() { return TourDrawing::font(11, QFont::Normal, true); }
    double width() const { return std::max(62.0, TourDrawing::textWidth(labelFont(), label)); }
    // The label, a gap of 3 and the 9-point knob; paint() places the track with the same numbers,
    // so the two must change together.
    double height() const { return TourDrawing::textHeight(labelFont()) + 3 + 9; }

    void paint(QPainter& painter, QPointF origin) const {
        using namespace TourDrawing;
        const double centre = origin.x() + width() / 2;
        const double labelHeight = textHeight(labelFont());
        drawText(painter, QPointF(centre, origin.y() + labelHeight / 2), label, labelFont(), Qt::white);
        const QRectF track(centre - 31, origin.y() + labelHeight + 3, 62, 9);
        QLinearGradient gradient(track.left(), 0, track.right(), 0);
        gradient.setColorAt(0, toQColor(colours[0]));
        gradient.setColorAt(1, toQColor(colours[1]));
        // The visible line is 3.5 points high, centred in the 9-point track, while the knob takes
        // the full height and stands out above and below it.
        painter.fillPath(capsule(centredRect(track.center(), 62, 3.5)), gradient);
        // A position of 0 to 1 spans the 62 points, and the shift of 1 roughly centres the
        // 2.5-point knob on its spot: 0.58 puts its left edge 34.96 points from the start of the
        // track.
        fill(painter, capsule(QRectF(track.left() + 62 * position - 1, track.top(), 2.5, 9)), Qt::white);
    }
};

void exposure(QPainter& painter, const QuickScene::Frame& f) {
    using namespace TourDrawing;
    const QFont label = font(11);
    const QFont value = font(11, QFont::Normal, true);
    LRHUD{true, 136, textHeight(label)}.paint(painter, {144, kPhoto.top() + 10}, [&](QPainter& p, CanvasPoint at) {
        // Name and value share one rectangle and are pushed to opposite edges, so a changing
        // number does not move the name.
        const QRectF row(at.x, at.y, 136, textHeight(label));
        drawText(p, row, "Exposure", label, Qt::white, Qt::AlignLeft);
        drawText(p, row, text(f.exposureValue), value, Qt::white, Qt::AlignRight);
    });
}

void whiteBalance(QPainter& painter, const QuickScene::Frame& f) {
    const GradientSlider temp{TourDrawing::text(f.tempLabel), f.tempPosition, LRColors::temp()};
    const GradientSlider tint{TourDrawing::text(f.tintLabel), f.tintPosition, LRColors::tint()};
    // The gap of 14 appears again where the second slider is placed; if the two differ, the
    // content no longer fits the width given to the display.
    const double width = temp.width() + 14 + tint.width();
    LRHUD{true, width, temp.height()}.paint(painter, {144, kPhoto.top() + 8}, [&](QPainter& p, CanvasPoint at) {
        temp.paint(p, QPointF(at.x, at.y));
        tint.paint(p, QPointF(at.x + temp.width() + 14, at.y));
    });
}

void crop(QPainter& painter, double angle) {
    using namespace TourDrawing;
    // Lies at (118, 62), left of the photo's middle, which leaves room for the vertical bar that
    // frame() centres at (244, 62).
    const QPointF centre = kPhoto.topLeft() + QPointF(110, 54);
    QTransform turn;
    // A point is turned first and moved second, so shapes given around (0, 0) turn about the
    // centre of the crop frame.
    turn.translate(centre.x(), centre.y());
    turn.rotate(angle);
    QPainterPath shade;
    // With the odd-even rule the area inside both outlines counts as outside, so the turned frame
    // becomes a hole and the rest of the photo is darkened.
    shade.setFillRule(Qt::OddEvenFill);
    shade.addRect(kPhoto);
    shade.addPolygon(turn.map(QPolygonF(QRectF(-75, -42, 150, 84))));
    shade.closeSubpath();
    fill(painter, shade, black(0.4));

    painter.save();
    // Combined with the painter's current transform rather than replacing it, so the scale and
    // offset of the caller still apply.
    painter.setTransform(turn, true);
    QPainterPath grid;
    // Seven inner lines make eight columns of 18.75 points, and the four lines below make five
    // rows of 16.8; the outer edges are left to the frame.
    for (int k = 1; k <= 7; ++k) {
        grid.moveTo(-75 + k * 150.0 / 8, -42);
        grid.lineTo(-75 + k * 150.0 / 8, 42);
    }
    for (int k = 1; k <= 4; ++k) {
        grid.moveTo(-75, -42 + k * 84.0 / 5);
        grid.lineTo(75, -42 + k * 84.0 / 5);
    }
    stroke(painter, grid, white(0.45), 0.6);
    QPainterPath frame;
    frame.addRect(QRectF(-75, -42, 150, 84));
    stroke(painter, frame, white(0.95), 1.2);
    // Handles sit on the corners and the edge middles, eight squares in all, since the centre is
    // skipped.
    for (int hy = -1; hy <= 1; ++hy) {
        for (int hx = -1; hx <= 1; ++hx) {
            if (hx == 0 && hy == 0) continue;
            painter.fillRect(centredRect(QPointF(75.0 * hx, 42.0 * hy), 5, 5), Qt::white);
        }
    }
    painter.restore();
}

void brush(QPainter& painter, double size, double feather) {
    using namespace TourDrawing;
    const QPointF centre = kPhoto.center() + QPointF(-12, -6);
    auto circle = [&](double diameter) {
        QPainterPath path;
        path.addEllipse(centredRect(centre, diameter, diameter));
        return path;
    };
    // A wider dark ring under the white one keeps the circle readable on both bright sky and dark
    // hills; the cross below uses the same trick.
    stroke(painter, circle(size), black(0.35), 3);
    stroke(painter, circle(size), Qt::white, 1.4);
    QPen dashed(white(0.9), 1.2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Qt counts dash lengths in pen widths, so 3 / 1.2 gives dashes and gaps of 3 points. Flat
    // caps keep the dashes from growing into the gaps.
    dashed.setDashPattern({3 / 1.2, 3 / 1.2});
    painter.strokePath(circle(size * feather), dashed);
    QPainterPath cross;
    cross.moveTo(centre + QPointF(-4, 0));
    cross.lineTo(centre + QPointF(4, 0));
    cross.moveTo(centre + QPointF(0, -4));
    cross.lineTo(centre + QPointF(0, 4));
    stroke(painter, cross, black(0.4), 2.4);
    stroke(painter, cross, Qt::white, 1.1);
}

}  // namespace

double QuickScene::swing(double t, double start) {
    const TourTime at{t};
    const double s = start;
    // The weights add up to the resting values: 1, then 1 - 1.6 = -0.6, then -0.6 + 1.6 = 1. With
    // a start of 1.4 the moves run from 1.4 to 2.4, 2.8 to 4.0 and 4.4 to 5.4 s.
    return at.ramp(s, s + 1) - 1.6 * at.ramp(s + 1.4, s + 2.6) + 1.6 * at.ramp(s + 3, s + 4);
}

double QuickScene::level(double t) {
    const TourTime at{t};
    return 1 - 1.4 * at.ramp(1.4, 3.0) + 0.4 * at.ramp(3.3, 4.5);
}

std::string QuickScene::thousands(long long value) {
    std::string digits = std::to_string(value);
    if (digits.size() < 4) return digits;
    return digits.substr(0, digits.size() - 3) + "," + digits.substr(digits.size() - 3);
}

TourScene QuickScene::scene() const {
    // The callback captures a copy, so it stays valid after the QuickScene it came from is gone.
    return TourScene{duration(), true, at, [copy = *this](QPainter& p, double t) { copy.paint(p, t); }};
}

QuickScene::Frame QuickScene::frame(double t) const {
    const TourTime at{t};
    Frame f;
    f.photo.kind = 0;
    f.photo.width = kPhotoWidth;
    f.photo.height = kPhotoHeight;
    f.bar.label = "Key";
    f.bar.morph = at.ramp(0.2, 0.7);
    f.bar.press = at.ramp(0.8, 1.1);
    f.bar.blend = 0;
    f.bar.light = false;
    f.bar.bare = true;
    f.bar.up = 24;
    f.bar.keyWidth = 34;
    f.bar.axis = QuickInputBar::Axis::horizontal;
    f.barCentre = {144, 96};
    switch (kind) {
        case Kind::exposure:
        case Kind::brush: {
            // One swing drives both the bar and the photo, so the mouse and its effect cannot
            // drift apart. At -0.6 the exposure reads "-0.51 EV" and the brush is 16.8 points
            // wide; at 1 they are "+0.85 EV" and 52.
            const double s = swing(t, 1.4);
            f.bar.x = s;
            if (kind == Kind::exposure) {
                f.photo.brightness = 0.16 * s;
                f.exposureValue = formatNumber("%+.2f EV", 0.85 * s);
            } else {
                f.brushSize = 30 + 22 * s;
                f.featherSize = 1.5 * f.brushSize;
            }
            break;
        }
        case Kind::whiteBalance: {
            // The two gestures follow each other: temperature moves until 2.8 s, the bar's appear
            // value falls from 3.4 to 3.9 s, the tint slider fades in from 3.8 to 4.3 s, and tint
            // moves from 4.5 s.
            const double temp = at.ramp(1.4, 2.8);
            const double tint = at.ramp(4.5, 6.0);
            // Runs from -0.7 to 1, so the photo starts cool and ends warm while the label goes
            // from "Temp 3,666" to "Temp 5,400".
            f.photo.warmth = 1.7 * temp - 0.7;
            f.photo.tint = 0.5 * tint;
            f.tempLabel = "Temp " + thousands(std::llround(3666 + 1734 * temp));
            f.tempPosition = 0.28 + 0.3 * temp;
            f.tintLabel = formatNumber("Tint %+.1f", 21 + 17 * tint);
            f.tintPosition = 0.6 + 0.18 * tint;
            f.bar.x = temp;
            f.bar.appear = 1 - at.ramp(3.4, 3.9);
            f.tintSlider.position = tint;
            f.tintSliderOpacity = at.ramp(3.8, 4.3);
            break;
        }
        case Kind::crop: {
            const double l = level(t);
            // The angle goes from -5 degrees to 2 and settles at 0, following the same level as
            // the bar's vertical position.
            f.cropAngle = -5 * l;
            f.bar.axis = QuickInputBar::Axis::vertical;
            f.bar.stacked = true;
            f.bar.y = l;
            f.bar.keyWidth = 30;
            f.barCentre = {244, 62};
            break;
        }
    }
    if (kind == Kind::whiteBalance) f.barCentre = {144, 96};
    return f;
}

void QuickScene::paint(QPainter& painter, double t) const {
    using namespace TourDrawing;
    const Frame f = frame(t);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    {
        painter.save();
        // Crop and brush marks may reach past the photo, so they are drawn inside this clip;
        // intersecting keeps a clip the caller has already set.
        painter.setClipPath(rounded(kPhoto, 10), Qt::IntersectClip);
        f.photo.paint(painter, {kPhoto.center().x(), kPhoto.center().y()});
        switch (kind) {
            case Kind::crop: crop(painter, f.cropAngle); break;
            // The factor 1.5 is also the ratio of featherSize to brushSize in frame(), so both
            // places must change together.
            case Kind::brush: brush(painter, f.brushSize, 1.5); break;
            default: break;
        }
        painter.restore();
    }
    // The displays and the bar come after the clip is restored, so the photo's rounded corners do
    // not cut them.
    if (kind == Kind::exposure) exposure(painter, f);
    if (kind == Kind::whiteBalance) whiteBalance(painter, f);
    f.bar.paint(painter, f.barCentre);
    if (kind == Kind::whiteBalance && f.tintSliderOpacity > 0) {
        Layer tint(painter, f.tintSliderOpacity);
        f.tintSlider.paint(painter, {144, 85});
    }
    painter.restore();
}

}  // namespace kestrune
