#include "Kestrune/Settings/KestruneSettingsController.hpp"

#include "Kestrune/Shell/ShellNotifications.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {
namespace {
constexpr const char* kLightroomBundleIdentifier = "com.adobe.LightroomClassicCC7";
}

void KestruneSettingsController::Window::orderOut() {
    visible_ = false;
    sync();
}

void KestruneSettingsController::Window::setMiniaturized(bool miniaturized) {
    miniaturized_ = miniaturized;
    sync();
}

void KestruneSettingsController::Window::show() {
    visible_ = true;
    miniaturized_ = false;
    sync();
}

void KestruneSettingsController::Window::sync() {
    auto& windowServer = Platform::current().windowServer;
    OwnWindow window;
    window.number = number_;
    window.frame = Rect(200, 120, 720, 560);
    window.visible = visible_ && !miniaturized_;
    window.title = kWindowIdentifier;
    if (number_ == 0) {
        number_ = windowServer.addOwnWindow(window);
    } else {
        windowServer.updateOwnWindow(window);
    }
}

KestruneSettingsController::KestruneSettingsController() {
    selectConnection_ = Platform::current().notifications.addObserver(
        ShellNotifications::kestruneSelectConnection, nullptr, DeliveryQueue::main,
        [this](const Notification&) { selectedPage = "connection"; });
}

KestruneSettingsController::~KestruneSettingsController() {
    if (window_ && window_->number_ != 0 && Platform::isInstalled()) {
        Platform::current().windowServer.removeOwnWindow(window_->number_);
    }
}

void KestruneSettingsController::show() {
    auto& platform = Platform::current();
    auto front = platform.workspace.frontmostApplication();
    auto own = platform.workspace.currentApplication();
    if (front && (!own || front->processIdentifier() != own->processIdentifier())) {
        returnApplication = front->bundleIdentifier();
    }
    if (!window_) window_ = std::make_unique<Window>();
    window_->show();
    ++showCount_;
    platform.application.activate(true);
    platform.notifications.post("KestruneSettingsShown");
}

void KestruneSettingsController::restoreWorkflowFocus() { ++focusRestores_; }

bool KestruneSettingsController::keepsLightroomWorkflowVisible() const {
    return window_ && window_->isVisible() && !window_->isMiniaturized() &&
           returnApplication == std::string(kLightroomBundleIdentifier);
}

bool SettingsWindowState::isVisible() {
    for (const auto& window : Platform::current().windowServer.ownWindows()) {
        if (window.title == KestruneSettingsController::kWindowIdentifier && window.visible) return true;
    }
    return false;
}

}  // namespace kestrune
