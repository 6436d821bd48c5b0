#pragma once

#include "Platform/ApplicationHost.hpp"

#include <QWidget>

#include <memory>

namespace kestrune {

// Draws a menu item's view (its labels at their frames) for a real menu or a picture of one.
class MenuItemViewWidget : public QWidget {
public:
    explicit MenuItemViewWidget(std::shared_ptr<MenuItemView> view, QWidget* parent = nullptr);
    const std::shared_ptr<MenuItemView>& view() const { return view_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<MenuItemView> view_;
};

}  // namespace kestrune
