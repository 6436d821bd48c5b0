// The brush size and feather scrubs on virtual time: keys and mouse moves through the shared
// session tap, Lightroom's brush panel written through Accessibility. Files in
// Tests/Scenarios/brush/.
//
// "setup" (every member optional):
//   "tool"        Lightroom's Develop tool: "masking" (default) or "dust", or another
//   "language"    Lightroom's interface language (default "en")
//   "settings"    stored user defaults; both scrubs are switched on unless these say otherwise
//   "panel"       brush panel switches: "treeWalkOnly", "featherHidden", "captionText" ("title",
//                 "titleWithOtherValue"), "offset", "writeLatency", "writeError" (true), "maskingStep"
//   "values"      raw slider values of the shown panel by row, {"Size": 0.4}
//   "focus"       "canvas" (default), "textField" or "unreadable"
//   "latency"     Lightroom's Accessibility latency in seconds
//   "pointer"     where the pointer rests: [x, y] (default a point of the photo area)
//   "banner"      an own click-through panel over the pointer (as the hold banner is)
//   "warm"        seconds the scrubs run before the steps (default 0.5)
// "steps", each one of:
//   {"key": "down"|"up"|"repeat", "code": n, "flags": "shift"|…, "hold": true}
//   {"move": [dx, dy], "flags": …, "hold": true}   a mouse move by that much from where the pointer is
//   {"moveTo": [x, y]}                  the pointer moves there (the scrubs see a mouse move)
//   {"flags": "shift"|""}               a modifier change
//   {"click": "left"|"right"|"other"}  a mouse button goes down; {"mouseUp": …}, {"drag": …}
//   {"advance": seconds}                {"tool": name}       {"setting": {...}}
//   {"context": bool}                   the plug-in stops (or goes on) writing its keyboard-context record
//   {"releaseKey": code}                the key goes up without any event reaching the tap
//   {"hidFlags": "shift"|""}            modifiers held in the hardware only
//   {"warpFails": bool}                 the system refuses to move the pointer
//   {"activate": "finder"|"lightroom"}  {"correctionBegins": true}   {"invalidate": reason}
//   {"disableTap": true}                {"panel": {...}} (switches, the panel rebuilt)
//   {"values": {...}}                   Lightroom changes its sliders
// Observed:
//   "verdicts"  one per key, mouse and modifier step: "swallow" or "pass"
//   "writes"    the values Lightroom was given, in order: "<row> <raw value>"
//   "banner"    per scrub, what its banner showed in order: "<caption> <counter>" or "hidden"
//   "pointer"   where the pointer is at the end; "warps" how many warps were asked for
//   "lightroom" the keys Lightroom received: "<down|up|repeat> <code>[ tagged]"
//   "log"       the lines of the "BrushPress" log
//   "size", "feather"  each scrub's state: "running", "arming", "generation", "ownedKey", "target"
//   "values"    the raw values of the shown panel at the end
//   "cursorHold" the cursor hold's state and why it last ended, and "detaches": how often the
//               pointer was detached from the mouse (once per engaged hold)

#include "Support/PlatformTest.hpp"
#include "Support/ScenarioRunner.hpp"

#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Commands/KeyboardActionController.hpp"
#include "Kestrune/Corrections/BrushSizeScrubController.hpp"
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Foundation/KeyboardLayoutInfo.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/Files.hpp"

#include <cmath>
#include <cstdio>

namespace kestrune::testing {
namespace {

using nlohmann::json;
namespace Type = SessionEventType;

constexpr const char* kScrubGeneration = "5B0E1C55-9C1B-4D7A-8C6E-2F4A1D3B7E90";

std::uint64_t flagsOf(const json& value) {
    if (!value.is_string()) return 0;
    std::uint64_t flags = 0;
    const std::string text = value.get<std::string>();
    if (text.find("shift") != std::string::npos) flags |= SessionEventFlags::shift;
    if (text.find("ctrl") != std::string::npos) flags |= SessionEventFlags::control;
    if (text.find("opt") != std::string::npos) flags |= SessionEventFlags::option;
    if (text.find("cmd") != std::string::npos) flags |= SessionEventFlags::command;
    if (text.find("caps") != std::string::npos) flags |= SessionEventFlags::capsLock;
    return flags;
}

PlistValue scalarPlistOf(const json& value) {
    if (value.is_boolean()) return PlistValue(value.get<bool>());
    if (value.is_number_integer()) return PlistValue(value.get<std::int64_t>());
    if (value.is_number()) return PlistValue(value.get<double>());
    return PlistValue(value.get<std::string>());
}

std::string number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4g", value);
    return buffer;
}

class BrushScrubScenarioTest : public ::testing::TestWithParam<std::string> {};

class BrushScrubDriver {
public:
    explicit BrushScrubDriver(const json& setup) {
        KeyboardLayoutInfo::reset();
        auto& lightroom = sim_.lightroom();
        sim_.session().setTrusted(true, false);
        FrontmostTracker::shared();
        lightroom.install("14.1", {"en", "de"});
        lightroom.setAppleLanguages(std::vector<std::string>{setup.value("language", "en")});
        lightroom.setModule("develop");
        tool_ = setup.value("tool", "masking");
        lightroom.setTool(tool_);
        const std::string focus = setup.value("focus", "canvas");
        if (focus == "textField") lightroom.setFocus(LightroomFocus::textField);
        if (focus == "unreadable") lightroom.setFocus(LightroomFocus::unreadableRole);
        applyPanel(setup.value("panel", json::object()));
        lightroom.start(true);
        applyValues(setup.value("values", json::object()));
        if (setup.contains("latency")) lightroom.setLatency(setup["latency"].get<double>());
        sim_.defaults().set("brushSizeScrubEnabled", PlistValue(true));
        sim_.defaults().set("brushFeatherScrubEnabled", PlistValue(true));
        const json settings = setup.value("settings", json::object());
        for (const auto& [key, value] : settings.items()) sim_.defaults().set(key, scalarPlistOf(value));
        const Rect main = lightroom.mainWindowFrame();
        Point pointer{main.minX() + 600, main.minY() + 400};
        if (setup.contains("pointer")) pointer = Point{setup["pointer"][0].get<double>(), setup["pointer"][1].get<double>()};
        sim_.windowServer().setPointerLocation(pointer);
        if (setup.value("banner", false)) {
            OwnWindow banner;
            banner.frame = Rect(pointer.x - 90, pointer.y - 21, 180, 42);
            banner.level = 3;
            banner.ignoresMouseEvents = true;
            sim_.windowServer().addOwnWindow(banner);
        }
        writeContext();

        monitor_ = ShiftClickSyncMonitor::make(service_, tracked_);
        monitor_->start();
        BrushSizeScrubController::shared().start();
        BrushSizeScrubController::feather().start();
        for (auto* controller : {&BrushSizeScrubController::shared(), &BrushSizeScrubController::feather()}) {
            // Every change the banner shows, next to the window that draws it.
            auto& banner = controller->banner();
            auto& shown = controller->featherMode() ? featherBanner_ : sizeBanner_;
            banner.onChange = [&banner, &shown, drawn = banner.onChange] {
                if (drawn) drawn();
                const auto& content = banner.content();
                const std::string now = banner.isVisible() ? content.title.text + " " + content.counter.text : "hidden";
                if (now != (shown.empty() ? std::string("hidden") : shown.back())) shown.push_back(now);
            };
        }
        sim_.settle();
        advance(setup.value("warm", 0.5));
        sim_.eventStream().clearRecords();
        lightroom.brushPanel().clearWrites();
    }

    ~BrushScrubDriver() { KeyboardLayoutInfo::reset(); }

    void run(const json& steps) {
        for (const auto& step : steps) {
            bool hold = step.value("hold", false);
            if (step.contains("key")) {
                const std::string kind = step["key"].get<std::string>();
                SessionEvent event = SessionEvent::keyboard(step["code"].get<std::uint16_t>(), kind != "up");
                if (kind == "repeat") event.setIntegerField(SessionEventField::keyboardAutorepeat, 1);
                event.setFlags(flagsOf(step.value("flags", json())));
                inject(event);
            } else if (step.contains("move") || step.contains("moveTo")) {
                const Point from = sim_.windowServer().pointerLocation().value_or(Point{});
                Point to;
                if (step.contains("move")) {
                    to = Point{from.x + step["move"][0].get<double>(), from.y + step["move"][1].get<double>()};
                } else {
                    to = Point{step["moveTo"][0].get<double>(), step["moveTo"][1].get<double>()};
                }
                SessionEvent event = SessionEvent::mouse(Type::mouseMoved, to);
                event.setFlags(flagsOf(step.value("flags", json())));
                event.setDoubleField(SessionEventField::deltaX, to.x - from.x);
                event.setDoubleField(SessionEventField::deltaY, to.y - from.y);
                inject(event);
            } else if (step.contains("flags")) {
                SessionEvent event(Type::flagsChanged);
                event.setFlags(flagsOf(step["flags"]));
                inject(event);
            } else if (step.contains("click") || step.contains("mouseUp") || step.contains("drag")) {
                const char* which = step.contains("click") ? "click" : step.contains("mouseUp") ? "mouseUp" : "drag";
                const std::string button = step[which].get<std::string>();
                const int index = button == "left" ? 0 : button == "right" ? 1 : 2;
                const std::uint32_t types[3][3] = {{Type::leftMouseDown, Type::rightMouseDown, Type::otherMouseDown},
                                                   {Type::leftMouseUp, Type::rightMouseUp, Type::otherMouseUp},
                                                   {Type::leftMouseDragged, Type::rightMouseDragged, Type::otherMouseDragged}};
                const int kind = std::string(which) == "click" ? 0 : std::string(which) == "mouseUp" ? 1 : 2;
                SessionEvent event = SessionEvent::mouse(types[kind][index],
                                                         sim_.windowServer().pointerLocation().value_or(Point{}));
                event.setIntegerField(SessionEventField::buttonNumber, index);
                inject(event);
            } else if (step.contains("advance")) {
                advance(step["advance"].get<double>());
            } else if (step.contains("tool")) {
                tool_ = step["tool"].get<std::string>();
                sim_.lightroom().setTool(tool_);
                writeContext();
                sim_.advance(0.11);  // readers see the new record once their cache has passed
            } else if (step.contains("context")) {
                contextWritten_ = step["context"].get<bool>();
                if (!contextWritten_) std::filesystem::remove(sim_.home().pluginExchange() / "Kestrune.tracked-keyboard-context");
                writeContext();
                sim_.advance(0.11);
            } else if (step.contains("setting")) {
                for (const auto& [key, value] : step["setting"].items()) sim_.defaults().set(key, scalarPlistOf(value));
            } else if (step.contains("releaseKey")) {
                sim_.eventStream().setKeyState(step["releaseKey"].get<std::uint16_t>(), false, false);
            } else if (step.contains("warpFails")) {
                sim_.eventStream().setWarpFails(step["warpFails"].get<bool>());
            } else if (step.contains("hidFlags")) {
                sim_.eventStream().setHIDFlags(flagsOf(step["hidFlags"]));
            } else if (step.contains("activate")) {
                auto app = step["activate"] == "finder"
                               ? sim_.session().findRunning(SimulatedSession::kFinderBundleIdentifier)
                               : sim_.lightroom().application();
                sim_.session().activateApplication(app);
            } else if (step.contains("correctionBegins")) {
                static const int otherCorrection = 0;
                sim_.platform().notifications.post(CompanionModel::kWillBegin, &otherCorrection);
            } else if (step.contains("invalidate")) {
                BrushSizeScrubController::shared().invalidate(step["invalidate"].get<std::string>());
                BrushSizeScrubController::feather().invalidate(step["invalidate"].get<std::string>());
            } else if (step.contains("disableTap")) {
                sim_.eventStream().disableTap(monitor_->clickEventTap, false);
            } else if (step.contains("panel")) {
                applyPanel(step["panel"]);
                sim_.lightroom().brushPanel().rebuild();
            } else if (step.contains("values")) {
                applyValues(step["values"]);
            } else {
                ADD_FAILURE() << "unknown step " << step.dump();
            }
            if (!hold) sim_.settle();
        }
        sim_.settle();
    }

    json observed() {
        json result;
        result["verdicts"] = verdicts_;
        json writes = json::array();
        for (const auto& write : sim_.lightroom().brushPanel().writes()) writes.push_back(write.row + " " + number(write.requested));
        result["writes"] = writes;
        for (auto* controller : {&BrushSizeScrubController::shared(), &BrushSizeScrubController::feather()}) {
            const char* name = controller->featherMode() ? "feather" : "size";
            result["banner"][name] = controller->featherMode() ? featherBanner_ : sizeBanner_;
            result[name] = json{{"running", controller->isRunning()},
                                {"arming", controller->isArming()},
                                {"generation", controller->generation()},
                                {"ownedKey", controller->keys().ownedKey() ? json(*controller->keys().ownedKey()) : json()},
                                {"target", controller->currentTarget() ? json(number(*controller->currentTarget())) : json()}};
        }
        const Point pointer = sim_.windowServer().pointerLocation().value_or(Point{});
        result["pointer"] = json::array({pointer.x, pointer.y});
        result["warps"] = sim_.eventStream().warps().size();
        json received = json::array();
        for (const auto& entry : sim_.eventStream().received(sim_.lightroom().pid())) {
            if (!Type::isKey(entry.event.type())) continue;
            std::string kind = entry.event.type() == Type::keyUp ? "up" : entry.event.isAutorepeat() ? "repeat" : "down";
            received.push_back(kind + " " + std::to_string(entry.event.keyCode()) + (entry.event.isOwnEvent() ? " tagged" : ""));
        }
        result["lightroom"] = received;
        json log = json::array();
        for (const auto& record : sim_.logRecords()) {
            if (record.category == "BrushPress") log.push_back(record.message);
        }
        result["log"] = log;
        json values = json::object();
        auto& panel = sim_.lightroom().brushPanel();
        for (const char* row : {"Size", "Feather", "Flow", "Density", "Opacity"}) {
            if (panel.sliderNode(row)) values[row] = number(panel.value(panel.shownTool(), row));
        }
        result["values"] = values;
        const auto& hold = ForegroundCursorHold::shared().controller();
        result["cursorHold"] = json{{"state", CursorHoldController::toString(hold.state())},
                                    {"lastEndReason", hold.lastEndReason()},
                                    {"detaches", sim_.eventStream().detachCount()}};
        return result;
    }

private:
    void inject(const SessionEvent& event) {
        auto injected = sim_.eventStream().inject(event);
        verdicts_.push_back(injected.delivered ? "pass" : "swallow");
    }
    // Time passes; the plug-in keeps its keyboard-context record fresh.
    void advance(double seconds) {
        for (double left = seconds; left > 1e-9; left -= 0.25) {
            sim_.advance(std::min(left, 0.25));
            writeContext();
        }
    }
    void writeContext() {
        if (!contextWritten_) return;
        auto exchange = sim_.home().pluginExchange();
        Files::createDirectory(exchange);
        Files::writeAtomically(exchange / "Kestrune.tracked-generation", kScrubGeneration);
        Files::writeAtomically(exchange / "Kestrune.tracked-keyboard-context",
                               "keyboard-context-v1\n" + std::string(kScrubGeneration) + "\n" +
                                   KeyboardActionController::timeText(sim_.clock().now()) + "\ndevelop\n" + tool_);
    }
    void applyPanel(const json& switches) {
        auto& panel = sim_.lightroom().brushPanel().switches();
        panel.treeWalkOnly = switches.value("treeWalkOnly", panel.treeWalkOnly);
        panel.featherHidden = switches.value("featherHidden", panel.featherHidden);
        panel.offset = switches.value("offset", panel.offset);
        panel.writeLatency = switches.value("writeLatency", panel.writeLatency);
        panel.maskingStep = switches.value("maskingStep", panel.maskingStep);
        if (switches.contains("writeError")) {
            panel.writeError = switches["writeError"].get<bool>() ? kAXErrorCannotComplete : kAXErrorSuccess;
        }
        if (switches.contains("captionText")) {
            const std::string text = switches["captionText"].get<std::string>();
            panel.captionText = text == "title"                 ? SimulatedLightroomBrushPanel::CaptionText::title
                                : text == "titleWithOtherValue" ? SimulatedLightroomBrushPanel::CaptionText::titleWithOtherValue
                                                                : SimulatedLightroomBrushPanel::CaptionText::value;
        }
    }
    void applyValues(const json& values) {
        for (const auto& [row, value] : values.items()) sim_.lightroom().brushPanel().setValue(tool_, row, value.get<double>());
    }

    SimulatedPlatform sim_;
    std::string tool_;
    bool contextWritten_ = true;
    LightroomMenuService service_;
    TrackedEditsService tracked_;
    std::shared_ptr<ShiftClickSyncMonitor> monitor_;
    json verdicts_ = json::array();
    std::vector<std::string> sizeBanner_;
    std::vector<std::string> featherBanner_;
};

TEST_P(BrushScrubScenarioTest, Runs) {
    Scenario scenario = loadScenario("brush", GetParam());
    BrushScrubDriver driver(scenario.json.value("setup", json::object()));
    driver.run(scenario.json.value("steps", json::array()));
    expectMatches(scenario, driver.observed());
}

KESTRUNE_SCENARIOS(BrushScrubScenarioTest, "brush");

}  // namespace
}  // namespace kestrune::testing
