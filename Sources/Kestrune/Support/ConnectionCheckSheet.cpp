/*
 * Puts a connection page above a Close button in one column; the page alone has a stretch factor,
 * so spare height goes to it.
 */
#include "Kestrune/Support/ConnectionCheckSheet.hpp"

#include "Kestrune/Setup/ConnectionSetupView.hpp"
#include "Kestrune/Setup/FirstRunAutopilot.hpp"

#include <QBoxLayout>
#include <QPushButton>

namespace kestrune {

ConnectionCheckSheet::ConnectionCheckSheet(QWidget* parent) : SupportSheet(parent, QSize(kWidth, kHeight), kTitle) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 12, 12);
    column->setSpacing(12);
    page_ = new ConnectionSetupView(false, FirstRunAutopilot::shared(), this);
    column->addWidget(page_, 1);
    close_ = new QPushButton("Close", this);
    // Auto-default buttons in a dialog answer the Enter key, so without this Enter could close the
    // sheet.
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(close_, 0, Qt::AlignRight);
}

}  // namespace kestrune
