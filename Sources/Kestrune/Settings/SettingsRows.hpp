#pragma once

#include <QFrame>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;

namespace kestrune {

// A settings row with a title, an optional detail text and a small switch (its label hidden)
// bound to a Boolean: the switch shows `get` and hands the user's changes to `set`.
// Stand-in until the settings window is built: the rows as the privacy card uses them.
class SettingsSwitchRow : public QWidget {
public:
    SettingsSwitchRow(std::string title, std::optional<std::string> detail, std::function<bool()> get,
                      std::function<void(bool)> set, QWidget* parent = nullptr);

    // Shows the binding's current value again.
    void refresh();
    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }
    QCheckBox* toggle() const { return toggle_; }

private:
    std::function<bool()> get_;
    std::function<void(bool)> set_;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QCheckBox* toggle_ = nullptr;
};

// A settings row whose title is a link-styled button in the caption font and the accent colour.
// Stand-in until the settings window is built.
class SettingsLinkRow : public QWidget {
public:
    SettingsLinkRow(std::string title, std::function<void()> action, QWidget* parent = nullptr);
    QPushButton* button() const { return button_; }

private:
    QPushButton* button_ = nullptr;
};

// A divider between settings rows, at opacity 0.5.
// Stand-in until the settings window is built.
class SettingsRowDivider : public QFrame {
public:
    explicit SettingsRowDivider(QWidget* parent = nullptr);
};

}  // namespace kestrune
