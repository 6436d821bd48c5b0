/*
 * Keeps the whole text apart from the cut text that QLabel holds, and cuts afresh from the whole
 * one when the text, the width or the font changes. The width hint is measured on the whole text,
 * so a cut label can grow back.
 */
#include "Kestrune/Interface/ElidingLabel.hpp"

#include <QEvent>

#include <algorithm>

namespace kestrune {

ElidingLabel::ElidingLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), mode_(mode) {
    // It cuts its text on purpose, where it does not fit.
    setProperty("elidesText", true);
}

void ElidingLabel::setFullText(const QString& text) {
    full_ = text;
    setToolTip(full_);
    elide();
    // The hint depends on full_, which may change while the cut text stays the same.
    updateGeometry();
}

QSize ElidingLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(full_) + margins.left() + margins.right() + 2 * margin(),
                 QLabel::sizeHint().height());
}

QSize ElidingLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void ElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidingLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        elide();
        updateGeometry();
    }
}

// Takes off the margin that sizeHint() adds; the floor of 0 covers a label narrower than its
// margins.
void ElidingLabel::elide() { setText(fontMetrics().elidedText(full_, mode_, std::max(0, contentsRect().width() - 2 * margin()))); }

}  // namespace kestrune
