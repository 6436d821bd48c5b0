#include "Kestrune/Interface/KestruneStatusIcon.hpp"

namespace kestrune {
namespace {

constexpr double kBaseline = 2.45;
constexpr double kCapHeight = 15.5;
constexpr double kSlant = 0.14;  // x moves right by this much per point of height

Point slanted(double x, double y) { return Point{x + (y - kBaseline) * kSlant, y}; }

}  // namespace

std::shared_ptr<const VectorImage> KestruneStatusIcon::make() {
    auto image = std::make_shared<VectorImage>();
    image->size = Size{18, 18};
    image->isTemplate = true;
    image->fill = Color{0, 0, 0, 1};
    image->accessibilityDescription = "Kestrune";

    // A "K": the stem, the upper arm and a lower arm whose foot flares out in two curves.
    VectorPath& path = image->path;
    auto move = [&](double x, double y) { auto p = slanted(x, y); path.move(p.x, p.y); };
    auto line = [&](double x, double y) { auto p = slanted(x, y); path.line(p.x, p.y); };
    auto curve = [&](double x, double y, double c1x, double c1y, double c2x, double c2y) {
        auto p = slanted(x, y), c1 = slanted(c1x, c1y), c2 = slanted(c2x, c2y);
        path.curve(p.x, p.y, c1.x, c1.y, c2.x, c2.y);
    };
    move(1.2, kBaseline);
    line(4.4, kBaseline);
    line(4.4, 7.1);
    line(6.2, 8.9);
    curve(11.0, 3.2, 7.9, 6.6, 9.6, 4.5);
    curve(12.1, kBaseline, 11.3, 2.8, 11.7, kBaseline);
    line(15.6, kBaseline);
    line(8.6, 10.6);
    line(14.4, kCapHeight);
    line(10.6, kCapHeight);
    line(4.4, 10.2);
    line(4.4, kCapHeight);
    line(1.2, kCapHeight);
    path.close();
    return image;
}

}  // namespace kestrune
