/*
 * Shows a heading and a count of the entries in the catalogue of a model it makes for itself. The
 * count is taken at construction and again each time the page is shown.
 */
#include "Kestrune/Settings/ShortcutsPageHost.hpp"

#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"

#include <QBoxLayout>
#include <QLabel>

namespace kestrune {

ShortcutsPageHost::ShortcutsPageHost(QWidget* parent)
    : QWidget(parent), model_(KeyboardAssignmentsModel::make("", false)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    auto* title = new QLabel("Shortcuts", this);
    title->setFont(ViewFonts::title3());
    column->addWidget(title);
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    column->addWidget(summary_);
    column->addStretch(1);
    redraw();
}

ShortcutsPageHost::~ShortcutsPageHost() = default;

void ShortcutsPageHost::redraw() {
    // The number and the text are set together, so `rowCount` agrees with the label.
    rows_ = static_cast<int>(model_->catalog.get().size());
    summary_->setText(QString("%1 commands").arg(rows_));
}

void ShortcutsPageHost::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The model is told first, so the count reflects what the catalogue holds after that call.
    model_->pageShown();
    redraw();
}

void ShortcutsPageHost::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    model_->pageDisappeared();
}

}  // namespace kestrune
