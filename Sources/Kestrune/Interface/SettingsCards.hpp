#pragma once

#include <QColor>
#include <QFrame>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QBoxLayout;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace kestrune {

// The building blocks every settings page is assembled from: a card with a tinted symbol badge,
// rows with a title, an optional detail and a trailing control, ready-made switch, link and key
// rows, the faint divider between rows and the link-styled button. They hold no settings: a page
// passes its texts in and binds its own settings to the controls.

// The tinted symbol badge of a card: the symbol in white, 12 points semibold, centred in 24 by
// 24 over a rounded gradient of the tint. Not an Accessibility element.
class SettingsCardIcon final : public QWidget {
public:
    SettingsCardIcon(std::string symbol, QColor tint, QWidget* parent = nullptr);
    const std::string& symbol() const { return symbol_; }
    QColor tint() const { return tint_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    QColor tint_;
};

// A card: the header (badge, title in the headline style, optional subtitle, a flexible gap and
// an optional accessory), a divider across the card, then the rows in a column inset by 14 at
// the sides. Rounded by 12, filled with the control background and outlined faintly.
class SettingsCard : public QFrame {
public:
    SettingsCard(const std::string& symbol, QColor tint, const std::string& title,
                 const std::optional<std::string>& subtitle = std::nullopt, QWidget* parent = nullptr);
    // The rows' column.
    QBoxLayout* content() const { return content_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    const std::string& symbol() const { return icon_->symbol(); }
    SettingsCardIcon* icon() const { return icon_; }
    // Puts a view at the trailing end of the header (the quick-edit cards' switch).
    void setAccessory(QWidget* accessory);
    QWidget* accessory() const { return accessory_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsCardIcon* icon_;
    QLabel* title_;
    QLabel* subtitle_ = nullptr;
    QHBoxLayout* header_;
    QWidget* accessory_ = nullptr;
    QBoxLayout* content_;
};

// A row: the title with the detail under it (caption, secondary, wrapping; none when empty), a
// flexible gap of at least 8, and the trailing control; 9 above and below.
class SettingsRow : public QWidget {
public:
    SettingsRow(const std::string& title, const std::string& detail, QWidget* parent = nullptr);
    QBoxLayout* trailing() const { return trailing_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }
    // Changes the detail; an empty text hides it.
    void setDetail(const std::string& detail);

private:
    QLabel* title_;
    QLabel* detail_;
    QBoxLayout* trailing_;
};

// A row with a small switch, its label hidden but read by Accessibility as the row's title; the
// switch shows `get` and hands the user's changes to `set`.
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

// A link-styled button: the label in `tint` at rest, in the accent colour while the pointer is
// over it or it is pressed, underlined while the pointer is over it, dimmed to 70 % while
// pressed, inset 7 at the sides and 3 above and below. Entering it pushes the pointing-hand
// cursor; leaving it (or the button going away under the pointer) pops it again.
class SettingsLinkButton final : public QPushButton {
public:
    // No tint: the accent colour.
    explicit SettingsLinkButton(const std::string& title, std::optional<QColor> tint = std::nullopt,
                                QWidget* parent = nullptr);
    ~SettingsLinkButton() override;
    bool isHovering() const { return hovering_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setHovering(bool hovering);
    QColor restingColour() const;

    std::optional<QColor> tint_;
    bool hovering_ = false;
};

// A link-styled button in the caption font at the leading edge; 9 below it.
class SettingsLinkRow : public QWidget {
public:
    SettingsLinkRow(const std::string& title, std::function<void()> action, QWidget* parent = nullptr);
    SettingsLinkButton* button() const { return button_; }

private:
    SettingsLinkButton* button_;
};

// The activation key of a quick-edit hold mode: the key cap (read as "Key: " and the label) and
// "Change in Shortcuts…", which asks the shortcut editor to reveal the mode's row.
class SettingsKeyRow : public SettingsRow {
public:
    static constexpr const char* kChangeTitle = "Change in Shortcuts\u2026";

    SettingsKeyRow(const std::string& title, const std::string& label, std::string modeID, QWidget* parent = nullptr);
    QLabel* keyCap() const { return keyCap_; }
    SettingsLinkButton* changeButton() const { return change_; }
    // Shows another key.
    void setLabel(const std::string& label);

    // Stores `modeID` as the shortcut editor's pending reveal (replacing any earlier one), then
    // posts "Kestrune.shortcutRevealRequested" with it.
    static void requestReveal(const std::string& modeID);

private:
    QLabel* keyCap_;
    SettingsLinkButton* change_;
    std::string modeID_;
};

// Fills `page` with a vertical scroll view (its indicator shown) holding a column 14 apart, inset
// by 16, and answers the column.
QVBoxLayout* settingsPageColumn(QWidget* page);

// A thin line at 50 % between two rows of a card.
class SettingsRowDivider : public QFrame {
public:
    explicit SettingsRowDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kestrune
