#include "Kestrune/EventMonitor/RelativeClientTrace.hpp"
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Widget/TrackedEditsTest.hpp"
#include "Simulator/SimulatedRelativePlugin.hpp"
#include "Support/ScenarioRunner.hpp"

namespace kestrune {
namespace {

using nlohmann::json;
namespace Type = SessionEventType;
namespace Flags = SessionEventFlags;

// Scenario files in Tests/Scenarios/relative/: Control-drags on Lightroom's Develop panel through
// the event monitor's tap and its loop, against the simulated Lightroom (in Develop, in front,
// Auto Sync off) and the plug-in's relative side (it reads the request every 0.05 s).
//
// "setup": {"selection": text (default "3"), "autoSync": bool,
//           "plugin": {"arm" | "finish" | "history": {"status", "direction", "delay", "silent", "otherID"}}}
// "steps": each one of
//   {"control": bool}                      Control pressed or released (a modifier change)
//   {"modifiers": ["control", "command"…]}  the modifiers held from now on (a modifier change)
//   {"drag": {"flags": […]}}               a press, two drags and a release on a slider (flags:
//                                          default Control while it is held)
//   {"key": code, "flags": [...], "repeat": bool}   a key pressed (and released)
//   {"plugin": {…}}                        the plug-in's answers from now on, as in "setup"
//   {"layout": "us" | "de" | "fr"}         the keyboard layout
//   {"front": "finder" | "lightroom"}      another application comes to the front, or Lightroom
//   {"lightroom": "restart"}               Lightroom quits and starts again
//   {"tapDisabled": true}                  the system switches the shared tap off
//   {"advance": s}
//   {"check": name}                        a snapshot under that name
// Observed: "events": what reached Lightroom of each drag ({"press", "release": "passed" |
// "swallowed", "control": whether any of its events reached Lightroom with Control}) and key
// ({"key": "passed" | "swallowed"}); "checks": {name: {"state", "requests" (the plug-in's requests
// so far, "action parameter"), "status" (the widget's), "autoSync", "direction", "dragSharesID"
// (the last finish carries the id of its preview), "panel" (the relative panel's text while it
// shows, else null), "trace" (the client trace's rows so far, "phase state")}}.
class RelativeDriver : public testing::TrackedEditsTest {
public:
    json run(const json& scenario) {
        const json setup = scenario.value("setup", json::object());
        lightroom().setAutoSync(setup.value("autoSync", false));
        plugin().writeSelection(setup.value("selection", std::string("3")));
        relative_ = std::make_unique<SimulatedRelativePlugin>(sim().home(), sim().runLoop());
        if (setup.contains("plugin")) configure(setup["plugin"]);
        monitor_ = ShiftClickSyncMonitor::make(service_, tracked());
        monitor_->start();
        sim().advance(0.3);
        json events = json::array();
        json checks = json::object();
        for (const auto& step : scenario.at("steps")) {
            if (step.contains("control") || step.contains("modifiers")) {
                flags_ = step.contains("control") ? (step["control"].get<bool>() ? Flags::control : 0) : flagsOf(step["modifiers"]);
                SessionEvent event(Type::flagsChanged);
                event.setFlags(flags_);
                sim().eventStream().inject(event);
                sim().advance(0.05);
            } else if (step.contains("drag")) {
                const std::uint64_t flags = step["drag"].contains("flags") ? flagsOf(step["drag"]["flags"]) : flags_;
                bool control = false;
                json record;
                const Point start{400, 400};
                for (auto [type, dy] : {std::pair{Type::leftMouseDown, 0.0}, std::pair{Type::leftMouseDragged, 5.0},
                                        std::pair{Type::leftMouseDragged, 10.0}, std::pair{Type::leftMouseUp, 10.0}}) {
                    SessionEvent event = SessionEvent::mouse(type, Point{start.x, start.y + dy});
                    event.setFlags(flags);
                    auto injected = sim().eventStream().inject(event);
                    if (injected.delivered && (injected.event.flags() & Flags::control)) control = true;
                    if (type == Type::leftMouseDown) record["press"] = injected.delivered ? "passed" : "swallowed";
                    if (type == Type::leftMouseUp) record["release"] = injected.delivered ? "passed" : "swallowed";
                    sim().advance(0.05);
                }
                record["control"] = control;
                events.push_back(record);
            } else if (step.contains("key")) {
                const std::uint64_t flags = flagsOf(step.value("flags", json::array()));
                SessionEvent down = SessionEvent::keyboard(static_cast<std::uint16_t>(step["key"].get<int>()), true);
                down.setFlags(flags | flags_);
                if (step.value("repeat", false)) down.setIntegerField(SessionEventField::keyboardAutorepeat, 1);
                auto injected = sim().eventStream().inject(down);
                SessionEvent up = SessionEvent::keyboard(static_cast<std::uint16_t>(step["key"].get<int>()), false);
                up.setFlags(flags | flags_);
                sim().eventStream().inject(up);
                events.push_back(json{{"key", injected.delivered ? "passed" : "swallowed"}});
                sim().advance(0.05);
            } else if (step.contains("plugin")) {
                configure(step["plugin"]);
            } else if (step.contains("layout")) {
                static const std::map<std::string, const char*> layouts = {{"us", SimulatedKeyboardInputSources::kUS},
                                                                           {"de", SimulatedKeyboardInputSources::kGerman},
                                                                           {"fr", SimulatedKeyboardInputSources::kFrench}};
                sim().keyboardInputSources().select(layouts.at(step["layout"].get<std::string>()));
            } else if (step.contains("front")) {
                if (step["front"] == "lightroom") {
                    lightroom().bringForward();
                } else {
                    sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
                }
                sim().advance(0.05);
            } else if (step.contains("lightroom")) {
                lightroom().restart(true);
                sim().advance(0.1);
            } else if (step.contains("tapDisabled")) {
                sim().eventStream().disableTap(monitor_->clickEventTap, false);
                sim().advance(0.05);
            } else if (step.contains("advance")) {
                sim().advance(step["advance"].get<double>());
            } else if (step.contains("check")) {
                checks[step["check"].get<std::string>()] = snapshot();
            }
        }
        return json{{"events", events}, {"checks", checks}};
    }

private:
    static std::uint64_t flagsOf(const json& names) {
        static const std::map<std::string, std::uint64_t> bits = {
            {"shift", Flags::shift}, {"control", Flags::control}, {"option", Flags::option}, {"command", Flags::command}};
        std::uint64_t flags = 0;
        for (const auto& name : names) flags |= bits.at(name.get<std::string>());
        return flags;
    }
    void configure(const json& plugin) {
        for (auto [name, answer] : {std::pair{"arm", &relative_->arm}, std::pair{"finish", &relative_->finish},
                                    std::pair{"history", &relative_->history}}) {
            if (!plugin.contains(name)) continue;
            const json& spec = plugin[name];
            answer->status = spec.value("status", answer->status);
            answer->direction = spec.value("direction", answer->direction);
            answer->delay = spec.value("delay", 0.0);
            answer->silent = spec.value("silent", false);
            answer->otherID = spec.value("otherID", false);
        }
    }
    json snapshot() {
        json requests = json::array();
        std::string previewID, finishID;
        for (const auto& request : relative_->requests()) {
            const auto first = request.find(' ');
            const auto second = request.find(' ', first + 1);
            const std::string action = request.substr(0, first);
            const std::string id = request.substr(first + 1, second - first - 1);
            std::string parameter = request.substr(second + 1);
            requests.push_back(parameter.empty() ? action : action + " " + parameter);
            if (action == "preview") previewID = id;
            if (action == "finish") finishID = id;
        }
        json trace = json::array();
        const auto file = Files::readRegularFile(sim().home().pluginExchange() / RelativeClientTrace::kFileName, 1 << 20);
        for (const auto& row : file ? json::parse(*file).at("samples") : json::array()) {
            trace.push_back(row.at("phase").get<std::string>() + " " + row.at("state").get<std::string>());
        }
        return json{{"trace", trace},
                    {"state", monitor_->relativeState},
                    {"requests", requests},
                    {"status", service_.status.get()},
                    {"autoSync", lightroom().autoSync()},
                    {"direction", monitor_->relativeHistoryDirection ? json(*monitor_->relativeHistoryDirection) : json(nullptr)},
                    {"dragSharesID", !finishID.empty() && finishID == previewID},
                    {"panel", monitor_->relativePanelShown() && monitor_->relativeMessage ? json(*monitor_->relativeMessage)
                                                                                         : json(nullptr)}};
    }

    LightroomMenuService service_;
    std::shared_ptr<ShiftClickSyncMonitor> monitor_;
    std::unique_ptr<SimulatedRelativePlugin> relative_;
    std::uint64_t flags_ = 0;
};

class RelativeScenarioTest : public RelativeDriver, public ::testing::WithParamInterface<std::string> {};

TEST_P(RelativeScenarioTest, Matches) {
    auto scenario = testing::loadScenario("relative", GetParam());
    testing::expectMatches(scenario, run(scenario.json));
}

KESTRUNE_SCENARIOS(RelativeScenarioTest, "relative");

TEST(RelativeScenarioFiles, AreFound) { EXPECT_FALSE(testing::scenarioNames("relative").empty()); }

}  // namespace
}  // namespace kestrune
