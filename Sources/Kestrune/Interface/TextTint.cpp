#include "Kestrune/Interface/TextTint.hpp"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>

namespace kestrune::TextTint {
namespace {

// Lives as the widget's child and re-tints it on the notices that can change its surroundings.
class Follower final : public QObject {
public:
    Follower(QWidget* widget, double alpha) : QObject(widget), widget_(widget), alpha_(alpha) {
        widget->installEventFilter(this);
        tint();
    }

    void setAlpha(double alpha) {
        alpha_ = alpha;
        tint();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange)) {
            tint();
        }
        return false;
    }

private:
    void tint() {
        const QWidget* parent = widget_->parentWidget();
        const QPalette surroundings = parent ? parent->palette() : QApplication::palette(widget_);
        QPalette colours = widget_->palette();
        bool changed = false;
        // Each colour group on its own, so that a disabled widget keeps the disabled text colour.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QColor colour = surroundings.color(group, QPalette::WindowText);
            colour.setAlphaF(alpha_);
            for (auto role : {QPalette::WindowText, QPalette::ButtonText}) {
                if (colours.color(group, role) == colour && colours.isBrushSet(group, role)) continue;
                colours.setColor(group, role, colour);
                changed = true;
            }
        }
        // Setting the palette sends another palette notice; unchanged colours end it there.
        if (changed) widget_->setPalette(colours);
    }

    QWidget* widget_;
    double alpha_;
};

}  // namespace

void apply(QWidget* widget, double alpha) {
    for (auto* child : widget->children()) {
        if (auto* follower = dynamic_cast<Follower*>(child)) {
            follower->setAlpha(alpha);
            return;
        }
    }
    new Follower(widget, alpha);
}

}  // namespace kestrune::TextTint
