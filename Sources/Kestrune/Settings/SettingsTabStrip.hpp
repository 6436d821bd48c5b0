#pragma once

#include "Platform/NotificationCenter.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <set>
#include <string>
#include <vector>

class QHBoxLayout;

namespace kestrune {

class SettingsTabsModel;

// One tab of the strip: the title in 12-point medium text, white on blue when selected, a faint
// fill under the pointer, an orange 7 by 7 dot at the top trailing corner when badged.
class SettingsTabButton final : public QAbstractButton {
public:
    SettingsTabButton(const std::string& title, QWidget* parent = nullptr);
    void setSelectedTab(bool selected);
    void setBadge(bool badge);
    bool isSelectedTab() const { return selected_; }
    bool hasBadge() const { return badge_; }
    bool isHovering() const { return hovering_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Where the badge dot is drawn.
    QRect badgeRect() const;
    // Whether the button draws a focus ring: only while it has the focus that the keyboard gave it
    // (Tab and Shift-Tab). A click does not take the focus, and the focus a window hands to its
    // first control when it opens or comes back draws no ring.
    bool showsFocusRing() const { return keyboardFocus_ && hasFocus(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool keyboardFocus_ = false;
    bool selected_ = false;
    bool badge_ = false;
    bool hovering_ = false;
};

// The row of tab buttons, 2 apart, on a faint rounded background; read by Accessibility as
// "Settings sections".
class SettingsTabStrip final : public QWidget {
public:
    explicit SettingsTabStrip(QWidget* parent = nullptr);
    void present(const std::vector<std::string>& titles, const std::set<int>& badged, int selected,
              std::function<void(int)> select);
    const std::vector<SettingsTabButton*>& buttons() const { return buttons_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* row_;
    std::vector<std::string> titles_;
    std::vector<SettingsTabButton*> buttons_;
    std::function<void(int)> select_;
};

// The strip centred in the window's title band, following SettingsTabsModel; a click calls
// whatever the model's `select` holds at that moment.
class SettingsTabsAccessory final : public QWidget {
public:
    explicit SettingsTabsAccessory(SettingsTabsModel& model, QWidget* parent = nullptr);
    SettingsTabStrip* strip() const { return strip_; }

private:
    void refresh();

    SettingsTabsModel& model_;
    SettingsTabStrip* strip_;
    std::vector<ObserverHandle> subscriptions_;
};

}  // namespace kestrune
