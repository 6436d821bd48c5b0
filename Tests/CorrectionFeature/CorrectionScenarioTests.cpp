// The hold-correction scenarios: the exposure, white-balance and crop corrections driven through
// their facade on virtual time, with the simulated Lightroom, its Develop photos and the plug-in's
// correction module in-process. Files in Tests/Scenarios/corrections/.
//
// "setup" (every member optional):
//   "correction"     "exposure" (default), "whiteBalance" or "crop"
//   "language"       Lightroom's interface language: "en" (default) or "de"
//   "module"         Lightroom's module (default "develop")
//   "focus"          "canvas" (default), "textField" or "dialog"
//   "defaults"       user defaults to store first (Booleans, numbers, texts; {"data": text} for data)
//   "switches"       the correction module's switches (names of SimulatedCorrectionModule::Switches)
//   "sensitivity"    units per EV (default 200); crop: sensitivity × 0.0625 points per degree
//   "crossMode", "toggleKey"   the white-balance cross mode, the crop toggle key
//   "activationDelay" seconds the application's own activation takes; null: it never lands
//   "returnDelay"    seconds an activation of Lightroom asked for by the application takes to land
//   "toolOverlay"    Lightroom's Tool Overlay mode at the start ("auto", "always", "selected", "never")
//   "enable"         false: the correction is not switched on
// "steps", each one of:
//   {"wait": seconds}                         time passes
//   {"down": key} {"up": key} {"repeat": key} a key ("W", "E", "X", "Esc", "Right", "Tab", "K", a code),
//                                             with "flags": "cmd"/"shift"/…
//   {"silentUp": key}                         the key goes up, its key-up never reaches the taps
//   {"move": [dx, dy]}                        the mouse moves (deltas in points, down positive)
//   {"mouseDown": "left"|"right"} {"mouseUp": …} {"drag": [dx, dy]} {"scroll": true} {"magnify": true}
//   {"switches": {...}}                       the module's switches from now on
//   {"restartModule": true}                   the module starts a new run (new generation)
//   {"editable": false}                       Lightroom's photo is not editable (Reset disabled)
//   {"responding": false}                     Lightroom does not answer Accessibility messages
//   {"focus": …} {"module": …} {"mask": true} Lightroom's focus, module, selected mask
//   {"activate": "finder"|"lightroom"}        another application (or Lightroom) comes to the front
//   {"toggleLock": true}                      the application locks or unlocks the mode
//   {"trusted": bool}                         the Accessibility permission (no notice)
//   {"disableTap": "timeout"|"userInput"}     the system switches the exposure/white-balance tap off
//   {"enable": bool} {"shutdown": true} {"sleep": true}
//   {"otherCorrection": true}                 another hold correction announces its beginning
//   {"mark": name}                            a snapshot of the observed state under "marks"
// Observed (what "expect" may name):
//   "requests"    the phase words the module took in, repeats collapsed
//   "sessions"    how many different sessions those requests named
//   "lastTotal"   the last total the module took in (six decimals); "lastTint" likewise
//   "photo"       Lightroom's photo: "owner", "exposure", "temperature", "tint", "angle" (four decimals)
//   "lightroom"   key events that reached Lightroom ("down 13", "up 124 tagged"), and "moves": mouse
//                 moves that reached it with a delta, "clicks": button events that reached it
//   "published"   the facade's "enabled", "locked", "message", "value"
//   "banner"      "visible", "title", "counter" (crop: the mode text and the angle)
//   "toolOverlay" Lightroom's mode at the end, and "selections": the modes selected, in order
//   "recovery"    the mask-overlay recovery record, or null
//   "client"      the last word of the client file; "axis" (white balance)
//   "intents", "closes"  crop: the intent modes the module read, the close files
//   "cursorHold"  the cursor hold's state and last end reason
//   "pointer"     whether the pointer is attached to the mouse; "detaches": how often it was detached
//   "log"         for each line "expect" names under "log", the line when it was logged, else
//                 "missing: " and the line
//   "marks"       the snapshots, by name

#include "Support/PlatformTest.hpp"
#include "Support/ScenarioRunner.hpp"

#include "CorrectionFeature/EmbeddedCorrectionControl.hpp"
#include "CorrectionFeature/ForegroundCursorHold.hpp"
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "CorrectionFeature/MaskPresentationController.hpp"
#include "Platform/Files.hpp"
#include "Simulator/SimulatedCorrectionModule.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <set>

namespace kestrune::testing {
namespace {

using nlohmann::json;
using Mode = SimulatedCorrectionModule::Mode;

std::uint16_t keyCode(const json& value) {
    if (value.is_number()) return value.get<std::uint16_t>();
    const std::string name = value.get<std::string>();
    const std::pair<const char*, std::uint16_t> names[] = {
        {"W", 13}, {"E", 14}, {"X", 7}, {"K", 40}, {"S", 1}, {"Esc", 53}, {"Tab", 48}, {"Left", 123},
        {"Right", 124}, {"Down", 125}, {"Up", 126}, {"Grave", 50}, {"Fn", 63}, {"Shift", 56}};
    for (const auto& [text, code] : names) {
        if (name == text) return code;
    }
    ADD_FAILURE() << "unknown key " << name;
    return 0;
}

std::uint64_t flagsOf(const json& step) {
    if (!step.contains("flags")) return 0;
    const std::string text = step["flags"].get<std::string>();
    std::uint64_t flags = 0;
    if (text.find("shift") != std::string::npos) flags |= SessionEventFlags::shift;
    if (text.find("cmd") != std::string::npos) flags |= SessionEventFlags::command;
    if (text.find("opt") != std::string::npos) flags |= SessionEventFlags::option;
    if (text.find("ctrl") != std::string::npos) flags |= SessionEventFlags::control;
    return flags;
}

std::string decimals(double value, int places) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
    std::string text(buffer, end);
    return text == "-0.0000" || text == "-0.000000" ? text.substr(1) : text;
}

LightroomFocus focusNamed(const std::string& name) {
    if (name == "textField") return LightroomFocus::textField;
    if (name == "dialog") return LightroomFocus::dialog;
    return LightroomFocus::canvas;
}

SimulatedLightroomDevelop::ToolOverlay overlayNamed(const std::string& name) {
    if (name == "always") return SimulatedLightroomDevelop::ToolOverlay::always;
    if (name == "selected") return SimulatedLightroomDevelop::ToolOverlay::selected;
    if (name == "never") return SimulatedLightroomDevelop::ToolOverlay::never;
    return SimulatedLightroomDevelop::ToolOverlay::autoShow;
}

void applySwitches(SimulatedCorrectionModule::Switches& switches, const json& values) {
    for (const auto& [name, value] : values.items()) {
        if (name == "silent") switches.silent = value.get<bool>();
        else if (name == "staleBy") switches.staleBy = value.get<double>();
        else if (name == "malformed") switches.malformed = value.get<bool>();
        else if (name == "oversized") switches.oversized = value.get<bool>();
        else if (name == "generationLineBreak") switches.generationLineBreak = value.get<bool>();
        else if (name == "phase") switches.phase = value.is_null() ? std::nullopt : std::optional<std::string>(value.get<std::string>());
        else if (name == "inputMode") switches.inputMode = value.is_null() ? std::nullopt : std::optional<std::string>(value.get<std::string>());
        else if (name == "message") switches.message = value.is_null() ? std::nullopt : std::optional<std::string>(value.get<std::string>());
        else if (name == "acknowledgementDelay") switches.acknowledgementDelay = value.get<double>();
        else if (name == "freeDrag") switches.freeDrag = value.get<bool>();
        else if (name == "ignoresSessions") switches.ignoresSessions = value.get<bool>();
        else ADD_FAILURE() << "unknown switch " << name;
    }
}

class CorrectionScenarioTest : public ::testing::TestWithParam<std::string> {
protected:
    json run(const json& scenario) {
        const json setup = scenario.value("setup", json::object());
        const std::string correction = setup.value("correction", "exposure");
        const Mode mode = correction == "crop" ? Mode::crop : correction == "whiteBalance" ? Mode::whiteBalance : Mode::exposure;
        const json defaults = setup.value("defaults", json::object());
        for (const auto& [key, value] : defaults.items()) {
            if (value.is_boolean()) sim_.defaults().set(key, PlistValue(value.get<bool>()));
            if (value.is_number()) sim_.defaults().set(key, PlistValue(value.get<double>()));
            if (value.is_string()) sim_.defaults().set(key, PlistValue(value.get<std::string>()));
            if (value.is_object()) {
                const std::string data = value["data"].get<std::string>();
                sim_.defaults().set(key, PlistValue(PlistValue::Data(data.begin(), data.end())));
            }
        }
        // The shell creates the frontmost tracker before anything else observes activations.
        FrontmostTracker::shared();
        auto& lightroom = sim_.lightroom();
        sim_.session().setTrusted(true, false);
        lightroom.install("14.1", {"en", "de"});
        if (setup.contains("language")) lightroom.setAppleLanguages(std::vector<std::string>{setup["language"].get<std::string>()});
        lightroom.setModule(setup.value("module", "develop"));
        if (setup.contains("toolOverlay")) lightroom.develop().setToolOverlay(overlayNamed(setup["toolOverlay"].get<std::string>()));
        lightroom.start(true);
        lightroom.setFocus(focusNamed(setup.value("focus", "canvas")));
        if (setup.contains("returnDelay")) sim_.session().setRequestedActivationDelay(setup["returnDelay"].get<double>());
        if (setup.contains("activationDelay")) {
            const auto& delay = setup["activationDelay"];
            sim_.session().setOwnActivationDelay(delay.is_null() ? std::nullopt : std::optional<double>(delay.get<double>()));
        }
        module_ = SimulatedCorrectionModule::forLightroom(mode, lightroom, sim_.home().pluginExchange(), sim_.clock());
        applySwitches(module_->switches(), setup.value("switches", json::object()));
        module_->start(sim_.runLoop(), 0.05);
        control_ = std::make_unique<EmbeddedCorrectionControl>(mode == Mode::whiteBalance, mode == Mode::crop);
        control_->setCrossMode(setup.value("crossMode", false));
        control_->setCropToggleKey(setup.value("toggleKey", false));
        const ScrubActivationKey key = *ScrubActivationKey::make(mode == Mode::crop ? 7 : mode == Mode::whiteBalance ? 14 : 13, std::nullopt);
        control_->setActivationKey(key);
        if (setup.value("enable", true)) control_->setEnabled(true, "en", setup.value("sensitivity", 200.0));
        sim_.advance(0.3);
        sim_.eventStream().clearRecords();

        json observed = json::object();
        json marks = json::object();
        const json steps = scenario.value("steps", json::array());
        for (const auto& step : steps) {
            perform(step);
            if (step.contains("mark")) marks[step["mark"].get<std::string>()] = snapshot(scenario);
        }
        observed = snapshot(scenario);
        if (!marks.empty()) observed["marks"] = marks;
        return observed;
    }

    void inject(SessionEvent event) { sim_.eventStream().inject(std::move(event)); }

    void mouse(std::uint32_t type, double dx, double dy, std::int64_t button = 0) {
        const Point at = sim_.windowServer().pointerLocation().value_or(Point{});
        SessionEvent event = SessionEvent::mouse(type, Point{at.x + dx, at.y + dy});
        event.setDoubleField(SessionEventField::deltaX, dx);
        event.setDoubleField(SessionEventField::deltaY, dy);
        event.setIntegerField(SessionEventField::buttonNumber, button);
        inject(event);
    }

    void perform(const json& step) {
        auto& lightroom = sim_.lightroom();
        if (step.contains("wait")) sim_.advance(step["wait"].get<double>());
        for (const char* kind : {"down", "up", "repeat"}) {
            if (!step.contains(kind)) continue;
            SessionEvent event = SessionEvent::keyboard(keyCode(step[kind]), std::string(kind) != "up");
            if (std::string(kind) == "repeat") event.setIntegerField(SessionEventField::keyboardAutorepeat, 1);
            event.setFlags(flagsOf(step));
            inject(event);
            sim_.settle();
        }
        if (step.contains("silentUp")) sim_.eventStream().setKeyState(keyCode(step["silentUp"]), false, false);
        if (step.contains("move")) {
            mouse(SessionEventType::mouseMoved, step["move"][0].get<double>(), step["move"][1].get<double>());
            sim_.settle();
        }
        if (step.contains("mouseDown")) {
            const bool right = step["mouseDown"] == "right";
            mouse(right ? SessionEventType::rightMouseDown : SessionEventType::leftMouseDown, 0, 0, right ? 1 : 0);
            sim_.settle();
        }
        if (step.contains("drag")) mouse(SessionEventType::leftMouseDragged, step["drag"][0].get<double>(), step["drag"][1].get<double>());
        if (step.contains("mouseUp")) {
            const bool right = step["mouseUp"] == "right";
            mouse(right ? SessionEventType::rightMouseUp : SessionEventType::leftMouseUp, 0, 0, right ? 1 : 0);
            sim_.settle();
        }
        if (step.contains("scroll")) mouse(SessionEventType::scrollWheel, 0, 0);
        if (step.contains("magnify")) mouse(SessionEventType::magnify, 0, 0);
        if (step.contains("switches")) applySwitches(module_->switches(), step["switches"]);
        if (step.contains("restartModule")) module_->restart();
        if (step.contains("editable")) lightroom.setPhotoEditable(step["editable"].get<bool>());
        if (step.contains("responding")) lightroom.setResponding(step["responding"].get<bool>());
        if (step.contains("focus")) lightroom.setFocus(focusNamed(step["focus"].get<std::string>()));
        if (step.contains("module")) lightroom.setModule(step["module"].get<std::string>());
        if (step.contains("mask")) lightroom.develop().setMaskSelected(step["mask"].get<bool>());
        if (step.contains("activate")) {
            if (step["activate"] == "lightroom") {
                lightroom.bringForward();
            } else {
                sim_.session().activateApplication(sim_.session().findRunning(SimulatedSession::kFinderBundleIdentifier));
            }
            sim_.settle();
        }
        if (step.contains("toggleLock")) control_->toggleLockedMode();
        if (step.contains("trusted")) sim_.session().setTrusted(step["trusted"].get<bool>(), false);
        if (step.contains("disableTap")) {
            EventTapPortPtr tap = control_->model() ? control_->model()->tap() : nullptr;
            sim_.eventStream().disableTap(tap, step["disableTap"] == "userInput");
        }
        if (step.contains("enable")) control_->setEnabled(step["enable"].get<bool>(), "en", 200);
        if (step.contains("shutdown")) control_->shutdown();
        if (step.contains("sleep")) sim_.session().sleep();
        if (step.contains("otherCorrection")) sim_.platform().notifications.post(CompanionModel::kWillBegin, this);
        sim_.settle();
    }

    json snapshot(const json& scenario) {
        json observed;
        json requests = json::array();
        for (const auto& taken : module_->taken()) {
            if (requests.empty() || requests.back() != taken.phase) requests.push_back(taken.phase);
        }
        observed["requests"] = requests;
        std::set<std::string> sessions;
        for (const auto& taken : module_->taken()) sessions.insert(taken.session);
        observed["sessions"] = sessions.size();
        observed["lastTotal"] = module_->taken().empty() ? json(nullptr) : json(decimals(module_->taken().back().total, 6));
        observed["lastTint"] = module_->taken().empty() ? json(nullptr) : json(decimals(module_->taken().back().tintTotal, 6));
        auto& photo = sim_.lightroom().develop().current();
        observed["photo"] = {{"owner", photo.owner},
                             {"exposure", decimals(photo.exposure, 4)},
                             {"temperature", decimals(photo.temperature, 4)},
                             {"tint", decimals(photo.tint, 4)},
                             {"angle", decimals(photo.angle, 4)}};
        json keys = json::array();
        int moves = 0;
        json clicks = json::array();
        for (const auto& received : sim_.eventStream().received(sim_.lightroom().pid())) {
            const auto& event = received.event;
            if (SessionEventType::isKey(event.type())) {
                std::string text = std::string(event.type() == SessionEventType::keyDown ? "down " : "up ") +
                                   std::to_string(event.keyCode());
                if (event.isOwnEvent()) text += " tagged";
                keys.push_back(text);
            } else if (event.type() == SessionEventType::mouseMoved) {
                if (event.doubleField(SessionEventField::deltaX) != 0 || event.doubleField(SessionEventField::deltaY) != 0) ++moves;
            } else if (event.type() != SessionEventType::scrollWheel) {
                clicks.push_back(event.type());
            }
        }
        observed["lightroom"] = {{"keys", keys}, {"moves", moves}, {"clicks", clicks}};
        observed["published"] = {{"enabled", control_->enabled()},
                                 {"locked", control_->locked()},
                                 {"message", control_->message()},
                                 {"value", control_->formattedValue()}};
        json banner;
        if (auto model = control_->model()) {
            banner = {{"visible", model->banner()->isVisible()},
                      {"title", model->banner()->content().title.text},
                      {"counter", model->banner()->content().counter.text}};
            if (model->whiteBalance()) banner["tintCounter"] = model->banner()->content().tintCounter.text;
        } else if (auto crop = control_->cropModel()) {
            banner = {{"visible", crop->banner()->isVisible()},
                      {"title", crop->banner()->content().title.text},
                      {"counter", crop->banner()->content().counter.text}};
        }
        observed["banner"] = banner;
        json selections = json::array();
        for (auto mode : sim_.lightroom().develop().overlaySelections()) selections.push_back(SimulatedLightroomDevelop::toString(mode));
        observed["toolOverlay"] = {{"mode", SimulatedLightroomDevelop::toString(sim_.lightroom().develop().toolOverlay())},
                                   {"selections", selections}};
        auto recovery = sim_.defaults().data(MaskPresentationController::kRecoveryKey);
        observed["recovery"] = recovery ? json(std::string(recovery->begin(), recovery->end())) : json(nullptr);
        observed["client"] = module_->client();
        observed["axis"] = module_->axis();
        observed["intents"] = module_->intents();
        observed["closes"] = module_->closes();
        const auto& hold = ForegroundCursorHold::shared().controller();
        observed["cursorHold"] = {{"state", CursorHoldController::toString(hold.state())}, {"lastEndReason", hold.lastEndReason()}};
        observed["pointer"] = sim_.eventStream().isPointerAttached() ? "attached" : "detached";
        observed["detaches"] = sim_.eventStream().detachCount();
        json log = json::array();
        if (scenario.contains("expect") && scenario["expect"].contains("log")) {
            const auto records = sim_.logRecords();
            for (const auto& wanted : scenario["expect"]["log"]) {
                const std::string line = wanted.get<std::string>();
                bool found = false;
                for (const auto& record : records) found = found || record.message == line;
                log.push_back(found ? line : "missing: " + line);
            }
        }
        observed["log"] = log;
        return observed;
    }

    SimulatedPlatform sim_;
    std::unique_ptr<SimulatedCorrectionModule> module_;
    std::unique_ptr<EmbeddedCorrectionControl> control_;
};

TEST_P(CorrectionScenarioTest, Matches) {
    const Scenario scenario = loadScenario("corrections", GetParam());
    const json observed = run(scenario.json);
    if (std::getenv("KESTRUNE_SCENARIO_DUMP")) {
        std::cerr << observed.dump(2) << "\n";
        for (const auto& record : sim_.logRecords()) {
            if (record.subsystem == "com.kestrune.quorvale") std::cerr << record.category << ": " << record.message << "\n";
        }
    }
    expectMatches(scenario, observed);
    control_.reset();
}

// An idle crop correction polls ten times a second; a running crop session polls 60 times a
// second, so that every change of the angle reaches the module at once.
using CorrectionPollCadenceTest = CorrectionScenarioTest;

TEST_F(CorrectionPollCadenceTest, CropSessionSendsEveryChangeOfASixtiethOfASecond) {
    run(json::parse(R"({"setup": {"correction": "crop"},
                        "steps": [{"down": "X"}, {"wait": 0.5}, {"repeat": "X"}, {"move": [0, 2]}, {"wait": 0.3}]})"));
    ASSERT_FALSE(module_->taken().empty());
    const auto before = module_->taken().back().sequence;
    for (int step = 0; step < 60; ++step) {
        perform(json{{"move", {0, 2}}});
        sim_.advance(1.0 / 60.0);
    }
    sim_.advance(0.06);
    EXPECT_NEAR(static_cast<double>(module_->taken().back().sequence - before), 60, 3);
    perform(json{{"up", "X"}});
    sim_.advance(0.5);
    // Idle again: the client file is refreshed at every poll.
    std::set<std::string> clients;
    for (int step = 0; step < 100; ++step) {
        sim_.advance(0.01);
        clients.insert(Files::readRegularFile(module_->folder() / "client", 256).value_or(""));
    }
    EXPECT_GE(clients.size(), 9u);
    EXPECT_LE(clients.size(), 11u);
}

KESTRUNE_SCENARIOS(CorrectionScenarioTest, "corrections");

}  // namespace
}  // namespace kestrune::testing
