#include "Kestrune/Tour/TourDrawing.hpp"

#include "Platform/Platform.hpp"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrune::TourDrawing {
namespace {

float unit(double value) { return static_cast<float>(std::clamp(value, 0.0, 1.0)); }

bool dark() { return Platform::isInstalled() && Platform::current().systemSettings.darkAppearance(); }

QColor label(double level, double alpha) { return dark() ? white(level * alpha) : black(level * alpha); }

// One pass of a box blur of `radius` pixels over every channel of a premultiplied image, along
// rows (`horizontal`) or columns.
void boxBlur(QImage& image, int radius, bool horizontal) {
    if (radius < 1) return;
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    std::vector<int> sums(static_cast<std::size_t>(length) * 4);
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        auto pixel = [&](int i) -> QRgb& {
            int x = horizontal ? i : line;
            int y = horizontal ? line : i;
            return reinterpret_cast<QRgb*>(image.scanLine(y))[x];
        };
        // Running sums over the window, the image's edges counting as transparent.
        int acc[4] = {0, 0, 0, 0};
        std::vector<QRgb> source(static_cast<std::size_t>(length));
        for (int i = 0; i < length; ++i) source[static_cast<std::size_t>(i)] = pixel(i);
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= length) return;
            QRgb p = source[static_cast<std::size_t>(i)];
            acc[0] += sign * qAlpha(p);
            acc[1] += sign * qRed(p);
            acc[2] += sign * qGreen(p);
            acc[3] += sign * qBlue(p);
        };
        for (int i = -radius; i <= radius; ++i) add(i, 1);
        for (int i = 0; i < length; ++i) {
            pixel(i) = qRgba(acc[1] / window, acc[2] / window, acc[3] / window, acc[0] / window);
            add(i - radius, -1);
            add(i + radius + 1, 1);
        }
    }
}

QImage rendered(QPainter& painter, const QRectF& bounds, const std::function<void(QPainter&)>& draw, double radius,
                double& scale, QRectF& area) {
    const QTransform& device = painter.deviceTransform();
    scale = std::max(1.0, std::hypot(device.m11(), device.m12()));
    area = bounds.adjusted(-2 * radius - 1, -2 * radius - 1, 2 * radius + 1, 2 * radius + 1);
    QImage image(std::max(1, static_cast<int>(std::ceil(area.width() * scale))),
                 std::max(1, static_cast<int>(std::ceil(area.height() * scale))), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter inner(&image);
    inner.setRenderHint(QPainter::Antialiasing);
    inner.scale(scale, scale);
    inner.translate(-area.topLeft());
    draw(inner);
    inner.end();
    // Three box passes each way come close to a Gaussian of the given radius.
    int box = static_cast<int>(std::lround(radius * scale / 2));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(image, box, true);
        boxBlur(image, box, false);
    }
    return image;
}

}  // namespace

QColor grey(double w, double alpha) { return QColor::fromRgbF(unit(w), unit(w), unit(w), unit(alpha)); }
QColor rgb(double r, double g, double b, double alpha) { return QColor::fromRgbF(unit(r), unit(g), unit(b), unit(alpha)); }
QColor black(double alpha) { return grey(0, alpha); }
QColor white(double alpha) { return grey(1, alpha); }
QColor primary(double alpha) { return label(0.85, alpha); }
QColor secondary(double alpha) { return label(0.5, alpha); }
QColor tertiary(double alpha) { return label(0.25, alpha); }

QColor toQColor(const Color& colour) { return rgb(colour.red, colour.green, colour.blue, colour.alpha); }

Color accentColor() {
    return Platform::isInstalled() ? Platform::current().systemSettings.accentColor() : Color{0, 0.478, 1, 1};
}

QColor accent(double alpha) {
    Color colour = accentColor();
    colour.alpha *= alpha;
    return toQColor(colour);
}

QFont font(double size, QFont::Weight weight, bool monospacedDigits, Design design) {
    std::string family = Platform::isInstalled() ? Platform::current().systemSettings.systemFontFamily() : std::string();
    QFont result = family.empty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                                  : QFont(QString::fromStdString(family));
    // Sizes are in the canvas's points, one per logical pixel: the toolkit's point sizes count at
    // the screen's dots per inch (96 here, 72 on a Mac), so they are converted.
    static const double dpi = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen && screen->logicalDotsPerInchY() > 0 ? screen->logicalDotsPerInchY() : 72.0;
    }();
    result.setPointSizeF(size * 72.0 / dpi);
    result.setWeight(weight);
    result.setHintingPreference(QFont::PreferNoHinting);
    // Figures of one width: the toolkit here cannot ask a font for its tabular figures, and the
    // fonts the pictures are drawn in (the system's, DejaVu Sans in tests) draw every digit one
    // width already; the flag is kept so that every call says what it needs.
    static_cast<void>(monospacedDigits);
    if (design == Design::rounded) result.setStyleStrategy(QFont::PreferAntialias);
    return result;
}

double textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }
double textHeight(const QFont& font) { return QFontMetricsF(font).height(); }
QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

void drawText(QPainter& painter, QPointF centre, const QString& label, const QFont& font, const QColor& colour) {
    QFontMetricsF metrics(font);
    double width = metrics.horizontalAdvance(label);
    drawText(painter, centredRect(centre, width, metrics.height()), label, font, colour, Qt::AlignHCenter);
}

void drawText(QPainter& painter, const QRectF& frame, const QString& label, const QFont& font, const QColor& colour,
              Qt::Alignment alignment) {
    if (colour.alpha() == 0 || label.isEmpty()) return;
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    QFontMetricsF metrics(font);
    double width = metrics.horizontalAdvance(label);
    double x = frame.left();
    if (alignment & Qt::AlignHCenter) x = frame.center().x() - width / 2;
    if (alignment & Qt::AlignRight) x = frame.right() - width;
    double baseline = frame.center().y() - metrics.height() / 2 + metrics.ascent();
    painter.drawText(QPointF(x, baseline), label);
    painter.restore();
}

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath capsule(const QRectF& rect) { return rounded(rect, std::min(rect.width(), rect.height()) / 2); }

QRectF centredRect(QPointF centre, double width, double height) {
    return QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height);
}

void fill(QPainter& painter, const QPainterPath& path, const QColor& colour) {
    if (colour.alpha() == 0) return;
    painter.fillPath(path, colour);
}

void stroke(QPainter& painter, const QPainterPath& path, const QColor& colour, double width) {
    if (colour.alpha() == 0 || width <= 0) return;
    painter.strokePath(path, QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}

void shadow(QPainter& painter, const QRectF& bounds, const std::function<void(QPainter&)>& draw, const QColor& colour,
            double radius, QPointF offset) {
    if (colour.alpha() == 0 || painter.opacity() <= 0) return;
    double scale = 1;
    QRectF area;
    QImage image = rendered(painter, bounds, draw, radius, scale, area);
    QPainter tint(&image);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), colour);
    tint.end();
    image.setDevicePixelRatio(scale);
    painter.drawImage(area.topLeft() + offset, image);
}

void blurred(QPainter& painter, const QRectF& bounds, const std::function<void(QPainter&)>& draw, double radius) {
    if (painter.opacity() <= 0) return;
    double scale = 1;
    QRectF area;
    QImage image = rendered(painter, bounds, draw, radius, scale, area);
    image.setDevicePixelRatio(scale);
    painter.drawImage(area.topLeft(), image);
}

Layer::Layer(QPainter& painter, double opacity) : painter_(painter) {
    painter_.save();
    painter_.setOpacity(painter_.opacity() * std::clamp(opacity, 0.0, 1.0));
}

Layer::~Layer() { painter_.restore(); }

void scaleAbout(QPainter& painter, QPointF centre, double scaleX, double scaleY) {
    painter.translate(centre);
    painter.scale(scaleX, scaleY);
    painter.translate(-centre);
}

}  // namespace kestrune::TourDrawing
