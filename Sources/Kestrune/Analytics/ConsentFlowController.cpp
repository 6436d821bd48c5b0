/*
 * Asks the open privacy questions in one window and stores and applies each answer. showIfNeeded()
 * builds the flow, its model and the window; the view's buttons come back through
 * answerAnalytics() and answerErrorReports(), which end in advance(). That either publishes the
 * next step through the shared model or calls close(). The window's own close button takes the
 * same path through windowShouldClose(). The window is held by a guarded pointer and destroyed
 * later than it is closed, so it is detached from the controller first.
 */
#include "Kestrune/Analytics/ConsentFlowController.hpp"

#include "Kestrune/Analytics/AnalyticsConsentView.hpp"
#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "Kestrune/Analytics/ConsentFlowView.hpp"
#include "Kestrune/Foundation/KestruneLocalization.hpp"
#include "Kestrune/Telemetry/PrivacyText.hpp"
#include "Kestrune/Telemetry/TelemetryConsentView.hpp"
#include "Platform/SessionScreen.hpp"
#include "Kestrune/Telemetry/TelemetryService.hpp"
#include "Kestrune/Analytics/UsageAnalyticsSettings.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"
#include "Platform/UserDefaults.hpp"
#include "TelemetryCore/TelemetryPreference.hpp"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune {

ConsentWindow::ConsentWindow(ConsentFlowController* controller)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      controller_(controller) {}

void ConsentWindow::closeEvent(QCloseEvent* event) {
    // A detached window no longer has anyone to ask, so it simply closes.
    if (!controller_) {
        event->accept();
        return;
    }
    // Ignoring the event keeps Qt from hiding the window, since on the analytics card it must stay
    // open for the next question.
    event->ignore();
    controller_->windowShouldClose();
}

ConsentFlowController::~ConsentFlowController() {
    if (window_) {
        // Detaching comes first so that the window holds no pointer to a controller that is going
        // away.
        window_->detach();
        delete window_.data();
    }
}

ConsentFlowController& ConsentFlowController::shared() {
    static SharedInstance<ConsentFlowController> instance;
    return instance.get([] { return std::make_shared<ConsentFlowController>(); });
}

AnalyticsConsentController& AnalyticsConsentController::shared() {
    static SharedInstance<AnalyticsConsentController> instance;
    return instance.get([] { return std::make_shared<AnalyticsConsentController>(); });
}

void ConsentFlowController::showIfNeeded(UserDefaults& defaults) {
    if (window_) return;
    AnalyticsService& analytics = AnalyticsService::shared();
    const bool analyticsNeeded = analytics.configured() && !analytics.consentDecided;
    // With analytics configured but undecided and an error-report answer already stored, the flow
    // has one step and therefore no caption.
    ConsentFlow flow(analyticsNeeded, !TelemetryPreference::hasDecision(defaults));
    if (flow.steps.empty()) return;
    model_ = std::make_shared<ConsentFlowModel>(flow);

    // One height for both cards: the taller one's, whatever the steps.
    height_ = std::max(AnalyticsConsentView(nullptr, nullptr).fittingHeight(),
                       TelemetryConsentView(nullptr, nullptr).fittingHeight());

    // The view may outlive this controller, so its answers go through a weak reference instead of
    // keeping the controller alive.
    std::weak_ptr<ConsentFlowController> weak = weak_from_this();
    ConsentFlowView::Actions actions;
    actions.analytics = [weak](bool answer) {
        if (auto self = weak.lock()) self->answerAnalytics(answer);
    };
    actions.errorReports = [weak](bool answer) {
        if (auto self = weak.lock()) self->answerErrorReports(answer);
    };
    actions.analyticsDetails = [] { UsageAnalyticsSettings::openDetails(); };
    actions.errorReportsDetails = [] {
        PrivacyText::open(PrivacyText::kTelemetryPrefix, KestruneLocalization::shared().language);
    };

    // The window has no Qt parent, so it must be deleted here, by close() or the destructor.
    auto* window = new ConsentWindow(this);
    window->setWindowTitle(QString::fromUtf8(ConsentFlow::title(*flow.current())));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new ConsentFlowView(model_, height_, std::move(actions), window);
    layout->addWidget(view_);
    window->setFixedSize(kWidth, height_);
    // Centred where the session's screen shows its middle, as the settings window is.
    if (const auto place = SessionScreen::centredOnMainScreen(window->size())) window->move(*place);
    window_ = window;

    Platform::current().application.activate(true);
    window->show();
    window->raise();
    window->activateWindow();
}

void ConsentFlowController::answerAnalytics(bool answer) {
    // The answer is stored before the service applies it, and advance() comes last because it may
    // close the window.
    AnalyticsConsent::decide(answer, UserDefaults::standard(), Platform::current().clock.now());
    AnalyticsService::shared().applyPreference();
    advance();
}

void ConsentFlowController::answerErrorReports(bool answer) {
    TelemetryPreference::decide(answer, UserDefaults::standard(), Platform::current().clock.now());
    TelemetryService::shared().applyPreference();
    advance();
}

void ConsentFlowController::advance() {
    if (!model_) return;
    // The step is moved on a copy and assigned back whole, so the model publishes one change.
    ConsentFlow flow = model_->flow.get();
    flow.advance();
    model_->flow = flow;
    if (auto step = flow.current()) {
        if (window_) window_->setWindowTitle(QString::fromUtf8(ConsentFlow::title(*step)));
        return;
    }
    close();
}

void ConsentFlowController::close() {
    if (window_) {
        // The window may be closing from inside one of its own buttons: it goes once that is done,
        // and what it held is given back once it is gone.
        window_->detach();
        window_->hide();
        std::weak_ptr<ConsentFlowController> weak = weak_from_this();
        QObject::connect(window_.data(), &QObject::destroyed, [weak] {
            // The window can be destroyed after the platform has been taken down, when there is no
            // main loop left to use.
            if (!Platform::isInstalled()) return;
            Platform::current().mainLoop.async([weak] {
                if (auto self = weak.lock(); self && self->afterWindowGone) self->afterWindowGone();
            });
        });
        window_->deleteLater();
    }
    // Cleared at once, although the old window is still waiting for deletion, so that
    // showIfNeeded() can open a new one.
    window_ = nullptr;
    view_ = nullptr;
    model_.reset();
}

bool ConsentFlowController::windowShouldClose() {
    if (model_ && model_->flow->current() == ConsentFlow::Step::analytics) {
        // With both questions open, this stores the refusal and the same window goes on to error
        // reports.
        answerAnalytics(false);
    } else {
        close();
    }
    return false;
}

}  // namespace kestrune
