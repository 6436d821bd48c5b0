#pragma once

#include "Kestrune/Setup/FirstRunGuidance.hpp"

#include <QWidget>

namespace kestrune {

// The round badge of a guidance level at the head of the connection page's status block: a
// coloured disc with a white symbol, or a grey ring with a spinner while setup works.
class StatusBadge : public QWidget {
public:
    StatusBadge(FirstRunGuidance::Level level, double size, QWidget* parent = nullptr);
    FirstRunGuidance::Level level() const { return level_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FirstRunGuidance::Level level_;
    double size_;
};

}  // namespace kestrune
