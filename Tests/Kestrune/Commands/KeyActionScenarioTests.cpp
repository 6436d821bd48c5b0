// The key-action scenarios: keys pressed in Lightroom, through the shared session tap and the
// key-action engine, on virtual time. Files in Tests/Scenarios/keyboard/.
//
// "setup" (every member optional):
//   "assignments"   the stored assignments in their stored form ("keyboard.assignments.v2")
//   "layout"        the selected keyboard layout's source id (default U.S.)
//   "language"      Lightroom's interface language: "en" (default), "de" or "ru"
//   "frontmost"     "lightroom" (default) or "finder"
//   "module", "tool"  Lightroom's module (default "develop") and tool (default none)
//   "focus"         "canvas" (default), "textField", "dialog" or "unreadable"
//   "context"       false: the plug-in wrote no keyboard-context record; a number: its age in seconds
//   "menusRead"     false: the menu catalog has not read Lightroom's menus (default true)
//   "menus"         menu switches: "disabled", "pressFails", "duplicated", "hidden", "otherModifiers"
//                   (lists of English item names, "Tools/Crop")
//   "generation"    the text of "Kestrune.tracked-generation"; "missing", or {"size": n} for an
//                   oversized file, or "directory"
//   "request"       a request file already there, {"age": seconds} (negative: dated in the future)
//   "photoIdentity" the tracked-edits service's photo identity
//   "trackedBusy"   the tracked-edits service is busy
//   "tapTimeout"    the session's tap time-out in seconds
//   "latency"       Lightroom's Accessibility latency in seconds
// "steps", each one of:
//   {"key": "down"|"up"|"repeat", "code": n, "flags": "shift+cmd"|number, "tag": true, "hold": true}
//                   hold: the main queue does not turn before the next step
//   {"advance": seconds}
//   {"activate": "finder"|"lightroom", "late": true}   late: the activation notice reaches the
//                                                       main queue only at the next step
//   {"disableTap": "timeout"|"userInput"}
//   {"focus": ...}, {"module": ...}, {"tool": ...}, {"photoIdentity": ...}, {"lastStep": ...}
//                   (a new module or tool is written to the context record, then 0.11 s pass)
//   {"menus": {...}}                                    new menu switches, the menus rebuilt (not read again)
//   {"latency": seconds}                                Lightroom's Accessibility latency from now on
//   {"terminate": true}                                 the application will terminate
// Observed (what "expect" may name):
//   "verdicts"    one per key step: "swallow", "pass", or "rewrite <code>[ <flags>][ tagged]"
//   "lightroom"   what Lightroom received: "<down|up|repeat> <code>[ <flags>][ tagged][ posted]"
//   "posts"       events posted to processes: "<process>: <event>"
//   "beeps"       system beeps
//   "menuPresses" Lightroom menu items pressed, by path
//   "request"     the lines of the plug-in key request, or null
//   "status"      the widget's status text and error flag
//   "log"         lines of the "ToolShortcut" log
//   "commands"    commands sent to the widget's command service (and "updateAI")
//   "syncs"       tracked-edits syncs: "recorded", "recordedNoMasks" or "all"
//   "widgetToggles" how often "Kestrune.toggleWidget" was posted
//   "tool"        Lightroom's tool at the end
//   "presses"     the engine's held presses: "<code>: <pid name>[ -> <target code> <flags>]"

#include "Support/PlatformTest.hpp"
#include "Support/ScenarioRunner.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Commands/KeyboardActionController.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"
#include "Kestrune/EventMonitor/ShiftClickSyncMonitor.hpp"
#include "Kestrune/Foundation/KeyboardLayoutInfo.hpp"
#include "Kestrune/Foundation/ShellNotifications.hpp"
#include "Kestrune/Analytics/AnalyticsBench.hpp"
#include "Kestrune/Widget/LightroomMenuService.hpp"
#include "Kestrune/Widget/TrackedEditsService.hpp"
#include "Platform/Files.hpp"

#include <thread>

namespace kestrune::testing {
namespace {

using nlohmann::json;

constexpr const char* kKeyActionGeneration = "5B0E1C55-9C1B-4D7A-8C6E-2F4A1D3B7E90";

std::uint64_t parseFlags(const json& value) {
    if (value.is_number_unsigned() || value.is_number_integer()) return value.get<std::uint64_t>();
    if (!value.is_string()) return 0;
    std::uint64_t flags = 0;
    std::string text = value.get<std::string>();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('+', start);
        std::string token = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (token == "caps") flags |= SessionEventFlags::capsLock;
        if (token == "shift") flags |= SessionEventFlags::shift;
        if (token == "ctrl") flags |= SessionEventFlags::control;
        if (token == "opt") flags |= SessionEventFlags::option;
        if (token == "cmd") flags |= SessionEventFlags::command;
        if (token == "fn") flags |= SessionEventFlags::function;
        if (token.rfind("0x", 0) == 0) flags |= std::stoull(token, nullptr, 16);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return flags;
}

std::string flagsText(std::uint64_t flags) {
    static const std::pair<std::uint64_t, const char*> names[] = {
        {SessionEventFlags::capsLock, "caps"}, {SessionEventFlags::shift, "shift"}, {SessionEventFlags::control, "ctrl"},
        {SessionEventFlags::option, "opt"},    {SessionEventFlags::command, "cmd"},  {SessionEventFlags::function, "fn"}};
    std::string text;
    for (const auto& [bit, name] : names) {
        if ((flags & bit) == 0) continue;
        if (!text.empty()) text += "+";
        text += name;
        flags &= ~bit;
    }
    if (flags != 0) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(flags));
        if (!text.empty()) text += "+";
        text += buffer;
    }
    return text;
}

std::string eventText(const SessionEvent& event, bool posted) {
    std::string kind = event.type() == SessionEventType::keyUp ? "up" : event.isAutorepeat() ? "repeat" : "down";
    std::string text = kind + " " + std::to_string(event.keyCode());
    if (event.flags() != 0) text += " " + flagsText(event.flags());
    if (event.isOwnEvent()) text += " tagged";
    if (posted) text += " posted";
    return text;
}

LightroomFocus focusNamed(const std::string& name) {
    if (name == "textField") return LightroomFocus::textField;
    if (name == "dialog") return LightroomFocus::dialog;
    if (name == "unreadable") return LightroomFocus::unreadableRole;
    return LightroomFocus::canvas;
}

class KeyActionScenarioTest : public ::testing::TestWithParam<std::string> {};

class KeyActionDriver {
public:
    explicit KeyActionDriver(const json& setup) : setup_(setup) {
        analytics_.run();
        KeyboardLayoutInfo::reset();
        auto& lightroom = sim_.lightroom();
        sim_.session().setTrusted(true, false);
        FrontmostTracker::shared();
        lightroom.install("14.1", {"en", "de", "ru"});
        lightroom.setAppleLanguages(std::vector<std::string>{setup.value("language", "en")});
        if (setup.contains("layout")) sim_.keyboardInputSources().select(setup["layout"].get<std::string>());
        module_ = setup.value("module", "develop");
        lightroom.setModule(module_);
        lightroom.setTool(setup.value("tool", ""));
        lightroom.setFocus(focusNamed(setup.value("focus", "canvas")));
        if (setup.contains("menus")) applyMenuSwitches(setup["menus"]);
        lightroom.start(true);
        if (setup.contains("latency")) lightroom.setLatency(setup["latency"].get<double>());
        if (setup.value("frontmost", "lightroom") == "finder") activate("finder", false);
        if (setup.contains("tapTimeout")) sim_.eventStream().setTapTimeout(setup["tapTimeout"].get<double>());

        if (setup.contains("assignments")) {
            std::string text = setup["assignments"].dump();
            sim_.defaults().set("keyboard.assignments.v2", PlistValue(PlistValue::Data(text.begin(), text.end())));
        }
        tracked_.currentPhotoIdentity = setup.value("photoIdentity", "");
        tracked_.busy = setup.value("trackedBusy", false);
        writeGeneration();
        writeContext();
        if (setup.contains("request")) {
            auto path = exchange() / KeyboardActionController::kRequestFileName;
            Files::writeAtomically(path, "v2\nold\n");
            Files::setModificationDate(path, sim_.clock().now() - setup["request"]["age"].get<double>());
        }

        monitor_ = ShiftClickSyncMonitor::make(service_, tracked_);
        monitor_->start();
        observers_.push_back(sim_.platform().notifications.addObserver(
            ShellNotifications::kestruneToggleWidget, nullptr, DeliveryQueue::main, [this](const Notification&) { ++widgetToggles_; }));
        if (setup.value("menusRead", true)) observeModule();
        sim_.settle();
        lightroom.menus().clearPresses();
        sim_.eventStream().clearRecords();
    }

    ~KeyActionDriver() { KeyboardLayoutInfo::reset(); }

    void run(const json& steps) {
        for (const auto& step : steps) {
            if (step.contains("key")) {
                press(step);
                if (step.value("hold", false)) continue;
            } else if (step.contains("menus")) {
                applyMenuSwitches(step["menus"]);
                sim_.lightroom().menus().rebuild();
            } else if (step.contains("advance")) {
                sim_.advance(step["advance"].get<double>());
                writeContext();
            } else if (step.contains("activate")) {
                activate(step["activate"].get<std::string>(), step.value("late", false));
                if (step.value("late", false)) continue;
            } else if (step.contains("disableTap")) {
                sim_.eventStream().disableTap(monitor_->clickEventTap, step["disableTap"] == "userInput");
            } else if (step.contains("focus")) {
                sim_.lightroom().setFocus(focusNamed(step["focus"].get<std::string>()));
            } else if (step.contains("module")) {
                module_ = step["module"].get<std::string>();
                sim_.lightroom().setModule(module_);
                contextChanged();
                observeModule();
            } else if (step.contains("tool")) {
                sim_.lightroom().setTool(step["tool"].get<std::string>());
                contextChanged();
            } else if (step.contains("photoIdentity")) {
                tracked_.currentPhotoIdentity = step["photoIdentity"].get<std::string>();
            } else if (step.contains("latency")) {
                sim_.lightroom().setLatency(step["latency"].get<double>());
            } else if (step.contains("lastStep")) {
                sim_.lightroom().menus().setLastStep(step["lastStep"].get<std::string>());
            } else if (step.contains("terminate")) {
                sim_.platform().notifications.post(kApplicationWillTerminateNotification);
            } else {
                ADD_FAILURE() << "unknown step " << step.dump();
            }
            sim_.settle();
            takeCommand();
        }
        sim_.settle();
        takeCommand();
    }

    json observed() {
        json result;
        result["verdicts"] = verdicts_;
        json received = json::array();
        for (const auto& entry : sim_.eventStream().received(sim_.lightroom().pid())) {
            if (SessionEventType::isKey(entry.event.type())) received.push_back(eventText(entry.event, entry.posted));
        }
        result["lightroom"] = received;
        json posts = json::array();
        for (const auto& post : sim_.eventStream().posts()) posts.push_back(processName(post.pid) + ": " + eventText(post.event, false));
        result["posts"] = posts;
        result["beeps"] = sim_.session().beepCount();
        result["menuPresses"] = sim_.lightroom().menus().presses();
        auto request = Files::readRegularFile(exchange() / KeyboardActionController::kRequestFileName, 4096);
        if (request && *request != "v2\nold\n") {
            json lines = json::array();
            std::size_t start = 0;
            for (std::size_t end; (end = request->find('\n', start)) != std::string::npos; start = end + 1) {
                lines.push_back(request->substr(start, end - start));
            }
            if (start < request->size()) lines.push_back("(unterminated) " + request->substr(start));
            result["request"] = lines;
        } else {
            result["request"] = nullptr;
        }
        result["status"] = json{{"text", service_.status.get()}, {"isError", service_.isError.get()}};
        json log = json::array();
        for (const auto& record : sim_.logRecords()) {
            if (record.category == "ToolShortcut") log.push_back(record.message);
        }
        result["log"] = log;
        result["commands"] = commands_;
        json syncs = json::array();
        for (const auto& sync : analytics_.queued({AnalyticsName::syncAttempted})) {
            if (sync.outcome == AnalyticsOutcome::started) syncs.push_back(sync.action == AnalyticsAction::allSync ? "all" : "recorded");
        }
        result["syncs"] = syncs;
        result["widgetToggles"] = widgetToggles_;
        result["tool"] = sim_.lightroom().tool();
        json presses = json::array();
        for (const auto& [code, press] : KeyboardActionController::shared().presses()) {
            std::string text = std::to_string(code) + ": " + processName(press.pid);
            if (press.target) {
                text += " -> " + std::to_string(press.target->keyCode);
                if (press.target->modifiers != 0) text += " " + flagsText(press.target->modifiers);
            }
            presses.push_back(text);
        }
        result["presses"] = presses;
        return result;
    }

private:
    std::filesystem::path exchange() const { return sim_.home().pluginExchange(); }

    std::string processName(int pid) {
        if (pid == sim_.lightroom().pid()) return "lightroom";
        if (auto finder = sim_.session().findRunning(SimulatedSession::kFinderBundleIdentifier);
            finder && finder->processIdentifier() == pid) {
            return "finder";
        }
        return std::to_string(pid);
    }

    void activate(const std::string& name, bool late) {
        auto app = name == "finder" ? sim_.session().findRunning(SimulatedSession::kFinderBundleIdentifier)
                                    : sim_.lightroom().application();
        if (!late) {
            sim_.session().activateApplication(app);
            return;
        }
        // Posted off the main thread: the tracker sees it at once, main-queue observers only
        // on the main queue's next turn.
        std::thread([this, app] { sim_.session().activateApplication(app); }).join();
    }

    void applyMenuSwitches(const json& menus) {
        auto& switches = sim_.lightroom().menus().switches();
        const std::pair<const char*, std::set<std::string>*> lists[] = {
            {"disabled", &switches.disabled},     {"pressFails", &switches.pressFails},
            {"duplicated", &switches.duplicated}, {"hidden", &switches.hidden},
            {"otherModifiers", &switches.otherModifiers}};
        for (const auto& [name, set] : lists) {
            for (const auto& item : menus.value(name, json::array())) set->insert(item.get<std::string>());
        }
    }

    void observeModule() {
        NativeKeyboardMenuCatalog::shared().observeModule(sim_.lightroom().pid(), module_);
        sim_.settle();
    }

    void writeGeneration() {
        Files::createDirectory(exchange());
        auto path = exchange() / "Kestrune.tracked-generation";
        const json& generation = setup_.contains("generation") ? setup_["generation"] : json(kKeyActionGeneration);
        if (generation.is_object()) {
            Files::writeAtomically(path, std::string(generation["size"].get<std::size_t>(), ' ') + kKeyActionGeneration);
        } else if (generation == "missing") {
            return;
        } else if (generation == "directory") {
            Files::createDirectory(path);
        } else {
            Files::writeAtomically(path, generation.get<std::string>());
        }
    }

    void writeContext() {
        // The plug-in's module record, which the widget's commands check for Develop.
        Files::writeAtomically(exchange() / "Kestrune.tracked-module",
                               "develop-module-v1\n" + std::string(kKeyActionGeneration) + "\n" +
                                   KeyboardActionController::timeText(sim_.clock().now()) + "\n" + module_);
        if (setup_.contains("context") && setup_["context"] == false) return;
        double age = setup_.contains("context") && setup_["context"].is_number() ? setup_["context"].get<double>() : 0;
        std::string text = "keyboard-context-v1\n" + std::string(kKeyActionGeneration) + "\n" +
                           KeyboardActionController::timeText(sim_.clock().now() - age) + "\n" + module_ + "\n" +
                           sim_.lightroom().tool();
        Files::writeAtomically(exchange() / "Kestrune.tracked-keyboard-context", text);
    }

    // What the plug-in does with a command: takes its line and deletes the file.
    void takeCommand() {
        auto path = exchange() / "Kestrune.command";
        auto text = Files::readRegularFile(path, 4096);
        if (!text) return;
        commands_.push_back(text->substr(0, text->find('\n')));
        std::filesystem::remove(path);
    }

    // The plug-in writes the new context; readers see it once their 0.1 s cache has passed.
    void contextChanged() {
        writeContext();
        sim_.advance(0.11);
    }

    void press(const json& step) {
        const std::string kind = step["key"].get<std::string>();
        SessionEvent event = SessionEvent::keyboard(step["code"].get<std::uint16_t>(), kind != "up");
        if (kind == "repeat") event.setIntegerField(SessionEventField::keyboardAutorepeat, 1);
        event.setFlags(parseFlags(step.value("flags", json(0))));
        if (step.value("tag", false)) event.setIntegerField(SessionEventField::sourceUserData, kOwnEventTag);
        event.setUnicodeString(u"x");
        const SessionEvent before = event;
        auto injected = sim_.eventStream().inject(event);
        if (!injected.delivered) {
            verdicts_.push_back("swallow");
        } else if (injected.event.keyCode() == before.keyCode() && injected.event.flags() == before.flags() &&
                   injected.event.isOwnEvent() == before.isOwnEvent()) {
            verdicts_.push_back("pass");
        } else {
            std::string text = "rewrite " + std::to_string(injected.event.keyCode());
            if (injected.event.flags() != 0) text += " " + flagsText(injected.event.flags());
            if (injected.event.isOwnEvent()) text += " tagged";
            if (!injected.event.unicodeString().empty()) text += " with text";
            verdicts_.push_back(text);
        }
    }

    json setup_;
    SimulatedPlatform sim_;
    testing::AnalyticsBench analytics_{sim_};
    std::string module_;
    LightroomMenuService service_;
    TrackedEditsService tracked_;
    std::shared_ptr<ShiftClickSyncMonitor> monitor_;
    std::vector<ObserverHandle> observers_;
    json verdicts_ = json::array();
    json commands_ = json::array();
    int widgetToggles_ = 0;
};

TEST_P(KeyActionScenarioTest, Runs) {
    Scenario scenario = loadScenario("keyboard", GetParam());
    KeyActionDriver driver(scenario.json.value("setup", json::object()));
    driver.run(scenario.json.value("steps", json::array()));
    expectMatches(scenario, driver.observed());
}

KESTRUNE_SCENARIOS(KeyActionScenarioTest, "keyboard");

}  // namespace
}  // namespace kestrune::testing
