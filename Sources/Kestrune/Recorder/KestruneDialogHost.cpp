/*
 * Keeps one dialog sheet in step with an optional question held in a published value. Every change
 * of that value leads to `follow`, which closes an outdated sheet, runs the action left by an
 * answer and shows the current question. `finish` stores that action before it clears the value,
 * and this order is what lets `follow` find it.
 */
#include "Kestrune/Recorder/KestruneDialogHost.hpp"

#include <QWidget>

#include <utility>

namespace kestrune {

KestruneDialogHost::KestruneDialogHost(PublishedValue<std::optional<ShortcutDialog>>& binding, QWidget* page)
    : QObject(page), binding_(binding), page_(page) {
    subscription_ = binding_.subscribe([this](const std::optional<ShortcutDialog>&) { follow(); });
}

KestruneDialogHost::~KestruneDialogHost() {
    // Ended first, so that no change of the binding calls into a host being destroyed.
    subscription_.reset();
    if (sheet_) {
        sheet_->hide();
        sheet_->deleteLater();
    }
}

void KestruneDialogHost::follow() {
    const auto& current = binding_.get();
    if (current && sheet_ && shownID_ == current->id) return;
    closeSheet();
    // The sheet is gone: the action the answer chose runs now, once. It may put the next question
    // into the binding, which shows it at once.
    if (auto action = std::exchange(after_, nullptr)) action();
    // That nested call may already have put up the next sheet.
    if (sheet_) return;
    const auto& shown = binding_.get();
    if (!shown || !page_) return;
    shownID_ = shown->id;
    sheet_ = new ShortcutDialogSheet(
        *shown, [this, dialog = *shown](const ShortcutDialog::Outcome& outcome) { finish(dialog, outcome); }, page_);
    sheet_->place();
    sheet_->show();
}

void KestruneDialogHost::finish(const ShortcutDialog& dialog, const ShortcutDialog::Outcome& outcome) {
    if (outcome.kind == ShortcutDialog::Outcome::Kind::alternative) {
        after_ = [this, dialog] {
            if (dialog.alternative && dialog.alternative->next) {
                binding_ = dialog.alternative->next();
            } else {
                binding_ = std::nullopt;
            }
        };
    } else {
        after_ = dialog.consequence(outcome);
    }
    binding_ = std::nullopt;
}

void KestruneDialogHost::closeSheet() {
    shownID_.reset();
    if (!sheet_) return;
    QPointer<ShortcutDialogSheet> sheet = sheet_;
    sheet_ = nullptr;
    sheet->hide();
    // Deletion is deferred because this can run inside the sheet's own answer callback.
    sheet->deleteLater();
}

}  // namespace kestrune
