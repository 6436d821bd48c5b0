#pragma once

#include "CorrectionCore/PublishedValue.hpp"
#include "Kestrune/Recorder/ShortcutDialog.hpp"
#include "Kestrune/Recorder/ShortcutDialogPresenter.hpp"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace kestrune {

// Shows the question a page holds in its dialog slot as a sheet over the page: while the binding
// holds a record, that record is up (another record replaces it). A button sets the action that
// follows and clears the binding, which closes the sheet; once it is gone the action runs, exactly
// once. When the page clears the binding itself the sheet closes and nothing runs.
class KestruneDialogHost : public QObject {
public:
    KestruneDialogHost(PublishedValue<std::optional<ShortcutDialog>>& binding, QWidget* page);
    ~KestruneDialogHost() override;

    // The sheet shown now, or null.
    ShortcutDialogSheet* sheet() const { return sheet_; }
    ShortcutDialogContent* content() const { return sheet_ ? sheet_->content() : nullptr; }

private:
    void follow();
    void finish(const ShortcutDialog& dialog, const ShortcutDialog::Outcome& outcome);
    void closeSheet();

    PublishedValue<std::optional<ShortcutDialog>>& binding_;
    QPointer<QWidget> page_;
    QPointer<ShortcutDialogSheet> sheet_;
    std::optional<Uuid> shownID_;
    std::function<void()> after_;
    ObserverHandle subscription_;
};

}  // namespace kestrune
