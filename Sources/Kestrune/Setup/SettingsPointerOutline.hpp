#pragma once

#include "Kestrune/Setup/SettingsPointer.hpp"
#include "Platform/NotificationCenter.hpp"

#include <QPointer>
#include <QWidget>

namespace kestrune {

// The outline that the settings pointer draws around the control standing for its target: a
// rounded rectangle (radius 9) stroked in the accent colour at width 2 with a soft accent
// shadow, 4 beyond the control on every side. It appears and goes at once, takes no clicks, and
// follows the control's place. The control carries its target's name as its identity
// ("settingsPointerTarget").
class SettingsPointerOutline final : public QWidget {
public:
    static constexpr int kOutset = 4;
    static constexpr double kRadius = 9;
    static constexpr double kLineWidth = 2;

    // Wraps `control` (which must have a parent) for `target`.
    SettingsPointerOutline(QWidget* control, SettingsDestination::Target target);
    bool isOutlining() const { return outlining_; }
    SettingsDestination::Target target() const { return target_; }

    static const char* name(SettingsDestination::Target target);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QPointer<QWidget> control_;
    SettingsDestination::Target target_;
    bool outlining_ = false;
    ObserverHandle subscription_;
};

}  // namespace kestrune
