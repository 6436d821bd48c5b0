#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Kestrune/Widget/TrackedEditsTest.hpp"
#include "Support/ScenarioRunner.hpp"

namespace kestrune {
namespace {

using nlohmann::json;
namespace Type = SessionEventType;
namespace Flags = SessionEventFlags;

// Scenario files in Tests/Scenarios/command-auto-sync/: Command held and tapped in front of the
// simulated Lightroom (in Develop, Auto Sync off, three photos selected) through the event
// monitor's tap and its loop (a tick every 0.025 s).
//
// "setup": {"hints": bool ("showAutoSyncHint"), "autoSync": bool, "selection": text or null,
//           "menuItem": "normal" | "disabled" | "pressError" | "pressIgnored" | "pressLate",
//           "settings": {key: value}, "assignments": the stored assignments (their JSON form)}
// "steps": each one of
//   {"down": ["command", "control", …]}   the modifiers now held (a modifier change)
//   {"key": code}                          a key pressed and released with the held modifiers
//   {"click": true}                        a left click at the middle of the screen
//   {"tap": s}                             Command down for s seconds, then up
//   {"advance": s}
//   {"userSwitches": bool}                 the user switches Auto Sync in Lightroom
//   {"menuItem": behaviour}
//   {"front": "lightroom" | "finder"}
//   {"check": name}                        records a snapshot under that name
// Observed: "checks": {name: {"autoSync", "presses" (of the menu item), "hint" (the hint panel's
// text or null), "status" (the widget's status line), "temporaryOriginal" (of the last Auto Sync
// notice: a Boolean, or null when it had none)}}.
class CommandAutoSyncDriver : public testing::TrackedEditsTest {
public:
    json run(const json& scenario) {
        const json setup = scenario.value("setup", json::object());
        defaults().set(ShiftClickSyncMonitor::kShowAutoSyncHintKey, PlistValue(setup.value("hints", true)));
        const json settings = setup.value("settings", json::object());
        for (auto item = settings.begin(); item != settings.end(); ++item) defaults().set(item.key(), PlistValue(item->get<bool>()));
        if (setup.contains("assignments")) {
            defaults().set(ShortcutStore::kAssignmentsKey,
                           PlistValue(*ShortcutStore::encode(setup["assignments"].get<ShortcutStoreState>())));
        }
        lightroom().setAutoSync(setup.value("autoSync", false));
        if (setup.contains("menuItem")) lightroom().setAutoSyncMenuItemBehavior(behavior(setup["menuItem"]));
        plugin().writeSelection(setup.contains("selection") && setup["selection"].is_null()
                                    ? std::nullopt
                                    : std::optional<std::string>(setup.value("selection", std::string("3"))));
        monitor_ = ShiftClickSyncMonitor::make(service_, tracked());
        monitor_->start();
        notices_ = sim().platform().notifications.addObserver(
            TrackedEditsService::kNativeAutoSyncChanged, nullptr, DeliveryQueue::main, [this](const Notification& notice) {
                auto found = notice.userInfo.find(TrackedEditsService::kTemporaryOriginalKey);
                temporaryOriginal_ = found == notice.userInfo.end() ? json(nullptr) : json(std::any_cast<bool>(found->second));
            });
        sim().advance(0.3);
        json checks = json::object();
        for (const auto& step : scenario.at("steps")) {
            if (step.contains("down")) {
                flags_ = 0;
                for (const auto& name : step["down"]) flags_ |= flagBit(name.get<std::string>());
                SessionEvent event(Type::flagsChanged);
                event.setFlags(flags_);
                sim().eventStream().inject(event);
            } else if (step.contains("key")) {
                for (bool down : {true, false}) {
                    SessionEvent event = SessionEvent::keyboard(static_cast<std::uint16_t>(step["key"].get<int>()), down);
                    event.setFlags(flags_);
                    sim().eventStream().inject(event);
                }
            } else if (step.contains("click")) {
                for (auto type : {Type::leftMouseDown, Type::leftMouseUp}) {
                    SessionEvent event = SessionEvent::mouse(type, Point{400, 400});
                    event.setFlags(flags_);
                    sim().eventStream().inject(event);
                }
            } else if (step.contains("tap")) {
                SessionEvent down(Type::flagsChanged);
                down.setFlags(Flags::command);
                sim().eventStream().inject(down);
                sim().advance(step["tap"].get<double>());
                SessionEvent up(Type::flagsChanged);
                sim().eventStream().inject(up);
            } else if (step.contains("advance")) {
                sim().advance(step["advance"].get<double>());
            } else if (step.contains("userSwitches")) {
                lightroom().setAutoSync(step["userSwitches"].get<bool>());
            } else if (step.contains("menuItem")) {
                lightroom().setAutoSyncMenuItemBehavior(behavior(step["menuItem"]));
            } else if (step.contains("front")) {
                if (step["front"] == "lightroom") {
                    lightroom().bringForward();
                } else {
                    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
                }
                sim().advance(0.05);
            } else if (step.contains("check")) {
                checks[step["check"].get<std::string>()] = snapshot();
            }
        }
        return json{{"checks", checks}};
    }

private:
    static std::uint64_t flagBit(const std::string& name) {
        static const std::map<std::string, std::uint64_t> bits = {
            {"shift", Flags::shift}, {"control", Flags::control}, {"option", Flags::option}, {"command", Flags::command}};
        return bits.at(name);
    }
    static AutoSyncMenuItemBehavior behavior(const std::string& name) {
        using B = AutoSyncMenuItemBehavior;
        static const std::map<std::string, B> names = {{"normal", B::normal},
                                                       {"disabled", B::disabled},
                                                       {"pressError", B::pressError},
                                                       {"pressIgnored", B::pressIgnored},
                                                       {"pressLate", B::pressLate}};
        return names.at(name);
    }
    json snapshot() {
        return json{{"autoSync", lightroom().autoSync()},
                    {"presses", lightroom().autoSyncMenuItemPresses()},
                    {"hint", monitor_->relativePanelShown() && monitor_->relativeMessage ? json(*monitor_->relativeMessage) : json(nullptr)},
                    {"status", service_.status.get()},
                    {"temporaryOriginal", temporaryOriginal_}};
    }

    LightroomMenuService service_;
    std::shared_ptr<ShiftClickSyncMonitor> monitor_;
    ObserverHandle notices_;
    json temporaryOriginal_ = nullptr;
    std::uint64_t flags_ = 0;
};

class CommandAutoSyncScenarioTest : public CommandAutoSyncDriver, public ::testing::WithParamInterface<std::string> {};

TEST_P(CommandAutoSyncScenarioTest, Matches) {
    auto scenario = testing::loadScenario("command-auto-sync", GetParam());
    testing::expectMatches(scenario, run(scenario.json));
}

KESTRUNE_SCENARIOS(CommandAutoSyncScenarioTest, "command-auto-sync");

// Every tick that gets past the idle throttle posts an Auto Sync notice, so the notices count the
// ticks: four a second while nothing is held, forty from the moment Command is held, and four
// again after its release.
TEST_F(CommandAutoSyncDriver, TheLoopTicksAtTheIdlePaceUntilCommandIsHeld) {
    run(json{{"steps", json::array()}});
    int notices = 0;
    auto counting = sim().platform().notifications.addObserver(TrackedEditsService::kNativeAutoSyncChanged, nullptr,
                                                               DeliveryQueue::main, [&](const Notification&) { ++notices; });
    const auto noticesOver = [&](double seconds) {
        notices = 0;
        sim().advance(seconds);
        return notices;
    };
    EXPECT_NEAR(noticesOver(1.0), 4, 1);
    SessionEvent down(Type::flagsChanged);
    down.setFlags(Flags::command);
    sim().eventStream().inject(down);
    EXPECT_NEAR(noticesOver(1.0), 40, 2);
    sim().eventStream().inject(SessionEvent(Type::flagsChanged));
    sim().advance(0.5);
    EXPECT_NEAR(noticesOver(1.0), 4, 1);
}

TEST(CommandAutoSyncScenarioFiles, AreFound) { EXPECT_FALSE(testing::scenarioNames("command-auto-sync").empty()); }

}  // namespace
}  // namespace kestrune
