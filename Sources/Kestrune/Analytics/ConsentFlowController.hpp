#pragma once

#include "Kestrune/Analytics/ConsentFlow.hpp"
#include "Platform/FreedMemory.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kestrune {

class ConsentFlowController;
class ConsentFlowView;
class UserDefaults;

// The consent window: titled and closable only, never resized, at the ordinary level. Its close
// button asks the controller, which closes it itself when it should go.
class ConsentWindow final : public QWidget {
public:
    explicit ConsentWindow(ConsentFlowController* controller);
    void detach() { controller_ = nullptr; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ConsentFlowController* controller_;
};

// Asks, once per launch, each privacy question that has no stored answer — usage analytics (only
// when the build is configured for it) first, error reports second — one card at a time in one
// window. Each answer is stored in the standard user defaults the moment it is given and applied
// by its service; after the last one the window closes. Closing the window on the analytics card
// counts as a refusal; closing it on the error-report card leaves that question for the next
// launch. Main thread only.
class ConsentFlowController final : public std::enable_shared_from_this<ConsentFlowController> {
public:
    static constexpr int kWidth = 620;

    ConsentFlowController() = default;
    ~ConsentFlowController();
    ConsentFlowController(const ConsentFlowController&) = delete;
    ConsentFlowController& operator=(const ConsentFlowController&) = delete;

    static ConsentFlowController& shared();

    // Shows the window when a question is open (`defaults` is where the error-report answer is
    // looked up); nothing while a window already asks.
    void showIfNeeded(UserDefaults& defaults);
    // The window's close button: stores a refusal of analytics on the analytics card and moves
    // on, else closes without storing anything. Always false: the window is closed here.
    bool windowShouldClose();

    // Runs once a closed window has been destroyed, on a later turn of the main loop: gives back
    // the memory the window held (giveBackFreedMemory). Tests replace it to see when it runs.
    std::function<void()> afterWindowGone = giveBackFreedMemory;

    QWidget* window() const { return window_.data(); }
    ConsentFlowView* view() const { return view_; }
    ConsentFlowModel* model() const { return model_.get(); }
    int height() const { return height_; }

private:
    void answerAnalytics(bool answer);
    void answerErrorReports(bool answer);
    void advance();
    void close();

    QPointer<ConsentWindow> window_;
    std::shared_ptr<ConsentFlowModel> model_;
    ConsentFlowView* view_ = nullptr;
    int height_ = 0;
};

// Taken by the shell just before it asks the consent window; it holds nothing.
class AnalyticsConsentController final {
public:
    static AnalyticsConsentController& shared();
};

}  // namespace kestrune
