/*
 * Drives the consent question, the privacy card and the error report rows through clicks and key
 * events, then reads back what reached the callbacks, the stored defaults and the services. A
 * click on a switch is followed through its whole path: the default is written, the service
 * applies it, and the switch shows the result once settle() has run. The benches and the shared
 * services hang on the simulated platform of the fixture, so they must be set up before a card or
 * a row is built on them. The last test leaves the simulation and reads the built application
 * bundle.
 */
#include "Kestrune/Telemetry/ErrorReportRows.hpp"
#include "Kestrune/Telemetry/TelemetryConsentView.hpp"
#include "Kestrune/Analytics/UsageAnalyticsSettings.hpp"
#include "Support/BuildPaths.hpp"

#include "Kestrune/Analytics/AnalyticsBench.hpp"
#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "Kestrune/Interface/SettingsCards.hpp"
#include "Kestrune/Interface/SettingsHelp.hpp"
#include "Kestrune/Foundation/KestruneLocalization.hpp"
#include "Support/PlatformTest.hpp"
#include "TelemetryBench.hpp"
#include "Support/ViewFit.hpp"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QApplication>

#include <cstdlib>

namespace kestrune {
namespace {

// Gathers the texts of all descendants, since findChildren searches the whole tree by default.
// Labels come first and push buttons after them, so the order says nothing about the layout. Text
// of other widget kinds, such as a check box, is not collected.
std::vector<std::string> texts(QWidget* widget) {
    std::vector<std::string> found;
    for (auto* label : widget->findChildren<QLabel*>()) found.push_back(label->text().toStdString());
    for (auto* button : widget->findChildren<QPushButton*>()) found.push_back(button->text().toStdString());
    return found;
}

// The match is on the complete text: a fragment of a longer label does not count, so a changed
// word or typographic quote in the view fails the caller.
bool shows(QWidget* widget, const std::string& text) {
    auto all = texts(widget);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// Lays the widget out at its own size and checks that its texts fit (kept as a PNG under
// KESTRUNE_RENDER_DIR for a person to look at).
void renderTelemetryView(QWidget* widget, const char* name) {
    widget->adjustSize();
    testing::expectViewFits(*widget, name);
}

class TelemetryConsentViewTest : public testing::PlatformTest {};

TEST_F(TelemetryConsentViewTest, ShowsItsTextsAndHandsEachAnswerToItsOwner) {
    std::vector<bool> answers;
    int details = 0;
    // Both callbacks capture locals by reference. The locals are declared before the view and
    // therefore outlive it.
    TelemetryConsentView view([&](bool answer) { answers.push_back(answer); }, [&] { ++details; });
    for (const char* text : {"Send error reports automatically?",
                             "If Kestrune hits a problem or crashes, it can send a small technical report to the developer so "
                             "the problem can be fixed. This is optional and changes nothing in how Kestrune works.",
                             "You can change this at any time in Settings \u2192 General \u2192 Privacy. \u201CReport a "
                             "Problem\u201D in About works either way.",
                             "What exactly is sent\u2026", "Don\u2019t send", "Send automatically"}) {
        EXPECT_TRUE(shows(&view, text)) << text;
    }
    EXPECT_EQ(view.width(), 560);
    EXPECT_TRUE(view.titleLabel()->font().bold());

    view.detailsButton()->click();
    EXPECT_EQ(details, 1);
    EXPECT_TRUE(answers.empty());  // the details answer nothing
    view.acceptButton()->click();
    view.declineButton()->click();
    // Escape must count as a refusal, which gives the second false in the expected list. sendEvent
    // delivers before it returns and does not take ownership, so the event can live on the stack
    // and its answer is already recorded at the comparison.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&view, &escape);
    EXPECT_EQ(answers, (std::vector<bool>{true, false, false}));

    // The two answers share the row equally.
    view.show();
    // The button widths mean something only after a layout pass, so the view is shown and sized
    // before they are compared.
    view.adjustSize();
    EXPECT_EQ(view.declineButton()->width(), view.acceptButton()->width());
    EXPECT_GT(view.fittingHeight(), 200);
    renderTelemetryView(&view, "TelemetryConsentView");
}

// Both benches are built on sim(), which the base class has ready by then. Members are constructed
// in the order they are declared and destroyed in reverse, so the analytics bench goes away before
// the telemetry bench.
class PrivacyCardTest : public testing::PlatformTest {
protected:
    testing::TelemetryBench bench{sim()};
    testing::AnalyticsBench analyticsBench{sim()};
    // The cards under test are given this same shared instance, so a test can look at the service
    // to see what a click on a card did.
    AnalyticsService& analytics() { return AnalyticsService::shared(); }
};

TEST_F(PrivacyCardTest, WithoutAnalyticsTheRowIsDisabledButItsTextStillOpens) {
    UsageAnalyticsSettings card(analytics(), KestruneLocalization::shared());
    EXPECT_EQ(card.card()->titleLabel()->text().toStdString(), "Privacy");
    EXPECT_EQ(card.card()->symbol(), "hand.raised.fill");
    EXPECT_EQ(card.switchRow()->titleLabel()->text().toStdString(), "Help improve Kestrune setup and use");
    EXPECT_EQ(card.switchRow()->detailLabel()->text().toStdString(), "Analytics is not connected yet.");
    // The two switches on the card are independent: missing analytics disables the usage row and
    // leaves the error report row usable.
    EXPECT_FALSE(card.switchRow()->isEnabled());
    EXPECT_TRUE(card.errorReportRows()->switchRow()->isEnabled());
    EXPECT_EQ(card.linkRow()->button()->text().toStdString(), "About usage analytics\u2026");

    card.linkRow()->button()->click();
    card.errorReportRows()->linkRow()->button()->click();
    // The list is compared in order, so it proves that each link opens its own text: the analytics
    // link was clicked first, the error report link second.
    auto resources = sim().platform().mainBundle.resourcesPath();
    EXPECT_EQ(sim().session().openedURLs(), (std::vector<std::string>{(resources / "Privacy/Analytics-en.txt").string(),
                                                                       (resources / "Privacy/Telemetry-en.txt").string()}));
    renderTelemetryView(&card, "PrivacyCardWithoutAnalytics");
}

TEST_F(PrivacyCardTest, ConfiguredAnalyticsShowItsTextAndStoreTheUsersChoice) {
    // The configuration is installed before the card is built. The test above builds the same card
    // without it and gets a disabled row.
    analyticsBench.installConfiguration();
    UsageAnalyticsSettings card(analytics(), KestruneLocalization::shared());
    EXPECT_TRUE(card.switchRow()->isEnabled());
    // rfind with start position 0 can match at the beginning and nowhere else, so this is a prefix
    // test; the rest of the sentence may change freely.
    EXPECT_EQ(card.switchRow()->detailLabel()->text().toStdString().rfind("With your permission, Kestrune sends setup steps", 0), 0u);
    card.switchRow()->toggle()->click();
    // The keys are spelled out here on purpose of the check: a renamed key would lose choices that
    // users have already stored, and this would fail. The date is tested for its kind, not for its
    // value.
    EXPECT_EQ(defaults().object("shareUsageAnalytics"), PlistValue(true));
    EXPECT_EQ(defaults().object("usageAnalyticsConsentVersion"), PlistValue(1));
    EXPECT_TRUE(defaults().object("usageAnalyticsConsentDate")->isDate());
    EXPECT_TRUE(analytics().enabled.get()) << "the service applied the stored choice";
    // The service has the new value before settle(), while the switch is read after it, when
    // pending updates have been delivered.
    sim().settle();
    EXPECT_TRUE(card.switchRow()->toggle()->isChecked());
    renderTelemetryView(&card, "PrivacyCardWithAnalytics");
}

TEST_F(PrivacyCardTest, TheErrorReportSwitchStoresTheDecisionAndFollowsTheService) {
    // Sending is allowed before the service starts, so that the recorded event is kept. The outbox
    // must hold one event at this point, or the later check that it is empty would prove nothing.
    bench.allowAutomatic(true);
    auto& service = bench.service();
    service.start();
    service.record(TelemetryCode::syncError);
    ASSERT_EQ(service.outbox().events.size(), 1u);
    ErrorReportRows rows(service, KestruneLocalization::shared());
    EXPECT_EQ(rows.switchRow()->titleLabel()->text().toStdString(), "Send technical error reports");
    EXPECT_TRUE(rows.switchRow()->toggle()->isChecked());

    // Moves the clock away from the moment of the setup, so the stored date can match only if it
    // was taken at the click.
    sim().clock().advanceBy(5);
    rows.switchRow()->toggle()->click();
    EXPECT_EQ(defaults().object(TelemetryPreference::key), PlistValue(false));
    EXPECT_EQ(defaults().object(TelemetryPreference::dateKey), PlistValue(PlistValue::Date::fromUnixSeconds(sim().clock().now())));
    // Switching off takes effect within the click: the service stops automatic sending and drops
    // the waiting event before settle() runs.
    EXPECT_FALSE(service.automatic);
    EXPECT_TRUE(service.outbox().events.empty());
    sim().settle();
    EXPECT_FALSE(rows.switchRow()->toggle()->isChecked());

    // A decision stored elsewhere shows once the service applied it.
    TelemetryPreference::decide(true, defaults(), sim().clock().now());
    sim().settle();
    EXPECT_TRUE(rows.switchRow()->toggle()->isChecked());
}

TEST_F(PrivacyCardTest, WithoutAResourceFolderNeitherLinkDoesAnything) {
    // Takes away the folder that both texts are looked up in. The actions are then called
    // directly, without a card, and must end without opening an address.
    std::filesystem::remove_all(sim().platform().mainBundle.resourcesPath());
    UsageAnalyticsSettings::openDetails();
    ErrorReportRowsModel(TelemetryService::shared(), KestruneLocalization::shared()).openDetails();
    EXPECT_TRUE(sim().session().openedURLs().empty());
}

TEST_F(PrivacyCardTest, ThePrivacyTextsShipWithTheApplication) {
    for (const char* name : {"Privacy/Analytics-en.txt", "Privacy/Telemetry-en.txt"}) {
        // Reads from the bundle that was built, not from the simulated one, so a text left out of
        // the packaging is noticed. The assertion on the result has to come before its size is
        // read.
        auto text = Files::readRegularFile(std::filesystem::path(kestrune::testing::builtBundle()) / "Contents/Resources" / name, 1 << 20);
        ASSERT_TRUE(text) << name;
        // A lower bound on the size catches an empty or cut-off text without tying the test to its
        // wording.
        EXPECT_GT(text->size(), 200u) << name;
    }
}

}  // namespace
}  // namespace kestrune
