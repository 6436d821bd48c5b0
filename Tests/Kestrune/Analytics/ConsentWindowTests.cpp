/*
 * Checks the consent questions on two levels: first the plain sequence of steps, then the shared
 * controller with its window on the simulated platform. The window tests share one path: launch()
 * starts the analytics service, showIfNeeded() opens the window if a question is undecided, and a
 * button, Escape or the close button answers the card on show. The result is then read back from
 * the stored defaults, from the running services and from the window itself. An answer replaces
 * the card or ends the window, so the helpers ask the controller for them again on each call.
 */
#include "Kestrune/Analytics/AnalyticsConsentView.hpp"
#include "Kestrune/Analytics/ConsentFlowController.hpp"
#include "Kestrune/Analytics/ConsentFlowView.hpp"

#include "AnalyticsServiceTest.hpp"
#include "Kestrune/Connection/ConnectionDiagnostics.hpp"
#include "Kestrune/Telemetry/TelemetryConsentView.hpp"
#include "Kestrune/Telemetry/TelemetryService.hpp"
#include "TelemetryCore/TelemetryPreference.hpp"
#include "Platform/SessionScreen.hpp"
#include "Support/ViewFit.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <cstdlib>
#include <vector>

namespace kestrune {
namespace {

using Step = ConsentFlow::Step;

// Each flag adds its own step, analytics before error reports, and the flow starts at index 0.
TEST(ConsentFlowTest, StepsComeInTheirOrderAndTheCaptionCountsThem) {
    struct Case {
        bool analytics;
        bool errors;
        std::vector<Step> steps;
        std::string caption;
    };
    // With two steps the caption starts as "1 / 2". A single step has nothing to count and gets an
    // empty caption, and without steps current() is empty from the start.
    for (const Case& c : {Case{true, true, {Step::analytics, Step::errorReports}, "1 / 2"},
                          Case{true, false, {Step::analytics}, ""},
                          Case{false, true, {Step::errorReports}, ""},
                          Case{false, false, {}, ""}}) {
        ConsentFlow flow(c.analytics, c.errors);
        EXPECT_EQ(flow.steps, c.steps);
        EXPECT_EQ(flow.index, 0u);
        EXPECT_EQ(flow.caption(), c.caption);
        EXPECT_EQ(flow.current().has_value(), !c.steps.empty());
    }
    ConsentFlow flow(true, true);
    flow.advance();
    EXPECT_EQ(flow.current(), Step::errorReports);
    EXPECT_EQ(flow.caption(), "2 / 2");
    // The first of these two calls moves the index from 1 to 2, just past the last step, where
    // current() is empty. The second has to leave it at 2.
    flow.advance();
    flow.advance();
    EXPECT_EQ(flow.index, 2u) << "never beyond the steps";
    EXPECT_FALSE(flow.current());
    EXPECT_EQ(flow.caption(), "");
    EXPECT_STREQ(ConsentFlow::title(Step::analytics), "Usage analytics");
    EXPECT_STREQ(ConsentFlow::title(Step::errorReports), "Error Reports");
}

class ConsentWindowTest : public testing::AnalyticsServiceTest {
protected:
    ConsentFlowController& controller() { return ConsentFlowController::shared(); }
    // The analytics service started as at launch, with or without the configuration.
    void launch(bool configured) {
        // The configuration goes in before the service starts. Without it the analytics question
        // is left out of the window.
        if (configured) bench.installConfiguration();
        service().start();
    }
    // The placeholder keeps a missing window apart from an empty title and lets a failed
    // comparison show which of the two it was.
    std::string title() { return controller().window() ? controller().window()->windowTitle().toStdString() : "<none>"; }
    // A hidden label counts as no caption, whatever text it still holds. Call this only while the
    // window is up, because the view is used without a null check.
    std::string caption() {
        auto* label = controller().view()->captionLabel();
        return label->isVisible() ? label->text().toStdString() : "";
    }
    // The card belongs to the current step and is replaced by the next one, so fetch it again
    // after an answer instead of keeping the pointer.
    ConsentCard* card() { return controller().view() ? controller().view()->card() : nullptr; }
    // A null button ends only this helper, not the calling test. settle() runs the work the click
    // has queued, so that the next check sees its result.
    void press(QPushButton* button) {
        ASSERT_NE(button, nullptr);
        button->click();
        sim().settle();
    }
    // The key goes straight to the card, so the test does not depend on which widget has the
    // keyboard focus.
    void escape() {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(card(), &key);
        sim().settle();
    }
    // close() only asks the window to close. On the analytics card the controller still has a
    // window afterwards, showing the next question.
    void closeButton() {
        controller().window()->close();
        sim().settle();
    }
    // Empty when no application is in front and also when the front one has no bundle identifier.
    std::optional<std::string> frontmost() {
        auto app = platform().workspace.frontmostApplication();
        return app ? app->bundleIdentifier() : std::nullopt;
    }
};

TEST_F(ConsentWindowTest, BothQuestionsAreAskedInOrderAndEachAnswerIsStoredAndApplied) {
    launch(true);
    const auto before = frontmost();
    controller().showIfNeeded(defaults());
    ASSERT_NE(controller().window(), nullptr);
    EXPECT_NE(frontmost(), before) << "the application was activated";
    EXPECT_TRUE(controller().window()->isVisible());
    EXPECT_EQ(title(), "Usage analytics");
    EXPECT_EQ(caption(), "1 / 2");
    ASSERT_NE(dynamic_cast<AnalyticsConsentView*>(card()), nullptr);
    EXPECT_EQ(card()->titleLabel()->text().toStdString(), "Help improve Kestrune?");
    EXPECT_EQ(controller().window()->width(), 620);
    // The window takes the height of the taller card, not of the one on show, so it keeps its size
    // when the step changes. The two cards are built only to be measured, which is why they get no
    // callbacks.
    const int tallest = std::max(AnalyticsConsentView(nullptr, nullptr).fittingHeight(),
                                 TelemetryConsentView(nullptr, nullptr).fittingHeight());
    EXPECT_EQ(controller().window()->height(), tallest);
    EXPECT_FALSE(controller().window()->windowFlags() & Qt::WindowMinimizeButtonHint);

    controller().showIfNeeded(defaults());
    EXPECT_EQ(controller().model()->flow->index, 0u) << "a second request while asking changes nothing";

    // One answer has to reach three places: the stored value with its date, the flags of the
    // running service, and the queue, which gets its first events without a restart.
    press(card()->acceptButton());
    EXPECT_TRUE(AnalyticsConsent::enabled(defaults()));
    EXPECT_TRUE(defaults().object(AnalyticsConsent::dateKey)->isDate());
    EXPECT_TRUE(service().enabled.get());
    EXPECT_TRUE(service().consentDecided.get());
    EXPECT_FALSE(service().state().queue().empty()) << "analytics runs at once";
    EXPECT_EQ(title(), "Error Reports");
    EXPECT_EQ(caption(), "2 / 2");
    ASSERT_NE(dynamic_cast<TelemetryConsentView*>(card()), nullptr);
    EXPECT_EQ(controller().window()->height(), tallest);

    press(card()->acceptButton());
    // The stored preference and the running service are checked separately, since storing the
    // answer alone would not change a service that has already started.
    EXPECT_TRUE(TelemetryPreference::automatic(defaults()));
    EXPECT_TRUE(TelemetryService::shared().automatic.get());
    EXPECT_EQ(controller().window(), nullptr);
    EXPECT_EQ(controller().model(), nullptr);

    controller().showIfNeeded(defaults());
    EXPECT_EQ(controller().window(), nullptr) << "both answered: nothing to ask";
}

// Once the last answer closes the window, the window and its cards are destroyed, and only after
// that (on a later turn) is what they held given back.
TEST_F(ConsentWindowTest, TheAnsweredWindowIsDestroyedAndWhatItHeldIsGivenBackAfterwards) {
    launch(true);
    // A QPointer turns null when its object is destroyed, which tells a destroyed window from one
    // that is merely hidden.
    QPointer<QWidget> window;
    std::vector<bool> givenBackWithWindowGone;
    // Each call adds one entry saying whether the window was gone by then. The final {true}
    // therefore means exactly one call, made after the destruction.
    controller().afterWindowGone = [&] { givenBackWithWindowGone.push_back(window.isNull()); };
    controller().showIfNeeded(defaults());
    window = controller().window();
    QPointer<ConsentCard> first = card();
    ASSERT_TRUE(window && first);
    press(card()->acceptButton());
    // The second card has to be caught between the two presses: it does not exist before the
    // first, and the last one closes the window.
    QPointer<ConsentCard> second = card();
    press(card()->acceptButton());
    EXPECT_EQ(controller().window(), nullptr);
    EXPECT_TRUE(givenBackWithWindowGone.empty()) << "given back while the window still existed";

    // This delivers only the pending deleteLater() requests. Work queued for a later turn stays
    // queued, so the hook must still be silent until settle() runs below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window) << "the closed window is destroyed, not kept hidden";
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_TRUE(givenBackWithWindowGone.empty()) << "not inside the window's destruction";
    sim().settle();
    EXPECT_EQ(givenBackWithWindowGone, std::vector<bool>{true});
}

TEST_F(ConsentWindowTest, WithoutTheConfigurationOnlyTheErrorReportQuestionIsAsked) {
    launch(false);
    controller().showIfNeeded(defaults());
    EXPECT_EQ(title(), "Error Reports");
    EXPECT_EQ(caption(), "");
    press(card()->declineButton());
    EXPECT_TRUE(TelemetryPreference::hasDecision(defaults()));
    EXPECT_FALSE(TelemetryPreference::automatic(defaults()));
    EXPECT_EQ(controller().window(), nullptr);
    // The key has to be absent, not false, because false would stand for a refusal the user never
    // gave.
    EXPECT_FALSE(defaults().object(AnalyticsConsent::key)) << "analytics was never asked";

    const auto before = frontmost();
    controller().showIfNeeded(defaults());
    EXPECT_EQ(controller().window(), nullptr);
    EXPECT_EQ(controller().model(), nullptr);
    EXPECT_EQ(frontmost(), before) << "no activation without a question";
}

// The same gestures mean different things on the two cards: on analytics they store a no, on error
// reports they store nothing, so that question comes back.
TEST_F(ConsentWindowTest, EscapeAndTheCloseButtonRefuseAnalyticsButOnlyPostponeErrorReports) {
    launch(true);
    controller().showIfNeeded(defaults());
    escape();
    EXPECT_TRUE(AnalyticsConsent::hasDecision(defaults()));
    EXPECT_FALSE(AnalyticsConsent::enabled(defaults()));
    EXPECT_EQ(title(), "Error Reports");
    closeButton();
    EXPECT_EQ(controller().window(), nullptr);
    EXPECT_FALSE(TelemetryPreference::hasDecision(defaults())) << "postponed, not refused";

    // At the next launch only the error-report question is asked again.
    controller().showIfNeeded(defaults());
    EXPECT_EQ(title(), "Error Reports");
    // Analytics is decided by now, so the new flow has one step and no caption.
    EXPECT_EQ(caption(), "");
    closeButton();
    EXPECT_EQ(controller().window(), nullptr);
}

TEST_F(ConsentWindowTest, TheCloseButtonOnTheAnalyticsCardRefusesAndMovesOn) {
    launch(true);
    controller().showIfNeeded(defaults());
    closeButton();
    EXPECT_TRUE(AnalyticsConsent::hasDecision(defaults()));
    EXPECT_FALSE(AnalyticsConsent::enabled(defaults()));
    ASSERT_NE(controller().window(), nullptr) << "the window stays for the next question";
    EXPECT_EQ(title(), "Error Reports");
    // The two flags together tell a refusal from an open question: not enabled, yet decided.
    EXPECT_FALSE(service().enabled.get());
    EXPECT_TRUE(service().consentDecided.get());
}

// The store passed in settles only which questions are asked. The answer itself is written to the
// standard defaults.
TEST_F(ConsentWindowTest, AnswersGoToTheStandardDefaultsWhateverStoreWasAsked) {
    launch(true);
    UserDefaults& other = sim().defaultsStorage().suite("com.example.consent");
    TelemetryPreference::decide(false, other, 1);
    controller().showIfNeeded(other);
    EXPECT_EQ(caption(), "") << "the other store has the error-report answer";
    press(card()->declineButton());
    EXPECT_TRUE(AnalyticsConsent::hasDecision(defaults()));
    EXPECT_FALSE(other.object(AnalyticsConsent::key));
    EXPECT_EQ(controller().window(), nullptr);
}

// The connection and the visible setup come before the consent, so the milestones are already
// reached when it is given and are queued together.
TEST_F(ConsentWindowTest, ConsentInTheWindowWhileSetupIsVisibleQueuesTheSevenMilestonesAndTheNextTickSendsThem) {
    connect();
    ASSERT_EQ(ConnectionDiagnostics::capture().issue(), ConnectionSnapshot::Issue::ready);
    acceptEverything();
    launch(true);
    service().setSetupVisible(true);
    controller().showIfNeeded(defaults());
    press(card()->acceptButton());
    const std::vector<std::string> seven = {"kestrune_analytics_started",     "kestrune_app_opened",
                                            "kestrune_setup_opened",          "kestrune_setup_step_changed",
                                            "kestrune_accessibility_granted", "kestrune_plugin_connected",
                                            "kestrune_setup_completed"};
    // Comparing whole vectors fixes the order and the number of events as well as their names.
    EXPECT_EQ(bench.queuedNames(), seven);
    sim().advance(2);
    ASSERT_EQ(requests(), 1u);
    EXPECT_EQ(batchNames(0), seven);
    sim().advance(1);
    EXPECT_TRUE(service().state().queue().empty());

    // Withdrawing the consent later (the settings card) deletes the store.
    ASSERT_TRUE(std::filesystem::exists(bench.stateFile()));
    bench.allow(false);
    sim().settle();
    EXPECT_FALSE(std::filesystem::exists(bench.stateFile()));
}

TEST_F(ConsentWindowTest, TheCardsShowTheirTextsAndRender) {
    std::vector<bool> answers;
    int details = 0;
    // The callbacks only record. Decline is clicked before accept, hence {false, true} below.
    AnalyticsConsentView view([&](bool answer) { answers.push_back(answer); }, [&] { ++details; });
    EXPECT_EQ(view.width(), 620);
    EXPECT_EQ(view.detailsButton()->text().toStdString(), "About usage analytics\u2026");
    EXPECT_EQ(view.declineButton()->text().toStdString(), "Continue without analytics");
    EXPECT_EQ(view.acceptButton()->text().toStdString(), "Allow analytics");
    std::vector<std::string> texts;
    // The search covers nested children too, so the labels may move within the layout without
    // breaking the test.
    for (auto* label : view.findChildren<QLabel*>()) texts.push_back(label->text().toStdString());
    for (const char* text : {AnalyticsConsentView::kQuestion, AnalyticsConsentView::kContents,
                             AnalyticsConsentView::kNotSent, AnalyticsConsentView::kSettingsHint}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    }
    view.detailsButton()->click();
    view.declineButton()->click();
    view.acceptButton()->click();
    EXPECT_EQ(details, 1);
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    // The button widths can be compared only after the layout has run.
    view.adjustSize();
    EXPECT_EQ(view.declineButton()->width(), view.acceptButton()->width());

    launch(true);
    controller().showIfNeeded(defaults());
    testing::expectViewFits(*controller().window(), "ConsentWindowAnalytics");
    press(card()->acceptButton());
    testing::expectViewFits(*controller().window(), "ConsentWindowErrorReports");
}

// The consent window comes up in the middle of the session's main screen, where the live session
// shows it (with the settings window and the widget), not in the middle of the window system's.
TEST_F(ConsentWindowTest, TheWindowIsCentredWhereTheSessionsScreenShows) {
    SessionScreen::setMapping({QPointF(40, 70), 0.5});
    launch(false);
    controller().showIfNeeded(defaults());
    ASSERT_NE(controller().window(), nullptr);
    const auto screen = platform().windowServer.mainScreen().value();
    // The expected middle goes through the same mapping as the window. Dividing by 2.0 keeps the
    // half pixel of an odd size, and the tolerance of 3 absorbs rounding.
    const QPointF middle = SessionScreen::globalPoint(Point{screen.visibleFrame.midX(), screen.visibleFrame.midY()});
    const QRect frame = controller().window()->frameGeometry();
    EXPECT_NEAR(frame.x() + frame.width() / 2.0, middle.x(), 3);
    EXPECT_NEAR(frame.y() + frame.height() / 2.0, middle.y(), 3);
    press(card()->declineButton());
    // The mapping is shared by the whole process and would shift windows in later tests.
    SessionScreen::setMapping({});
}

}  // namespace
}  // namespace kestrune
