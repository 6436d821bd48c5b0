/*
 * Checks how a connection snapshot and a first-run context become the guidance the user sees,
 * using values built by hand instead of a running session. Time is just a number in the context,
 * measured against a fixed present, so a test can place an event exactly on either side of a
 * limit. Tables compare level, title, buttons and counters for one situation per row, including
 * situations where two conditions compete. The remaining tests hold the wording, the rounding of
 * seconds, the list of actions and the sorting of setup errors into the failures that the guidance
 * explains.
 */
#include "Kestrune/Setup/FirstRunGuidance.hpp"
#include "Kestrune/App/ShellFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

using Issue = ConnectionSnapshot::Issue;
using Level = FirstRunGuidance::Level;
using Install = FirstRunContext::Install;
using Enable = FirstRunContext::PluginEnable;

// The present moment for these tests. It is a whole number well within the exact range of a
// double, so subtracting whole seconds gives exact ages and limits can be tested at equality.
constexpr double kGuidanceNow = 1'000'000;

// A context whose issue began issueAge seconds ago, with the other fields at their defaults. A
// negative age puts the beginning in the future, as at(-30) does further down.
FirstRunContext at(double issueAge) {
    FirstRunContext context;
    context.now = kGuidanceNow;
    context.issueSince = kGuidanceNow - issueAge;
    return context;
}

// Keeps the issue but takes away Lightroom and its heartbeat, since a closed Lightroom cannot send
// one. The difference decides the guidance: a missing plug-in asks for closing Lightroom while it
// runs, but is installed directly once it is closed.
ConnectionSnapshot closedWith(Issue issue) {
    auto snapshot = testing::snapshotWith(issue);
    snapshot.lightroomRunning = false;
    snapshot.heartbeatFresh = false;
    return snapshot;
}

// An empty optional is an expectation too: it demands that there is no such button or counter. The
// two counters are whole seconds.
struct Expected {
    Level level;
    std::string title;
    std::optional<FirstRunAction> primary;
    std::optional<FirstRunAction> secondary;
    std::optional<int> waited;
    std::optional<int> waitLimit;
};

// Uses EXPECT throughout, so one wrong field does not hide the others. The name is the only hint
// at which table row failed.
void expectGuidance(const FirstRunGuidance& g, const Expected& e, const std::string& name) {
    EXPECT_EQ(g.level, e.level) << name;
    EXPECT_EQ(g.title, e.title) << name;
    EXPECT_EQ(g.primary, e.primary) << name;
    EXPECT_EQ(g.secondary, e.secondary) << name;
    EXPECT_EQ(g.waited, e.waited) << name;
    EXPECT_EQ(g.waitLimit, e.waitLimit) << name;
}

TEST(FirstRunGuidanceTest, EachIssueAndStateGivesItsGuidance) {
    auto legacy = at(0);
    legacy.legacyPluginPresent = true;
    auto installed = at(0);
    installed.install = Install::installed();
    // The age given here belongs to the close request alone, while the issue itself stays at age
    // 0. A waited value of 44 can therefore only have come from the request.
    auto closeAsked = [](double age) {
        auto c = at(0);
        c.closeRequestedAt = kGuidanceNow - age;
        return c;
    };
    auto runningMissing = testing::snapshotWith(Issue::pluginMissing);
    // Two conditions at once, a plug-in that does not answer and access that is not granted, so
    // the result shows which of them is put first.
    auto denied = testing::snapshotWith(Issue::waitingForPlugin);
    denied.accessibilityGranted = false;
    // Combined below with a ready snapshot: a tap that failed must override a connection that
    // otherwise looks complete.
    auto tapFailed = at(0);
    tapFailed.tapFailed = true;
    auto failedInstall = at(0);
    failedInstall.install = Install::failed(FirstRunFailure::other("Close Lightroom before installing."));

    struct Case {
        std::string name;
        ConnectionSnapshot snapshot;
        FirstRunContext context;
        Expected expected;
    };
    // Rows in pairs mark the limits, and the limits differ at equality. An installation is still
    // in progress at exactly 10 s and gives up at 11, while a requested close still waits at 44 s
    // and has run out at exactly 45. Other rows fix precedence: a newer plug-in goes before an
    // earlier one left behind, a pending close before missing access, and missing access before
    // waiting for the plug-in.
    const std::vector<Case> cases = {
        {"Lightroom missing", testing::snapshotWith(Issue::lightroomMissing), at(0),
         {Level::attention, "Lightroom Classic was not found", FirstRunAction::getLightroom, {}, {}, {}}},
        {"Lightroom too old", testing::snapshotWith(Issue::unsupportedLightroom), at(0),
         {Level::attention, "Lightroom Classic is too old", FirstRunAction::openCreativeCloud, {}, {}, {}}},
        {"bundle incomplete", testing::snapshotWith(Issue::bundleUnavailable), at(0),
         {Level::attention, "This copy of Kestrune is incomplete", FirstRunAction::downloadApp, {}, {}, {}}},
        {"plug-in newer, earlier plug-in present too", testing::snapshotWith(Issue::pluginNewer), legacy,
         {Level::attention, "The Lightroom plug-in is newer than this app", FirstRunAction::checkForUpdates, {}, {}, {}}},
        {"missing while Lightroom runs", runningMissing, at(0),
         {Level::action, "The Kestrune plug-in is not installed", FirstRunAction::closeLightroomAndInstall, {}, {}, {}}},
        {"outdated while Lightroom runs", testing::snapshotWith(Issue::pluginOutdated), at(0),
         {Level::action, "The Kestrune plug-in needs an update", FirstRunAction::closeLightroomAndInstall, {}, {}, {}}},
        {"installing, 10 s", closedWith(Issue::pluginMissing), at(10),
         {Level::working, "Installing the Kestrune plug-in\u2026", {}, {}, 10, 10}},
        {"installing, 11 s", closedWith(Issue::pluginMissing), at(11),
         {Level::action, "The plug-in is not installed yet", FirstRunAction::installNow, FirstRunAction::showPluginFolder, {}, {}}},
        {"installation failed while Lightroom runs", closedWith(Issue::pluginOutdated), failedInstall,
         {Level::attention, "The plug-in could not be installed", FirstRunAction::installNow, FirstRunAction::showPluginFolder, {}, {}}},
        {"close asked 44 s ago", runningMissing, closeAsked(44),
         {Level::working, "Waiting for Lightroom to close\u2026", {}, FirstRunAction::cancelLightroomClose, 44, 45}},
        {"close asked 45 s ago", runningMissing, closeAsked(45),
         {Level::attention, "Lightroom is still open", FirstRunAction::bringLightroomForward, FirstRunAction::cancelLightroomClose, {},
          {}}},
        {"earlier plug-in while Lightroom runs", testing::readySnapshot(), legacy,
         {Level::action, "An old Kestrune plug-in has to be removed", FirstRunAction::closeLightroomAndInstall, {}, {}, {}}},
        {"Accessibility missing wins over waiting", denied, at(0),
         {Level::action, "Allow Kestrune in Accessibility", FirstRunAction::openAccessibilitySettings, {}, {}, {}}},
        {"a pending close wins over Accessibility", denied, closeAsked(3),
         {Level::working, "Waiting for Lightroom to close\u2026", {}, FirstRunAction::cancelLightroomClose, 3, 45}},
        {"permission missing", testing::snapshotWith(Issue::permissionMissing), at(0),
         {Level::action, "Allow Kestrune in Accessibility", FirstRunAction::openAccessibilitySettings, {}, {}, {}}},
        {"the tap is refused", testing::readySnapshot(), tapFailed,
         {Level::attention, "macOS is not accepting the Accessibility permission", FirstRunAction::openAccessibilitySettings,
          {}, {}, {}}},
        {"Lightroom closed", closedWith(Issue::lightroomClosed), at(0),
         {Level::idle, "Open Lightroom to continue", FirstRunAction::openLightroom, {}, {}, {}}},
        {"Lightroom closed after an installation", closedWith(Issue::lightroomClosed), installed,
         {Level::idle, "The plug-in is installed", FirstRunAction::openLightroom, {}, {}, {}}},
        {"ready", testing::readySnapshot(), at(0), {Level::ready, "Ready", {}, {}, {}, {}}},
    };
    // The snapshot and the context are the whole input, so the rows do not depend on each other or
    // on their order.
    for (const auto& c : cases) expectGuidance(FirstRunGuidance::make(c.snapshot, c.context), c.expected, c.name);
}

TEST(FirstRunGuidanceTest, TextsAreTheSystemsOwn) {
    // The close was asked for 1 s ago, well inside its 45 s, so both variants give the waiting
    // text. Only the issue differs: with a missing plug-in the close is for an installation, with
    // a ready connection it is a plain restart.
    const auto closing = [](bool reinstall) {
        auto c = at(0);
        c.closeRequestedAt = kGuidanceNow - 1;
        auto snapshot = testing::snapshotWith(reinstall ? Issue::pluginMissing : Issue::ready);
        return FirstRunGuidance::make(snapshot, c).detail;
    };
    EXPECT_EQ(closing(true), "Answer any save or backup question Lightroom asks. Kestrune installs the plug-in and "
                             "opens Lightroom again as soon as it has closed.");
    EXPECT_EQ(closing(false), "Answer any save or backup question Lightroom asks. Kestrune opens Lightroom again as soon "
                              "as it has closed.")
        << "a restart the user asked for installs nothing";

    auto permission = FirstRunGuidance::make(testing::snapshotWith(Issue::permissionMissing), at(0));
    // The escapes are the UTF-8 bytes of a dash. A hex escape takes in every hex digit that
    // follows it, so the space behind the last one has to stay, or the text must be split into two
    // literals there.
    EXPECT_EQ(permission.detail,
              "In System Settings open Privacy & Security, Accessibility, and switch Kestrune on. If it is already "
              "listed and on, switch it off and on again, or remove it with \xE2\x80\x93 and add it again. Kestrune "
              "notices the change by itself.");
    EXPECT_EQ(FirstRunGuidance::checking().title, "Checking the connection\xE2\x80\xA6");
    EXPECT_EQ(FirstRunGuidance::make(testing::readySnapshot(), at(0)).detail,
              "Lightroom and the plug-in are responding and access is allowed. You can use Kestrune.");

    auto failed = at(0);
    failed.install = Install::failed(FirstRunFailure{FirstRunFailure::Kind::unknownLegacyModule, {}});
    auto g = FirstRunGuidance::make(closedWith(Issue::pluginMissing), failed);
    EXPECT_EQ(g.title, "An unknown older module blocks the installation");
    // The buttons are the reverse of those for an ordinary failure, where installing again comes
    // first. Trying again would only meet the same unknown module, so the folder is offered first.
    EXPECT_EQ(g.primary, FirstRunAction::showPluginFolder);
    EXPECT_EQ(g.secondary, FirstRunAction::installNow);
    failed.install = Install::failed(FirstRunFailure::other("Close Lightroom before installing."));
    // A failure of the kind other has no wording of its own, so its message becomes the detail
    // unchanged.
    EXPECT_EQ(FirstRunGuidance::make(closedWith(Issue::pluginMissing), failed).detail, "Close Lightroom before installing.");
}

// After the wait for the plug-in: what the enable and the launch times make of it.
TEST(FirstRunGuidanceTest, WaitingForThePluginCountsFromTheLaterStartAndEndsByTheEnable) {
    const auto waiting = testing::snapshotWith(Issue::waitingForPlugin);
    // The issue is 120 s old, which alone would be far past the 30 s wait, but Lightroom was
    // launched only 5 s ago. The later of the two starts counts, so a fresh launch gets its full
    // wait.
    auto context = at(120);
    context.lightroomLaunchedAt = kGuidanceNow - 5;
    auto g = FirstRunGuidance::make(waiting, context);
    EXPECT_EQ(g.title, FirstRunGuidance::kWaitingForPlugin);
    EXPECT_EQ(g.waited, 5) << "from Lightroom's launch, not the issue";
    EXPECT_EQ(g.waitLimit, 30);
    // The limit is the larger of 30 and the time already waited plus the delay rounded up. Here
    // 40.2 becomes 41 and 5 + 41 gives 46; rounding down would let the wait end a fraction before
    // the reload.
    context.reloadDelay = 40.2;
    EXPECT_EQ(FirstRunGuidance::make(waiting, context).waitLimit, 46) << "5 + 41: never runs out while the shell waits";
    context.reloadDelay = 10;
    EXPECT_EQ(FirstRunGuidance::make(waiting, context).waitLimit, 30) << "5 + 10 stays below 30";

    struct Case {
        std::string name;
        Enable enable;
        std::string title;
        std::optional<FirstRunAction> primary;
        std::optional<int> waited;
    };
    // An enable in progress has a limit of its own, 20 s, and its own counter: the first row
    // reports 19 s from the start of the enable and not the 31 s of the issue. At exactly 20 s it
    // no longer counts as running, and the result is the same as for idle.
    const std::vector<Case> cases = {
        {"enable 19 s old", Enable::running(kGuidanceNow - 19), FirstRunGuidance::kTurningPluginOn, {}, 19},
        {"enable 20 s old", Enable::running(kGuidanceNow - 20), "Kestrune is not running in Lightroom", FirstRunAction::enablePlugin, {}},
        {"idle", Enable::idle(), "Kestrune is not running in Lightroom", FirstRunAction::enablePlugin, {}},
        {"could not operate", Enable::couldNotOperate(), "Kestrune is not running in Lightroom", FirstRunAction::openPluginManager,
         {}},
        {"not listed", Enable::notListed(true), FirstRunGuidance::kNotInPluginList, FirstRunAction::copyPluginPath, {}},
    };
    for (const auto& c : cases) {
        // One second past the 30 s wait, with no launch time set, so the age of the issue alone
        // has ended the waiting.
        auto after = at(31);
        after.enable = c.enable;
        auto result = FirstRunGuidance::make(waiting, after);
        EXPECT_EQ(result.title, c.title) << c.name;
        EXPECT_EQ(result.primary, c.primary) << c.name;
        EXPECT_EQ(result.waited, c.waited) << c.name;
    }

    // Lightroom was launched 40 s ago and the plug-in installed 35 s ago, so this run of Lightroom
    // began 5 s before the plug-in was there. The issue is the later start at 31 s, which puts the
    // wait past its 30 s. A restart is then offered first and enabling only second.
    auto started = at(31);
    started.lightroomLaunchedAt = kGuidanceNow - 40;
    started.pluginInstalledAt = kGuidanceNow - 35;
    auto before = FirstRunGuidance::make(waiting, started);
    EXPECT_EQ(before.title, FirstRunGuidance::kStartedBeforeInstall);
    EXPECT_EQ(before.primary, FirstRunAction::restartLightroom);
    EXPECT_EQ(before.secondary, FirstRunAction::enablePlugin);

    // The copy sentence only when the path was really copied.
    auto copied = at(31);
    // The flag says whether the path reached the pasteboard. It changes only the end of the
    // detail, which is why the checks look at the ending.
    copied.enable = Enable::notListed(true);
    EXPECT_TRUE(FirstRunGuidance::make(waiting, copied).detail.ends_with("confirm. Kestrune has copied the path for you."));
    copied.enable = Enable::notListed(false);
    EXPECT_TRUE(FirstRunGuidance::make(waiting, copied).detail.ends_with("press Return, then confirm."));
}

TEST(FirstRunGuidanceTest, WholeSecondsDropTheFractionAndNeverGoNegative) {
    EXPECT_EQ(FirstRunGuidance::wholeSeconds(10.9, 0), 10);
    EXPECT_EQ(FirstRunGuidance::wholeSeconds(5, 7), 0) << "a start in the future";
    // Converting a double that is out of range for int is undefined behavior, so the value has to
    // be limited before the conversion and not after it.
    EXPECT_EQ(FirstRunGuidance::wholeSeconds(1e300, 0), std::numeric_limits<int>::max());
    // NaN fails every ordered comparison, so a range check can let it slip through to the
    // conversion. The expected 0 means that it has to be caught explicitly.
    EXPECT_EQ(FirstRunGuidance::wholeSeconds(std::nan(""), 0), 0);
    // A beginning 30 s ahead, as after the clock was set back, must count as 0 s waited and still
    // show the installation as in progress.
    auto future = at(-30);
    auto g = FirstRunGuidance::make(closedWith(Issue::pluginMissing), future);
    EXPECT_EQ(g.waited, 0);
}

TEST(FirstRunGuidanceTest, ActionsHaveTheirOrderNamesAndLabels) {
    // The row order is part of the check, since each row is compared with the action at the same
    // index. A new action needs a row at its own position, with both its name and its label.
    const std::vector<std::tuple<FirstRunAction, std::string, std::string>> table = {
        {FirstRunAction::installNow, "installNow", "Install plug-in now"},
        {FirstRunAction::closeLightroomAndInstall, "closeLightroomAndInstall", "Close Lightroom and install"},
        {FirstRunAction::restartLightroom, "restartLightroom", "Restart Lightroom"},
        {FirstRunAction::openLightroom, "openLightroom", "Open Lightroom"},
        {FirstRunAction::openPluginManager, "openPluginManager", "Open Plug-in Manager"},
        {FirstRunAction::bringLightroomForward, "bringLightroomForward", "Show Lightroom"},
        {FirstRunAction::cancelLightroomClose, "cancelLightroomClose", "Cancel"},
        {FirstRunAction::openAccessibilitySettings, "openAccessibilitySettings", "Open Accessibility Settings\xE2\x80\xA6"},
        {FirstRunAction::openInputMonitoringSettings, "openInputMonitoringSettings", "Open Input Monitoring Settings\xE2\x80\xA6"},
        {FirstRunAction::enablePlugin, "enablePlugin", "Enable plug-in"},
        {FirstRunAction::copyPluginPath, "copyPluginPath", "Copy plug-in path"},
        {FirstRunAction::showPluginFolder, "showPluginFolder", "Show plug-in folder"},
        {FirstRunAction::showAppInFinder, "showAppInFinder", "Show in Finder"},
        {FirstRunAction::quitOtherCopy, "quitOtherCopy", "Quit the other copy"},
        {FirstRunAction::checkForUpdates, "checkForUpdates", "Check for Updates\xE2\x80\xA6"},
        {FirstRunAction::downloadApp, "downloadApp", "Download Kestrune again"},
        {FirstRunAction::getLightroom, "getLightroom", "Get Lightroom Classic"},
        {FirstRunAction::openCreativeCloud, "openCreativeCloud", "Open Creative Cloud"},
    };
    // Has to stop the test on a difference, because the loop uses one index for both lists and
    // would read past the end of the shorter one.
    ASSERT_EQ(allFirstRunActions().size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& [action, name, title] = table[i];
        EXPECT_EQ(allFirstRunActions()[i], action) << name;
        EXPECT_EQ(toString(action), name);
        EXPECT_EQ(label(action), title);
    }
}

TEST(FirstRunFailureTest, InstallationErrorsAreClassified) {
    using Kind = FirstRunFailure::Kind;
    struct Case {
        SetupError error;
        Kind kind;
        std::string message;
    };
    // The text of a system error depends on the platform's library, so the expected message in the
    // last row is taken from the error's own description instead of being written out.
    const FileSystemError disk{"copied", "/x", std::make_error_code(std::errc::no_space_on_device)};
    // Only the kind other carries a message; the kinds that the guidance words itself leave it
    // empty. Causes from different steps can share a kind: an invalid plug-in bundle and an
    // incomplete correction module both mean that this copy of the app is damaged.
    const std::vector<Case> cases = {
        {InstallError(PluginInstallerFailure::invalidBundle), Kind::bundleDamaged, ""},
        {InstallError(PluginInstallerFailure::foreignDestination), Kind::foreignPlugin, ""},
        {InstallError(CorrectionModuleFailure::incomplete), Kind::bundleDamaged, ""},
        {InstallError(CorrectionModuleFailure::unknownLegacy), Kind::unknownLegacyModule, ""},
        {InstallError(PluginInstallerFailure::lightroomRunning), Kind::other, "Close Lightroom before installing."},
        {InstallError(PluginInstallerFailure::downgrade), Kind::other, "A newer plug-in is installed. Downgrade canceled."},
        {InstallError(CorrectionModuleFailure::backup), Kind::other,
         "Could not verify the old module backup. Removal was canceled."},
        {FirstRunError::legacyNotMoved, Kind::other,
         "The old Kestrune plug-in could not be moved to a backup. Show the plug-in folder and move the old plug-in "
         "out of it yourself."},
        {InstallError(disk), Kind::other, InstallError(disk).description()},
    };
    for (const auto& c : cases) {
        const auto failure = FirstRunFailure::classify(c.error);
        EXPECT_EQ(failure.kind, c.kind) << c.message;
        EXPECT_EQ(failure.message, c.message);
    }
}

}  // namespace
}  // namespace kestrune
