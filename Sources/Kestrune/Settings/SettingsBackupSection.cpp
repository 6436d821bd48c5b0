/*
 * Builds the card's widgets once and then keeps their texts in step with the model. Clicks go to
 * the model, which does the work and leaves the outcome in its published values; a change there
 * schedules refresh(), which reads the model again and rewrites the labels. The dialog host is
 * handed the model's confirmation, so an import started here is answered there.
 */
#include "Kestrune/Settings/SettingsBackupSection.hpp"

#include "Kestrune/Interface/TextTint.hpp"
#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Recorder/KestruneDialogHost.hpp"
#include "Kestrune/Interface/SettingsCards.hpp"
#include "Kestrune/Interface/SettingsHelp.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace kestrune {

SettingsBackupSection::SettingsBackupSection(std::shared_ptr<SettingsBackupSectionModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    card_ = new SettingsCard("externaldrive.fill", QColor(142, 142, 147), kTitle, std::nullopt, this);
    outer->addWidget(card_);

    auto* row = new SettingsRow("Settings file", kRowDetail, card_);
    export_ = new QPushButton("Export\u2026", row);
    import_ = new QPushButton("Import\u2026", row);
    row->trailing()->setSpacing(8);
    row->trailing()->addWidget(export_);
    row->trailing()->addWidget(import_);
    card_->content()->addWidget(row);

    status_ = new QLabel(card_);
    status_->setFont(ViewFonts::caption());
    status_->setWordWrap(true);
    TextTint::apply(status_, 0.6);
    card_->content()->addWidget(status_);

    // Whether the row exists is decided once, here: `onReset` has to be set on the model before
    // the section is constructed.
    if (model_->onReset) {
        card_->content()->addWidget(new SettingsRowDivider(card_));
        auto* resetRow = new SettingsRow("Reset settings", "", card_);
        resetRow_ = resetRow;
        reset_ = new QPushButton("Reset settings\u2026", resetRow);
        reset_->setProperty("destructive", true);
        resetRow->trailing()->addWidget(reset_);
        card_->content()->addWidget(resetRow);
        // Held weakly, so the connection does not prolong the model's life.
        std::weak_ptr<SettingsBackupSectionModel> weak = model_;
        QObject::connect(reset_, &QPushButton::clicked, this, [weak] {
            if (auto model = weak.lock(); model && model->onReset) model->onReset();
        });
    }

    std::weak_ptr<SettingsBackupSectionModel> weak = model_;
    QObject::connect(export_, &QPushButton::clicked, this, [weak] {
        if (auto model = weak.lock()) model->exportSettings();
    });
    QObject::connect(import_, &QPushButton::clicked, this, [weak] {
        if (auto model = weak.lock()) model->chooseFile();
    });

    dialog_ = new KestruneDialogHost(model_->confirmation, this);
    changes_ = model_->objectWillChange().subscribe([this] { refresher_.schedule(); });
    // The status line is not yet hidden and the reset row has no detail, so the first pass is made
    // by hand.
    refresh();
}

void SettingsBackupSection::refresh() {
    const std::string& message = model_->message;
    status_->setText(QString::fromStdString(message));
    status_->setVisible(!message.empty());
    // `resetMessage` is a plain string that announces no change, so whoever sets it must see that
    // refresh() runs. An empty one brings back the standing detail.
    if (resetRow_) resetRow_->setDetail(model_->resetMessage.empty() ? kResetDetail : model_->resetMessage);
}

}  // namespace kestrune
