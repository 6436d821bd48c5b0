#include "Kestrune/Widget/TrackedEditsButton.hpp"

#include "Kestrune/Interface/SymbolIcons.hpp"
#include "Kestrune/Sync/SyncClickFeedback.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace kestrune {

TrackedEditsButton::TrackedEditsButton(TrackedEditsService& tracked, SyncClickFeedback& feedback, QWidget* parent)
    : QWidget(parent), tracked_(tracked), feedback_(feedback) {
    setToolTip("Copy the recorded edits to the selected photos");
    pulse_ = feedback_.objectWillChange().subscribe([this] { QTimer::singleShot(0, this, [this] { update(); }); });
}

void TrackedEditsButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
    QColor face = dark ? QColor(255, 255, 255, feedback_.active() ? 70 : 28) : QColor(0, 0, 0, feedback_.active() ? 60 : 18);
    QPainterPath shape;
    QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    shape.addRoundedRect(box, 8, 8);
    painter.fillPath(shape, face);
    QColor ink = dark ? QColor(255, 255, 255, 230) : QColor(0, 0, 0, 200);
    double side = std::min(box.width(), box.height()) * 0.55;
    SymbolIcons::paint(painter, "doc.on.doc", QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                       ink, true);
}

}  // namespace kestrune
