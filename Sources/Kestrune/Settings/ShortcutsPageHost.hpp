#pragma once

#include <QWidget>

#include <memory>

class QLabel;

namespace kestrune {

class KeyboardAssignmentsModel;

// The settings window's "Shortcuts" page: hosts the shortcut editor's page over its model, which
// it makes with an empty search and the configured commands only. It tells the model when the
// page comes on screen and when it goes. The editor's own view replaces the host's content.
class ShortcutsPageHost final : public QWidget {
public:
    explicit ShortcutsPageHost(QWidget* parent = nullptr);
    ~ShortcutsPageHost() override;
    KeyboardAssignmentsModel& model() { return *model_; }
    // How many rows the page lists now.
    int rowCount() const { return rows_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void redraw();

    std::shared_ptr<KeyboardAssignmentsModel> model_;
    QLabel* summary_;
    int rows_ = 0;
};

}  // namespace kestrune
