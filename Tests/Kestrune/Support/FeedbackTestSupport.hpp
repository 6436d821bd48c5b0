#pragma once

#include "Kestrune/Support/FeedbackDestination.hpp"
#include "Support/ViewFit.hpp"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <optional>
#include <string>

namespace kestrune::testing {

// Points the feedback client at a test's host for the life of the object.
class ScopedFeedbackHost {
public:
    explicit ScopedFeedbackHost(std::string host = "feedback.test") { FeedbackDestination::overrideHost(std::move(host)); }
    ~ScopedFeedbackHost() { FeedbackDestination::overrideHost(std::nullopt); }
    ScopedFeedbackHost(const ScopedFeedbackHost&) = delete;
    ScopedFeedbackHost& operator=(const ScopedFeedbackHost&) = delete;
};

// Runs the posted Qt events (layout passes, deferred deletes) that the virtual run loop leaves alone.
inline void settleQt() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Checks that a view's texts fit (kept as a PNG under KESTRUNE_RENDER_DIR for a person to look at).
inline void render(QWidget* widget, const char* name) {
    settleQt();
    expectViewFits(*widget, name);
}

}  // namespace kestrune::testing
