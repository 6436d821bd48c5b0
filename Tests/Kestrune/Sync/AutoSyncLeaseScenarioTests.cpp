#include "Kestrune/EventMonitor/NativeAutoSyncReader.hpp"
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Observation/LightroomLabels.hpp"
#include "Kestrune/Sync/AutoSyncLease.hpp"
#include "Kestrune/Sync/DirectAutoSyncState.hpp"

#include "Support/PlatformTest.hpp"
#include "Support/ScenarioRunner.hpp"

#include <cmath>

namespace kestrune {
namespace {

using nlohmann::json;

// Scenario files in Tests/Scenarios/AutoSyncLease/: the lease rules over the simulated Lightroom.
//
// "setup": {"language": "en" | "de" | "ru", "autoSync": bool, "restoreNativeAutoSync": bool,
//           "lightroomRunning": bool, "menuItem": behaviour}
// "steps": each one of
//   {"prepare": {}}              the user arms a relative adjustment
//   {"restoreLoop": seconds}     the event monitor's loop: a restore pass every 0.025 s
//   {"advance": seconds}         time passes without restore passes
//   {"userSwitches": bool}       the user switches Auto Sync in Lightroom
//   {"menuItem": "normal" | "disabled" | "pressError" | "pressIgnored"}
//   {"switchMode": "normal" | "stopsAnswering" | …}
//   {"relaunch": {}}             the application starts again (the lease comes from the defaults)
//   {"lightroom": "quit" | "start"}
//   {"wallClock": seconds}       the wall clock is set by that much (uptime runs on)
// Observed: "events" in order, each with "t" (seconds since the start): a prepare's answer and
// relative-state text, a press of the Auto Sync menu item with the state it aims at, a change of
// "restoreNativeAutoSync", a change of the status text, the end of the lease; and "end": the
// state of Lightroom, the defaults and the lease, and how often the status text was set.
class LeaseDriver {
public:
    explicit LeaseDriver(SimulatedPlatform& sim) : sim_(sim), start_(sim.clock().uptime()) {}

    json run(const json& scenario) {
        const json setup = scenario.value("setup", json::object());
        auto& lightroom = sim_.lightroom();
        lightroom.install("14.1", {"en", "de", "ru"});
        lightroom.setAppleLanguages(std::vector<std::string>{setup.value("language", "en")});
        if (setup.value("restoreNativeAutoSync", false)) sim_.defaults().set(AutoSyncLeaseKeeper::kRestoreKey, true);
        if (setup.value("lightroomRunning", true)) {
            lightroom.setModule("develop");
            lightroom.start();
        }
        lightroom.setAutoSync(setup.value("autoSync", false));
        if (setup.contains("menuItem")) lightroom.setAutoSyncMenuItemBehavior(behavior(setup["menuItem"]));
        launch();
        for (const auto& step : scenario.value("steps", json::array())) perform(step);

        json end;
        end["autoSync"] = lightroom.autoSync();
        auto key = sim_.defaults().object(AutoSyncLeaseKeeper::kRestoreKey);
        end["restoreNativeAutoSync"] = key && key->boolValue() ? json(*key->boolValue()) : json(nullptr);
        end["leaseHeld"] = keeper_->lease().isHeld();
        end["status"] = status_ ? json(*status_) : json(nullptr);
        end["statusSets"] = statusSets_;
        end["presses"] = lightroom.autoSyncMenuItemPresses();
        return json{{"events", events_}, {"end", end}};
    }

private:
    static AutoSyncMenuItemBehavior behavior(const std::string& name) {
        using B = AutoSyncMenuItemBehavior;
        if (name == "disabled") return B::disabled;
        if (name == "pressError") return B::pressError;
        if (name == "pressIgnored") return B::pressIgnored;
        return B::normal;
    }
    static AutoSyncSwitchMode switchMode(const std::string& name) {
        if (name == "footProbeOnly") return AutoSyncSwitchMode::footProbeOnly;
        if (name == "valueTwo") return AutoSyncSwitchMode::valueTwo;
        if (name == "notANumber") return AutoSyncSwitchMode::notANumber;
        if (name == "stopsAnswering") return AutoSyncSwitchMode::stopsAnswering;
        if (name == "tooSlow") return AutoSyncSwitchMode::tooSlow;
        return AutoSyncSwitchMode::normal;
    }

    // What the event monitor reads: the switch's value when the reader knows it, otherwise the
    // check mark of Lightroom's "Enable Auto Sync" menu item; no item, no state.
    NativeAutoSyncControl control() { return reader_->read().value_or(NativeAutoSyncControl{}); }

    void launch() {
        reader_ = std::make_unique<NativeAutoSyncReader>();
        AutoSyncLeaseKeeper::Operations operations;
        operations.readControl = [this] { return control(); };
        operations.isEnabled = axElementEnabled;
        operations.setRelativeState = [this](const std::string& text) { relativeState_ = text; };
        operations.setStatus = [this](const std::string& text) {
            ++statusSets_;
            if (status_ == text) return;
            status_ = text;
            event({{"status", text}});
        };
        keeper_ = std::make_unique<AutoSyncLeaseKeeper>(operations, sim_.defaults());
        presses_ = sim_.lightroom().autoSyncMenuItemPresses();
        key_ = sim_.defaults().boolean(AutoSyncLeaseKeeper::kRestoreKey);
        held_ = keeper_->lease().isHeld();
    }

    void perform(const json& step) {
        if (step.contains("prepare")) {
            relativeState_.reset();
            bool ready = keeper_->prepareNativeAutoSync();
            json record{{"prepare", ready}};
            if (relativeState_) record["relativeState"] = *relativeState_;
            observe(record);
        } else if (step.contains("restoreLoop")) {
            const double until = sim_.clock().uptime() + step["restoreLoop"].get<double>();
            while (sim_.clock().uptime() + 1e-9 < until) {
                sim_.advance(0.025);
                keeper_->restoreNativeAutoSync();
                observe();
            }
        } else if (step.contains("advance")) {
            sim_.advance(step["advance"].get<double>());
        } else if (step.contains("userSwitches")) {
            sim_.lightroom().setAutoSync(step["userSwitches"].get<bool>());
        } else if (step.contains("menuItem")) {
            sim_.lightroom().setAutoSyncMenuItemBehavior(behavior(step["menuItem"]));
        } else if (step.contains("switchMode")) {
            sim_.lightroom().setAutoSyncSwitchMode(switchMode(step["switchMode"]));
        } else if (step.contains("relaunch")) {
            launch();
            event({{"relaunched", true}});
        } else if (step.contains("lightroom")) {
            if (step["lightroom"] == "quit") {
                sim_.lightroom().quit();
            } else {
                sim_.lightroom().start();
            }
        } else if (step.contains("wallClock")) {
            sim_.clock().setNow(sim_.clock().now() + step["wallClock"].get<double>());
        } else {
            ADD_FAILURE() << "unknown step " << step.dump();
        }
    }

    // Records what changed since the last look, in a fixed order, with `first` ahead of it.
    void observe(std::optional<json> first = std::nullopt) {
        if (first) event(*first);
        int presses = sim_.lightroom().autoSyncMenuItemPresses();
        for (; presses_ < presses; ++presses_) {
            auto aim = keeper_->lease().pending;
            event({{"press", aim ? json(*aim ? "on" : "off") : json(nullptr)}});
        }
        bool key = sim_.defaults().boolean(AutoSyncLeaseKeeper::kRestoreKey);
        if (key != key_) {
            key_ = key;
            event({{"restoreNativeAutoSync", key ? json(true) : json(nullptr)}});
        }
        bool held = keeper_->lease().isHeld();
        if (held != held_) {
            held_ = held;
            event({{held ? "leaseBegan" : "leaseEnded", true}});
        }
    }

    void event(json record) {
        record["t"] = std::round((sim_.clock().uptime() - start_) * 1000.0) / 1000.0;
        events_.push_back(std::move(record));
    }

    SimulatedPlatform& sim_;
    double start_;
    json events_ = json::array();
    std::unique_ptr<NativeAutoSyncReader> reader_;
    std::unique_ptr<AutoSyncLeaseKeeper> keeper_;
    std::optional<std::string> relativeState_;
    std::optional<std::string> status_;
    int statusSets_ = 0;
    int presses_ = 0;
    bool key_ = false;
    bool held_ = false;
};

class AutoSyncLeaseScenarioTest : public testing::PlatformTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(AutoSyncLeaseScenarioTest, Matches) {
    auto scenario = testing::loadScenario("AutoSyncLease", GetParam());
    LeaseDriver driver(sim());
    testing::expectMatches(scenario, driver.run(scenario.json));
}

KESTRUNE_SCENARIOS(AutoSyncLeaseScenarioTest, "AutoSyncLease");

// A misplaced folder would otherwise run no scenario at all, silently.
TEST(AutoSyncLeaseScenarioFiles, AreFound) { EXPECT_FALSE(testing::scenarioNames("AutoSyncLease").empty()); }

}  // namespace
}  // namespace kestrune
