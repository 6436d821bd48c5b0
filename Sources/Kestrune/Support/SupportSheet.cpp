/*
 * Sets up a window-modal sheet that deletes itself on closing and runs `closed` at most once,
 * guarded by `reported_`.
 */
#include "Kestrune/Support/SupportSheet.hpp"

namespace kestrune {

SupportSheet::SupportSheet(QWidget* parent, QSize size, const char* title)
    : QDialog(parent ? parent->window() : nullptr, Qt::Sheet) {
    setWindowTitle(QString::fromUtf8(title));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(size);
    connect(this, &QDialog::finished, this, [this] { report(); });
}

// Covers a sheet destroyed without finishing, for instance along with its parent.
SupportSheet::~SupportSheet() { report(); }

void SupportSheet::present() { open(); }

void SupportSheet::report() {
    if (reported_) return;
    reported_ = true;
    if (closed) closed();
}

}  // namespace kestrune
