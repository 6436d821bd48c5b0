#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Widget/TrackedEditsTest.hpp"
#include "Support/ScenarioRunner.hpp"

namespace kestrune {
namespace {

using nlohmann::json;
using Labels = SimulatedLightroomDevelopLabels;
namespace Type = SessionEventType;
namespace Flags = SessionEventFlags;

// Scenario files in Tests/Scenarios/shift-click/: Shift-clicks on Lightroom's Develop panel
// through the event monitor's tap, against the simulated Lightroom (in Develop, in front) and
// plug-in (a round every 0.1 s).
//
// "setup": {"layout": "develop" | "mask" (the mask panel of "Mask 1") | "masks" (the "Masks" header
//            exposed), "drawn": {"scale", "identifier", "sideInset", "checkBoxes", "font": bool} (the
//            "Masks" header only drawn in a panel window), "selection": text or null (none)}
// "steps": each one of
//   {"click": {"on": text or resource key, or "@drawn" (the drawn caption), "occurrence": n, "dx":
//              points right of the ink's right edge (default: the ink's middle), "flags": ["shift",
//              "option", …], "hold": s (default 0.01), "drags": [[dx, dy], …] (0.01 s apart),
//              "release": [dx, dy] (where the button comes up, from the press), "releaseFlags": […],
//              "during": a step run while the button is down}}
//   {"record": {"name": "state" | "generation" | "visualSelection", "staleBy": s,
//               "trailingLineBreak": bool, "foreignGeneration": bool}}   the plug-in's record switches
//   {"photos": n}   the plug-in reports n photos selected (state and visual selection)
//   {"pluginState": {"busy": bool, "paused": bool, "error": text}}
//   {"newRun": true}   the plug-in is loaded again (a new generation)
//   {"drawn": {…}}   the drawn "Masks" header shown anew, as in "setup"
//   {"selection": text or null, "age": s}   the plug-in writes its selection count (age: then time passes)
//   {"maskContext": {"context": n, "key": k, "name": text, "form": "fresh" | "stale" | "ahead" |
//                    "trailingBreak" | "missing"}}
//   {"advance": s}
// Observed: "clicks" (for each click whether the press, its drags and the release reached
// Lightroom), "commands" (the sync lines the plug-in took, the plug-in's generation and owner
// written "<generation>" and "<owner>"), "messages" (texts put into the relative panel).
class ShiftClickDriver : public testing::TrackedEditsTest {
public:
    json run(const json& scenario) {
        const json setup = scenario.value("setup", json::object());
        const std::string layout = setup.value("layout", std::string("develop"));
        panels().show(layout == "mask" ? Labels::maskLayout("Mask 1") : layout == "masks" ? Labels::masksLayout()
                                                                                         : Labels::defaultLayout());
        if (setup.contains("drawn")) perform(json{{"drawn", setup["drawn"]}});
        monitor_ = ShiftClickSyncMonitor::make(service_, tracked());
        monitor_->start();
        writeSelection(setup.contains("selection") ? setup["selection"] : json("3"));
        json clicks = json::array();
        json messages = json::array();
        for (const auto& step : scenario.at("steps")) {
            if (step.contains("click")) {
                monitor_->relativeMessage.reset();
                clicks.push_back(click(step["click"]));
                if (monitor_->relativeMessage) messages.push_back(*monitor_->relativeMessage);
            } else {
                perform(step);
            }
        }
        sim().advance(0.25);
        json commands = json::array();
        for (auto command : plugin().commands()) {
            if (command.rfind("sync:", 0) != 0) continue;
            for (const auto& [text, name] : {std::pair{plugin().generation(), "<generation>"}, std::pair{plugin().owner(), "<owner>"}}) {
                if (auto at = command.find(text); !text.empty() && at != std::string::npos) command.replace(at, text.size(), name);
            }
            commands.push_back(command);
        }
        return json{{"clicks", clicks}, {"commands", commands}, {"messages", messages}};
    }

private:
    Labels& panels() { return lightroom().developLabels(); }
    void perform(const json& step) {
        if (step.contains("selection")) {
            writeSelection(step["selection"]);
            sim().advance(step.value("age", 0.0));
        } else if (step.contains("maskContext")) {
            const json& context = step["maskContext"];
            static const std::map<std::string, Plugin::MaskContextForm> forms = {
                {"fresh", Plugin::MaskContextForm::fresh}, {"stale", Plugin::MaskContextForm::stale},
                {"ahead", Plugin::MaskContextForm::ahead}, {"trailingBreak", Plugin::MaskContextForm::trailingBreak},
                {"missing", Plugin::MaskContextForm::missing}};
            plugin().writeMaskContext(context.value("context", std::string("1")), context.value("key", std::string("mask:a")),
                                      context.value("name", std::string("Mask 1")),
                                      forms.at(context.value("form", std::string("fresh"))));
        } else if (step.contains("advance")) {
            sim().advance(step["advance"].get<double>());
        } else if (step.contains("record")) {
            const json& record = step["record"];
            static const std::map<std::string, Plugin::Record> names = {{"state", Plugin::Record::state},
                                                                        {"generation", Plugin::Record::generation},
                                                                        {"visualSelection", Plugin::Record::visualSelection}};
            auto& switches = plugin().switches(names.at(record.at("name").get<std::string>()));
            switches.staleBy = record.value("staleBy", 0.0);
            switches.trailingLineBreak = record.value("trailingLineBreak", false);
            switches.foreignGeneration = record.value("foreignGeneration", false);
            sim().advance(0.1);
        } else if (step.contains("photos")) {
            plugin().setSelectedCount(step["photos"].get<int>());
            plugin().setVisualSelectedCount(step["photos"].get<int>());
            sim().advance(0.1);
        } else if (step.contains("pluginState")) {
            const json& state = step["pluginState"];
            plugin().trackedState().busy = state.value("busy", false);
            plugin().trackedState().paused = state.value("paused", false);
            plugin().trackedState().error = state.value("error", std::string());
            sim().advance(0.1);
        } else if (step.contains("drawn")) {
            const json& drawn = step["drawn"];
            Labels::DrawnMasks masks;
            masks.scale = drawn.value("scale", 1.0);
            masks.identifier = drawn.value("identifier", std::string("right"));
            masks.sideInset = drawn.value("sideInset", 1.0);
            masks.checkBoxes = drawn.value("checkBoxes", 1);
            panels().showDrawnMasks(masks);
            panels().setCaptionFont(drawn.value("font", true));
        } else if (step.contains("newRun")) {
            plugin().startNewRun();
            sim().advance(0.1);
        }
    }
    void writeSelection(const json& text) {
        plugin().writeSelection(text.is_null() ? std::nullopt : std::optional<std::string>(text.get<std::string>()));
    }
    json click(const json& spec) {
        const std::string on = spec.at("on").get<std::string>();
        Point point = panels().drawnCaptionPoint();
        if (on != "@drawn") {
            auto node = panels().text(on, spec.value("occurrence", 0));
            if (!node) return json("no such text");
            const Rect ink = *panels().ink(node);
            point = spec.contains("dx") ? Point{ink.maxX() + spec["dx"].get<double>(), ink.midY()} : Point{ink.midX(), ink.midY()};
        }
        auto flagsOf = [](const json& list) {
            static const std::map<std::string, std::uint64_t> names = {
                {"shift", Flags::shift}, {"control", Flags::control}, {"option", Flags::option}, {"command", Flags::command}};
            std::uint64_t flags = 0;
            for (const auto& name : list) flags |= names.at(name.get<std::string>());
            return flags;
        };
        const std::uint64_t flags = flagsOf(spec.value("flags", json::array({"shift"})));
        auto send = [&](std::uint32_t type, Point at, std::uint64_t with) {
            SessionEvent event = SessionEvent::mouse(type, at);
            event.setFlags(with);
            return sim().eventStream().inject(event).delivered ? "passed" : "swallowed";
        };
        json observed{{"press", send(Type::leftMouseDown, point, flags)}};
        double held = spec.value("hold", 0.01);
        if (spec.contains("drags")) {
            json drags = json::array();
            for (const auto& offset : spec["drags"]) {
                sim().advance(0.01);
                held -= 0.01;
                drags.push_back(send(Type::leftMouseDragged, Point{point.x + offset[0].get<double>(), point.y + offset[1].get<double>()}, flags));
            }
            observed["drags"] = drags;
        }
        if (spec.contains("during")) perform(spec["during"]);
        sim().advance(std::max(held, 0.0));
        Point up = point;
        if (spec.contains("release")) up = Point{point.x + spec["release"][0].get<double>(), point.y + spec["release"][1].get<double>()};
        observed["release"] = send(Type::leftMouseUp, up, spec.contains("releaseFlags") ? flagsOf(spec["releaseFlags"]) : flags);
        sim().advance(0.01);
        return observed;
    }

    LightroomMenuService service_;
    std::shared_ptr<ShiftClickSyncMonitor> monitor_;
};

class ShiftClickScenarioTest : public ShiftClickDriver, public ::testing::WithParamInterface<std::string> {};

TEST_P(ShiftClickScenarioTest, Matches) {
    auto scenario = testing::loadScenario("shift-click", GetParam());
    testing::expectMatches(scenario, run(scenario.json));
}

KESTRUNE_SCENARIOS(ShiftClickScenarioTest, "shift-click");

TEST(ShiftClickScenarioFiles, AreFound) { EXPECT_FALSE(testing::scenarioNames("shift-click").empty()); }

}  // namespace
}  // namespace kestrune
