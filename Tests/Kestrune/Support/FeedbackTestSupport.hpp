#pragma once

#include "Kestrune/Interface/ViewFonts.hpp"
#include "Kestrune/Support/FeedbackDestination.hpp"
#include "Support/ViewFit.hpp"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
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

// A text style of the views: its size in points (one pixel each), its weight, and whether it is
// the fixed-width family.
struct TextStyle {
    double size;
    QFont::Weight weight = QFont::Normal;
    bool monospaced = false;
};
inline const TextStyle kHeadline{13, QFont::DemiBold};
inline const TextStyle kBody{13};
inline const TextStyle kCallout{12};
inline const TextStyle kCaption{10};

// Checks that `widget` draws in `style`, in the views' family (or the fixed-width one).
inline void expectTextStyle(const QWidget& widget, const TextStyle& style, const std::string& name) {
    SCOPED_TRACE(name);
    const QFont font = widget.font();
    const QString family = style.monospaced ? QFontInfo(ViewFonts::monospaced(style.size)).family() : ViewFonts::family();
    EXPECT_EQ(QFontInfo(font).family().toStdString(), family.toStdString());
    EXPECT_EQ(QFontInfo(font).pixelSize(), std::lround(style.size));
    EXPECT_DOUBLE_EQ(ViewFonts::size(font), style.size);
    EXPECT_EQ(font.weight(), style.weight);
}

// The label inside `view` that shows exactly `text`.
inline const QLabel* labelShowing(const QWidget& view, const QString& text) {
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (label->text() == text) return label;
    }
    return nullptr;
}

}  // namespace kestrune::testing
