#pragma once

#include <QColor>
#include <QFrame>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace kestrune {

// The settings pages' building blocks: cards, rows, dividers, compact sections and information
// rows.
//
// Stand-in until the settings window is built: plain layouts with the texts, symbols and spacing
// the pages give them; the settings window's look fills them in.

// A card: a symbol in its tint, a title, an optional subtitle, then the content.
class SettingsCard : public QFrame {
public:
    SettingsCard(const std::string& symbol, QColor tint, const std::string& title,
                 const std::optional<std::string>& subtitle = std::nullopt, QWidget* parent = nullptr);
    QBoxLayout* content() const { return content_; }
    QLabel* titleLabel() const { return title_; }
    const std::string& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QBoxLayout* content_;
    QLabel* title_;
    std::string symbol_;
    QColor tint_;
};

// A row: a title with a detail under it, and trailing controls.
class SettingsRow : public QWidget {
public:
    SettingsRow(const std::string& title, const std::string& detail, QWidget* parent = nullptr);
    QBoxLayout* trailing() const { return trailing_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }

private:
    QLabel* title_;
    QLabel* detail_;
    QBoxLayout* trailing_;
};

// A row with a small switch (its label hidden) bound to a Boolean: the switch shows `get` and
// hands the user's changes to `set`. Without a detail text the detail label is hidden.
class SettingsSwitchRow : public SettingsRow {
public:
    SettingsSwitchRow(const std::string& title, const std::optional<std::string>& detail, std::function<bool()> get,
                      std::function<void(bool)> set, QWidget* parent = nullptr);
    // Shows the binding's current value again.
    void refresh();
    QCheckBox* toggle() const { return toggle_; }

private:
    std::function<bool()> get_;
    std::function<void(bool)> set_;
    QCheckBox* toggle_;
};

// A row whose title is a link-styled button in the caption font and the accent colour; pressing
// it runs the action.
class SettingsLinkRow : public QWidget {
public:
    SettingsLinkRow(const std::string& title, std::function<void()> action, QWidget* parent = nullptr);
    QPushButton* button() const { return button_; }

private:
    QPushButton* button_;
};

// A thin line between rows.
class SettingsRowDivider : public QFrame {
public:
    explicit SettingsRowDivider(QWidget* parent = nullptr);
};

// A titled group used as one compact section: the title in the subheadline style, semibold;
// the content stacked from the leading edge, 4 points apart, inset by 6.
class CompactSettingsSection : public QFrame {
public:
    CompactSettingsSection(const std::string& title, QWidget* parent = nullptr);
    QBoxLayout* content() const { return content_; }
    QLabel* titleLabel() const { return title_; }

private:
    QLabel* title_;
    QBoxLayout* content_;
};

// One information row: the title, flexible space of at least 12, the value (secondary, when
// not empty) and a help button with the explanation (when not empty); at least 28 high.
class SettingsInfoRow : public QWidget {
public:
    SettingsInfoRow(const std::string& title, const std::string& value, const std::string& explanation,
                    QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    QLabel* valueLabel() const { return value_; }
    QToolButton* helpButton() const { return help_; }

private:
    QLabel* title_;
    QLabel* value_ = nullptr;
    QToolButton* help_ = nullptr;
};

}  // namespace kestrune
