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
// "setup": {"layout": "develop" | "mask" (the mask panel of "Mask 1"), "selection": text or null (none)}
// "steps": each one of
//   {"click": {"on": text or resource key, "occurrence": n, "dx": points right of the ink's right
//              edge (default: the ink's middle), "flags": ["shift", "option", …]}}
//              a press, 0.01 s, its release
//   {"selection": text or null, "age": s}   the plug-in writes its selection count (age: then time passes)
//   {"maskContext": {"context": n, "key": k, "name": text, "form": "fresh" | "stale" | "ahead" |
//                    "trailingBreak" | "missing"}}
//   {"advance": s}
// Observed: "clicks" (for each click whether the press and the release reached Lightroom),
// "commands" (the sync lines the plug-in took), "messages" (texts put into the relative panel).
class ShiftClickDriver : public testing::TrackedEditsTest {
public:
    json run(const json& scenario) {
        const json setup = scenario.value("setup", json::object());
        panels().show(setup.value("layout", std::string("develop")) == "mask" ? Labels::maskLayout("Mask 1")
                                                                               : Labels::defaultLayout());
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
            } else if (step.contains("selection")) {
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
            }
        }
        sim().advance(0.25);
        json commands = json::array();
        for (const auto& command : plugin().commands()) {
            if (command.rfind("sync:", 0) == 0) commands.push_back(command);
        }
        return json{{"clicks", clicks}, {"commands", commands}, {"messages", messages}};
    }

private:
    Labels& panels() { return lightroom().developLabels(); }
    void writeSelection(const json& text) {
        plugin().writeSelection(text.is_null() ? std::nullopt : std::optional<std::string>(text.get<std::string>()));
    }
    json click(const json& spec) {
        auto node = panels().text(spec.at("on").get<std::string>(), spec.value("occurrence", 0));
        if (!node) return json("no such text");
        const Rect ink = *panels().ink(node);
        const Point point = spec.contains("dx") ? Point{ink.maxX() + spec["dx"].get<double>(), ink.midY()}
                                                : Point{ink.midX(), ink.midY()};
        std::uint64_t flags = 0;
        static const std::map<std::string, std::uint64_t> names = {
            {"shift", Flags::shift}, {"control", Flags::control}, {"option", Flags::option}, {"command", Flags::command}};
        for (const auto& name : spec.value("flags", json::array({"shift"}))) flags |= names.at(name.get<std::string>());
        auto send = [&](std::uint32_t type) {
            SessionEvent event = SessionEvent::mouse(type, point);
            event.setFlags(flags);
            return sim().eventStream().inject(event).delivered;
        };
        const bool press = send(Type::leftMouseDown);
        sim().advance(0.01);
        const bool release = send(Type::leftMouseUp);
        sim().advance(0.01);
        return json{{"press", press ? "passed" : "swallowed"}, {"release", release ? "passed" : "swallowed"}};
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
