/*
 * Feeds key events straight into the keyboard action engine and checks what it does with them,
 * with no session tap in between. The fixture stores two assignments in the simulated defaults,
 * then engine builds a controller from them whose questions about focus, context and menus are
 * answered by lambdas. A key press goes through process, whose result tells whether the event was
 * swallowed, while key-ups owed to a remap's target land in a list the tests can read. Other tests
 * skip the key path and call runAction, performMenu or native directly, settling the main queue
 * first where the outcome arrives there.
 */
#include "Kestrune/Commands/KeyboardActionController.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Analytics/AnalyticsBench.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/Files.hpp"
#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

using testing::PlatformTest;

TEST(KeyboardRequestTextTest, TimesAreShortestRoundTripDecimalsWithAPoint) {
    // The last case shows that large values keep plain digits: 1e22 comes out with 23 digits and
    // no exponent. Whole numbers still get ".0".
    const std::pair<double, const char*> cases[] = {
        {1700000000.0, "1700000000.0"}, {1700000000.5, "1700000000.5"}, {1700000000.123456, "1700000000.123456"},
        {0.1, "0.1"},                   {0.0, "0.0"},                   {1e22, "10000000000000000000000.0"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(KeyboardActionController::timeText(seconds), text);
    // An empty last argument still takes up its own line, so the text has five terminated lines
    // whatever is passed there.
    EXPECT_EQ(KeyboardActionController::requestText("5B0E1C55-9C1B-4D7A-8C6E-2F4A1D3B7E90", 1700000000, "library", ""),
              "v2\n5B0E1C55-9C1B-4D7A-8C6E-2F4A1D3B7E90\n1700000000.0\nlibrary\n\n");
    EXPECT_EQ(KeyboardActionController::moduleActions(),
              (std::set<std::string>{"library", "develop", "map", "book", "slideshow", "print", "web"}));
}

// An engine with injected operations: Lightroom as process 700, focus allowed, no menus.
class KeyboardActionControllerTest : public PlatformTest {
protected:
    // Runs before each test body, so an engine made there finds both assignments: key 40 is
    // remapped to key 6 with Command, and key 3 runs uprightAuto.
    KeyboardActionControllerTest() {
        KeyboardRemap remap;
        remap.source = RecordedShortcut{40, 0, "K"};
        remap.target = RecordedShortcut{6, RecordedShortcut::kCommand, "Z"};
        ShortcutStoreState state;
        state.remaps.push_back(remap);
        state.commands["uprightAuto"] = RecordedShortcut{3, 0, "F"};
        defaults().set(ShortcutStore::kAssignmentsKey, PlistValue(*ShortcutStore::encode(state)));
    }
    // The operations hold a pointer to the fixture, so an engine must not outlive the test. With
    // no context and no matching or conflicting menus, the outcome rests on the stored
    // assignments.
    std::shared_ptr<KeyboardActionController> engine(bool observeLifecycle = false) {
        KeyboardActionController::Operations operations;
        operations.foreground = [this]() -> std::optional<int> { return front; };
        operations.focus = [](int) { return LightroomInputFocus::State::allowed; };
        operations.context = [] { return std::optional<KeyboardHostContext>(); };
        operations.matchingMenus = [](const KeyboardCommand&) { return std::vector<NativeKeyboardMenuEntry>(); };
        operations.conflictingMenu = [](const KeyboardCommand&) { return false; };
        operations.released = [this](const RecordedShortcut& target, int pid) { released.emplace_back(target.keyCode, pid); };
        return KeyboardActionController::make(defaults(), observeLifecycle, operations);
    }
    // Returns true when the engine swallows the event and false when it lets it through. A remap
    // changes this local event, which is then dropped, so only the verdict can be checked here.
    // The null arguments stand for the two services.
    bool press(KeyboardActionController& engine, std::uint32_t type, std::uint16_t code) {
        SessionEvent event = SessionEvent::keyboard(code, type == SessionEventType::keyDown);
        return engine.process(type, event, nullptr, nullptr);
    }
    std::optional<int> front = 700;
    // Target key code and process of each release, in the order the engine asked for them.
    std::vector<std::pair<std::uint16_t, int>> released;
};

TEST_F(KeyboardActionControllerTest, TheReleasedOperationTakesThePlaceOfSyntheticKeyUps) {
    auto controller = engine();
    EXPECT_FALSE(press(*controller, SessionEventType::keyDown, 40));
    EXPECT_FALSE(press(*controller, SessionEventType::keyDown, 40));  // fresh: the old press is released first
    // The release names key 6, the remap's target, and not the physical key 40, because 6 is what
    // Lightroom was given as held down.
    EXPECT_EQ(released, (std::vector<std::pair<std::uint16_t, int>>{{6, 700}}));
    controller->interrupt();
    EXPECT_EQ(released.size(), 2u);
    // The interrupt has already released key 6, so letting this key-up through would hand
    // Lightroom a second release. The engine therefore remembers key 40 past the interrupt and
    // forgets it only now.
    EXPECT_TRUE(press(*controller, SessionEventType::keyUp, 40)) << "the physical key-up after an interrupt is swallowed";
    EXPECT_TRUE(controller->presses().empty());
    EXPECT_TRUE(sim().eventStream().posts().empty());
}

TEST_F(KeyboardActionControllerTest, WithoutLifecycleObserversActivationsDoNotInterrupt) {
    auto controller = engine(false);
    EXPECT_FALSE(press(*controller, SessionEventType::keyDown, 40));
    // The foreground operation still answers 700, so only a lifecycle observer could tell the
    // engine about this switch.
    sim().session().activateApplication(sim().session().launchApplication(std::string("com.example.other"), "Other"));
    EXPECT_TRUE(released.empty());
    auto observing = engine(true);
    EXPECT_FALSE(press(*observing, SessionEventType::keyDown, 40));
    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
    // The first engine still holds its own press of key 40 but observes nothing, so the single
    // release comes from the second engine.
    EXPECT_EQ(released.size(), 1u);
}

TEST_F(KeyboardActionControllerTest, RoutesWithoutTheirServicesDoNothing) {
    testing::AnalyticsBench analytics(sim());
    analytics.run();
    auto controller = engine();
    // The key is swallowed although no service can carry out the action, and the queued action
    // then runs in the settle below.
    EXPECT_TRUE(press(*controller, SessionEventType::keyDown, 3));  // uprightAuto, queued without a service
    sim().settle();
    KeyboardCommand sync;
    sync.id = "recordedSync";
    controller->runAction(sync, 700, nullptr, nullptr);
    EXPECT_EQ(sim().session().beepCount(), 0);

    // With the services the same actions reach them (here without Lightroom: both refuse).
    LightroomMenuService service;
    TrackedEditsService tracked;
    KeyboardCommand upright;
    upright.id = "uprightAuto";
    controller->runAction(upright, 700, &service, &tracked);
    controller->runAction(sync, 700, &service, &tracked);
    controller->runAction(sync, 701, &service, &tracked);  // Lightroom is no longer that process
    EXPECT_EQ(service.status.get(), LightroomMenuService::kDevelopOnlyMessage);
    using Record = testing::AnalyticsBench::Milestone;
    // One started and one blocked record in all: neither the earlier call without services nor the
    // one for process 701 counted as an attempt.
    EXPECT_EQ(analytics.queued({AnalyticsName::syncAttempted, AnalyticsName::syncResult}),
              (std::vector<Record>{{AnalyticsName::syncAttempted, AnalyticsAction::recordedSync, AnalyticsOutcome::started},
                                   {AnalyticsName::syncResult, AnalyticsAction::recordedSync, AnalyticsOutcome::blocked}}));
}

TEST_F(KeyboardActionControllerTest, AFailedMenuPressWithoutACommandServiceOnlyBeeps) {
    FrontmostTracker::shared();
    sim().lightroom().install();
    sim().lightroom().start(true);
    auto controller = engine();
    // The last argument selects the responsive press. Both calls name an item that does not exist,
    // so both fail, and with a null service there is no status text to carry the failure.
    controller->performMenu({"Tools", "Nothing Like It"}, sim().lightroom().pid(), nullptr, false);
    controller->performMenu({"Tools", "Nothing Like It"}, sim().lightroom().pid(), nullptr, true);
    sim().settle();
    EXPECT_EQ(sim().session().beepCount(), 1) << "the responsive press never beeps";
    EXPECT_TRUE(sim().logged("native command result=item-unavailable"));
}

TEST_F(KeyboardActionControllerTest, TheRequestReplacesALinkInsteadOfWritingThroughIt) {
    const std::string generation = "5B0E1C55-9C1B-4D7A-8C6E-2F4A1D3B7E90";
    auto exchange = sim().home().pluginExchange();
    Files::createDirectory(exchange);
    Files::writeAtomically(exchange / "Kestrune.tracked-generation", generation);
    auto elsewhere = sim().root() / "elsewhere.txt";
    Files::writeAtomically(elsewhere, "keep me");
    auto request = exchange / KeyboardActionController::kRequestFileName;
    // The link leads out of the exchange folder, so a write that followed it would overwrite "keep
    // me".
    std::filesystem::create_symlink(elsewhere, request);
    Files::setModificationDate(request, sim().clock().now() - 10);

    // Nothing is settled afterwards and the temporary engine is gone at the end of this statement,
    // so the request has to be on disk when native returns.
    engine()->native("library", nullptr);
    EXPECT_EQ(Files::readRegularFile(elsewhere, 100), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(request));
    // The time in the text can be compared exactly because virtual time has not moved since the
    // request was written.
    EXPECT_EQ(Files::readRegularFile(request, 4096),
              KeyboardActionController::requestText(generation, sim().clock().now(), "library", ""));
    EXPECT_EQ(sim().session().beepCount(), 0);
}

}  // namespace
}  // namespace kestrune
