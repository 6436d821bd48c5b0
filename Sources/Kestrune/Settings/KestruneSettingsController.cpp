/*
 * Shows one settings window and gives activation back to the application the user came from. An
 * observer records the last activated application other than this one; show derives
 * returnApplication from it or from the frontmost application, and closing, miniaturising or
 * hiding the window consumes that target in restoreWorkflowFocus. The hand-off itself runs in a
 * later turn of the main loop and checks the situation again before it acts. Callbacks that may
 * outlive the controller reach it through weak copies of self_, and the steps log their decisions
 * through trace.
 */
#include "Kestrune/Settings/KestruneSettingsController.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "Kestrune/Settings/KestruneSettingsView.hpp"
#include "Kestrune/Settings/SettingsTabStrip.hpp"
#include "Kestrune/Settings/SettingsTabsModel.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Platform/DateText.hpp"
#include "Platform/Files.hpp"
#include "Platform/NumberRange.hpp"
#include "Platform/Platform.hpp"
#include "Platform/Unicode.hpp"

#include <QWidget>

namespace kestrune {
namespace {

const char* truth(bool value) { return value ? "true" : "false"; }

// An application as the trace names it. Control characters (and bytes that are not UTF-8) are
// replaced, so that one event stays one line of text.
std::string traced(const RunningApplicationPtr& application) {
    if (!application) return "nil";
    auto identifier = application->bundleIdentifier();
    if (!identifier) return "nil";
    std::string text = *identifier;
    // Valid UTF-8 keeps its multi-byte characters and loses only control bytes, so "a", newline,
    // "b" becomes "a?b". If the text is not valid, each byte from 0x80 up is replaced as well,
    // because single bytes can't be told apart as good or bad here.
    const bool utf8 = Unicode::isValidUtf8(text);
    for (char& c : text) {
        // Where char is signed, a byte such as 0xC3 would be negative and pass for a control
        // character in the test below.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || (!utf8 && byte >= 0x80)) c = '?';
    }
    return text;
}

// Compares process identifiers, not pointers. A missing application on either side gives false, so
// callers that need a real foreign application must test for null themselves.
bool isSelf(const RunningApplicationPtr& application) {
    auto own = Platform::current().workspace.currentApplication();
    return application && own && application->processIdentifier() == own->processIdentifier();
}

}  // namespace

KestruneSettingsController::KestruneSettingsController(std::function<QWidget*()> makeContent,
                                                       std::function<QWidget*()> makeBand)
    : makeContent_(std::move(makeContent)),
      makeBand_(std::move(makeBand)),
      self_(std::make_shared<KestruneSettingsController*>(this)) {
    // Seeds lastExternal_ with the application in front now, as the observer below hears only of
    // later activations.
    rememberExternal(FrontmostTracker::shared().application());
    std::weak_ptr<KestruneSettingsController*> weak = self_;
    activationObserver_ = Platform::current().workspaceNotifications.addObserver(
        kWorkspaceDidActivateApplication, nullptr, DeliveryQueue::main, [weak](const Notification& notification) {
            auto self = weak.lock();
            if (!self) return;
            auto named = notifiedApplication(notification);
            if (!named) return;
            // The running application as the workspace knows it now, by its process identifier.
            const int pid = named->processIdentifier();
            // If the application has already quit, no entry matches and lastExternal_ keeps its
            // earlier value.
            for (const auto& running : Platform::current().workspace.runningApplications()) {
                if (running->processIdentifier() == pid) {
                    (*self)->rememberExternal(running);
                    return;
                }
            }
        });
}

// Members are destroyed in reverse order of declaration, so self_, declared last, goes first. By
// the time window_ is destroyed the weak copies have expired, and its delegate callbacks do
// nothing. Keep self_ last in the class.
KestruneSettingsController::~KestruneSettingsController() = default;

std::filesystem::path KestruneSettingsController::traceFile() {
    return Platform::current().home.temporary / kTraceFileName;
}

// Both the constructor and the observer store through here, which keeps this application out of
// lastExternal_; show relies on that when it falls back to it.
void KestruneSettingsController::rememberExternal(const RunningApplicationPtr& application) {
    if (!application || isSelf(application)) return;
    lastExternal_ = application;
    trace("external activation=" + traced(application));
}

void KestruneSettingsController::show() {
    auto& platform = Platform::current();
    // Making the band or the content may lead to another show while window_ is still empty or half
    // filled. Such a call is put off to a later turn of the main loop and is counted only when it
    // really runs.
    if (building_) {
        std::weak_ptr<KestruneSettingsController*> weak = self_;
        platform.mainLoop.async([weak] {
            if (auto self = weak.lock()) (*self)->show();
        });
        return;
    }
    const bool visible = window_ && window_->isVisible();
    trace(std::string("show before visible=") + truth(visible) + " last=" + traced(lastExternal_) +
          " target=" + traced(returnApplication));

    auto front = FrontmostTracker::shared().application();
    // With the window already visible and this application in front, a repeated show must keep the
    // target it has. Otherwise it is worked out anew: coming straight from Lightroom, front is the
    // candidate; with this application in front but the window hidden, lastExternal_ is. A
    // candidate that is not Lightroom clears the target.
    if (!(visible && isSelf(front))) {
        RunningApplicationPtr candidate = isSelf(front) ? lastExternal_ : front;
        if (LightroomClassic::isLightroom(candidate)) {
            returnApplication = candidate;
        } else {
            returnApplication.reset();
        }
    }
    if (!window_) {
        building_ = true;
        buildWindow();
        building_ = false;
    }
    ++showCount_;
    platform.application.activate(true);
    if (window_->isMiniaturized()) window_->deminiaturize();
    window_->makeKeyAndOrderFront();
    // Posted after buildWindow, so that a KestruneSettingsView made by this very call has its
    // observers in place and hears it.
    platform.notifications.post(ShellNotifications::kestruneSettingsShown);
    trace("show after target=" + traced(returnApplication) + " delegate=" +
          truth(window_ && window_->delegate().owner == this));
}

void KestruneSettingsController::buildWindow() {
    KestruneSettingsWindow::Delegate delegate;
    std::weak_ptr<KestruneSettingsController*> weak = self_;
    delegate.windowWillClose = [weak] {
        if (auto self = weak.lock()) (*self)->windowWillClose();
    };
    delegate.windowDidMiniaturize = [weak] {
        if (auto self = weak.lock()) (*self)->windowDidMiniaturize();
    };
    delegate.owner = this;
    window_ = std::make_unique<KestruneSettingsWindow>(SettingsWindowState::identifier, std::move(delegate));
    window_->setBand(makeBand_ ? makeBand_() : new SettingsTabsAccessory(SettingsTabsModel::shared()));
    window_->setContent(makeContent_ ? makeContent_() : new KestruneSettingsView());
    // No frame is kept between launches: the first show of each launch is centred.
    window_->center();
}

// Null before the first show, and also when makeContent_ supplied a widget of another type.
KestruneSettingsView* KestruneSettingsController::view() const {
    return window_ ? dynamic_cast<KestruneSettingsView*>(window_->content()) : nullptr;
}

void KestruneSettingsController::hide() {
    auto& platform = Platform::current();
    platform.notifications.post(ShellNotifications::shortcutsPanelDidClose);
    if (window_) window_->orderOut();
    AnalyticsService::shared().setSetupVisible(false);
    restoreWorkflowFocus();
}

void KestruneSettingsController::windowWillClose() {
    Platform::current().notifications.post(ShellNotifications::shortcutsPanelDidClose);
    trace("windowWillClose");
    AnalyticsService::shared().setSetupVisible(false);
    restoreWorkflowFocus();
}

// Only activation is handed back: unlike windowWillClose, this neither posts the panel notice nor
// reports the setup page hidden.
void KestruneSettingsController::windowDidMiniaturize() {
    trace("windowDidMiniaturize");
    restoreWorkflowFocus();
}

bool KestruneSettingsController::keepsLightroomWorkflowVisible() const {
    return window_ && window_->isVisible() && !window_->isMiniaturized() && LightroomClassic::isLightroom(returnApplication);
}

void KestruneSettingsController::restoreWorkflowFocus() {
    RunningApplicationPtr target = returnApplication ? returnApplication : lightroomOnTop();
    // The stored target serves once. A close that follows a miniaturise finds it empty and depends
    // on lightroomOnTop.
    returnApplication.reset();
    const bool terminated = target && target->isTerminated();
    trace("restore target=" + traced(target) + " terminated=" + truth(terminated));
    if (!target || terminated) return;
    std::weak_ptr<KestruneSettingsController*> weak = self_;
    // Queued so that the close or miniaturise in progress finishes first; the target is captured
    // by value because returnApplication is already empty.
    Platform::current().mainLoop.async([weak, target] {
        if (auto self = weak.lock()) (*self)->handOff(target);
    });
}

void KestruneSettingsController::handOff(const RunningApplicationPtr& target) {
    auto& platform = Platform::current();
    auto front = FrontmostTracker::shared().application();
    trace("handoff before target=" + traced(target));
    // The user who already moved elsewhere keeps their choice.
    if (target->isTerminated() || !front || !isSelf(front)) return;
    // From macOS 14 activation is cooperative: the active application yields to the target before
    // the target asks to be activated. Earlier systems take a plain forced activation.
    if (platform.application.systemMajorVersion() >= 14) {
        platform.application.yieldActivation(target);
        const bool accepted = target->activateFrom(platform.workspace.currentApplication());
        trace(std::string("cooperative accepted=") + truth(accepted));
    } else {
        const bool accepted = target->activate(true);
        trace(std::string("legacy accepted=") + truth(accepted));
    }
    std::weak_ptr<KestruneSettingsController*> weak = self_;
    // Activation completes asynchronously, so the accepted flag does not tell who ended up in
    // front. This later line does, through the front= field that trace adds.
    platform.mainLoop.asyncAfter(kHandoffResultDelay, [weak] {
        if (auto self = weak.lock()) (*self)->trace("handoff result");
    });
}

RunningApplicationPtr KestruneSettingsController::lightroomOnTop() {
    auto& platform = Platform::current();
    auto lightrooms = platform.workspace.runningApplications(LightroomClassic::kBundleIdentifier);
    if (lightrooms.empty()) return nullptr;
    const auto& lightroom = lightrooms.front();
    auto list = platform.windowServer.onScreenWindowList();
    if (!list) return nullptr;
    auto own = platform.workspace.currentApplication();
    const int ownPID = own ? own->processIdentifier() : -1;
    // The first entry that passes the filters decides the answer. Entries with missing or
    // unreadable fields, those outside layer 0, small ones and this application's own windows are
    // passed over.
    for (const auto& entry : *list) {
        const auto* window = entry.dictionaryValue();
        if (!window) continue;
        auto field = [window](const char* key) -> const PlistValue* {
            auto found = window->find(key);
            return found == window->end() ? nullptr : &found->second;
        };
        const auto* layer = field(WindowListKey::layer);
        const auto* bounds = field(WindowListKey::bounds);
        const auto* owner = field(WindowListKey::ownerPID);
        if (!layer || !bounds || !owner) continue;
        auto layerNumber = layer->numberValue();
        auto rect = rectFromWindowBounds(*bounds);
        auto number = owner->numberValue();
        auto pid = number ? truncatedInteger<int>(*number) : std::nullopt;
        if (!layerNumber || !rect || !pid || *layerNumber != 0) continue;
        // Both limits are exclusive: a 200 by 400 window is skipped, one of 201 by 151 counts.
        if (!(rect->width() > 200 && rect->height() > 150)) continue;
        const int windowPID = pid.value_or(ownPID);
        if (windowPID == ownPID) continue;
        // A sizeable window of a third application ends the search with null, even if Lightroom
        // has a window further down the list.
        return windowPID == lightroom->processIdentifier() ? lightroom : nullptr;
    }
    return nullptr;
}

// Every line carries the time, whether this application is active and who is in front, all read at
// the moment of the call, so callers pass only what is particular to their step.
void KestruneSettingsController::trace(const std::string& message) const {
    auto& platform = Platform::current();
    std::string line = DateText::description(platform.clock.now());
    line += std::string(" active=") + truth(platform.application.isActive());
    line += " front=" + traced(FrontmostTracker::shared().application());
    line += " " + message + "\n";
    // Never follows a link, takes only a regular file of ours, reads no more than the limit and
    // writes the whole file atomically, owner-only. Failures stay silent.
    Files::appendToTrace(traceFile(), line, kTraceRestartAbove, true);
}

}  // namespace kestrune
