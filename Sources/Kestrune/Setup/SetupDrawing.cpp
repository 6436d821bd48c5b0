/*
 * Supplies the accent colour and the symbol widget used by setup's views. SymbolView keeps a name
 * and colour and paints them into its fixed square; setSymbol() swaps both and requests a repaint.
 */
#include "Kestrune/Setup/SetupDrawing.hpp"

#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Platform/Platform.hpp"

#include <QPainter>

#include <cmath>

namespace kestrune {

QColor SetupDrawing::accent() {
    // Without an installed platform there are no system settings to ask, so a fixed blue stands
    // in.
    const Color colour = Platform::isInstalled() ? Platform::current().systemSettings.accentColor()
                                                 : Color{0.0, 0.478, 1.0, 1.0};
    return QColor::fromRgbF(static_cast<float>(colour.red), static_cast<float>(colour.green),
                            static_cast<float>(colour.blue), static_cast<float>(colour.alpha));
}

QColor SetupDrawing::withAlpha(QColor colour, double alpha) {
    // Replaces the colour's alpha and does not multiply it.
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

SymbolView::SymbolView(std::string name, double size, QColor colour, bool bold, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), colour_(colour), bold_(bold) {
    // Rounds up so that a fractional size is not cut off: 13.5 gives a box of 14.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SymbolView::setSymbol(std::string name, QColor colour) {
    name_ = std::move(name);
    colour_ = colour;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolIcons::paint(painter, name_, QRectF(rect()), colour_, bold_);
}

}  // namespace kestrune
