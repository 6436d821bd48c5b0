#include "Kestrune/Settings/KestruneSettingsController.hpp"

#include "Platform/Platform.hpp"

namespace kestrune {

void KestruneSettingsController::show() {
    if (!window_) window_ = std::make_unique<Window>();
    window_->visible = true;
    window_->miniaturized = false;
    ++showCount_;
    Platform::current().application.activate(true);
    Platform::current().notifications.post("KestruneSettingsShown");
}

void KestruneSettingsController::restoreWorkflowFocus() { ++focusRestores_; }

bool KestruneSettingsController::keepsLightroomWorkflowVisible() const { return false; }

}  // namespace kestrune
