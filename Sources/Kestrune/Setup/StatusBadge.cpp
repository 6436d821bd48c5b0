/*
 * Paints a round badge whose look is chosen by ConnectionPageModel::statusBadge from the level and
 * size given at construction. A spinner look is drawn as a ring with spokes, and other looks as a
 * filled disc with a white symbol in the middle. The look is asked for again at each paint, so the
 * widget keeps no drawing state beyond level and size.
 */
#include "Kestrune/Setup/StatusBadge.hpp"

#include "Kestrune/Setup/ConnectionPageModel.hpp"
#include "Kestrune/Interface/SymbolIcons.hpp"

#include <QPainter>
#include <QPainterPath>

namespace kestrune {

StatusBadge::StatusBadge(FirstRunGuidance::Level level, double size, QWidget* parent)
    : QWidget(parent), level_(level), size_(size) {
    setFixedSize(static_cast<int>(size), static_cast<int>(size));
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
}

void StatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    auto look = ConnectionPageModel::statusBadge(level_, size_);
    QRectF box(0, 0, size_, size_);
    if (look.spinner) {
        QColor ring = palette().color(QPalette::WindowText);
        ring.setAlphaF(0.25);
        painter.setPen(QPen(ring, 2.5));
        // The box shrinks by half the 2.5 pen width on each side, so the stroke's outer edge
        // touches the widget's edge and is not clipped.
        painter.drawEllipse(box.adjusted(1.25, 1.25, -1.25, -1.25));
        // The small indeterminate indicator: spokes fading around the centre.
        QPointF centre = box.center();
        for (int i = 0; i < 8; ++i) {
            QColor spoke = palette().color(QPalette::WindowText);
            // Opacity climbs from 0.2 on the first spoke to 0.9 on the eighth, while the 45 degree
            // steps complete one full turn.
            spoke.setAlphaF(0.2 + 0.1 * i);
            painter.setPen(QPen(spoke, 1.6, Qt::SolidLine, Qt::RoundCap));
            painter.save();
            painter.translate(centre);
            painter.rotate(45.0 * i);
            painter.drawLine(QPointF(0, size_ * 0.14), QPointF(0, size_ * 0.27));
            painter.restore();
        }
        return;
    }
    QPainterPath disc;
    disc.addEllipse(box);
    painter.fillPath(disc, QColor::fromRgbF(look.fill.red, look.fill.green, look.fill.blue, look.fill.alpha));
    // Centres the symbol: a 20 wide symbol in a 40 wide badge starts at 10, 10.
    double side = look.symbolSize;
    SymbolIcons::paint(painter, look.symbol, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                       Qt::white, true);
}

}  // namespace kestrune
