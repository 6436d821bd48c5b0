// The three correction services on virtual time: their settings, keys, availability and
// installation. Files in Tests/Scenarios/correction-services/.
//
// "setup" (every member optional):
//   "settings"     stored user defaults (JSON values; objects become dictionaries)
//   "trusted"      Accessibility granted (default true)
//   "module"       "installed" (default), "missing", or "unknownLegacy" (installed, with a modified
//                  legacy module beside it)
//   "standalone"   the standalone tool runs
//   "lightroom"    Lightroom runs
//   "refusesTaps"  the session refuses event taps
//   "assignments"  the stored keyboard assignments in their stored form
// "steps", each one of ("service" is "exposure", "wb" or "crop"; "all" where it says so):
//   {"start": service|"all"}       {"enable": service, "on": bool}
//   {"key": service, "code": n, "label": text}                  setActivationKey
//   {"sensitivity": service, "value": number|"nan"}             {"crossMode": service, "on": bool}
//   {"cropToggleKey": service, "on": bool}                      {"reload": service|"all"}
//   {"reloadKey": service}          {"refresh": service}         {"install": service}
//   {"launch": "standalone"|"lightroom"}   {"quit": "standalone"|"lightroom"}
//   {"trust": bool}                 {"becomeActive": true}       {"wake": true}
//   {"settings": {...}}             {"removeModule": true}       {"terminate": true}
//   {"advance": seconds}
// Observed:
//   "services"  per service: "enabled", "message", "key" (code), "label", "sensitivity",
//               "moduleAvailable", "standaloneRunning", "engineOn", "crossMode", "cropToggleKey"
//   "engine"    per service, what its engine holds: "on", "key", "crossMode", "cropToggleKey", and
//               "sensitivity" and "language" once the engine made its companion (else null)
//   "stored"    the stored user defaults
//   "prompts"   Accessibility prompts shown
//   "messages"  the service's message after each "enable", "key" and "install" step

#include "Support/PlatformTest.hpp"
#include "Support/ScenarioRunner.hpp"
#include "Support/BuildPaths.hpp"

#include "CorrectionFeature/EmbeddedCorrectionControl.hpp"
#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Connection/PluginInstallation.hpp"
#include "Kestrune/Connection/UnifiedCorrectionModule.hpp"
#include "Kestrune/Corrections/CorrectionService.hpp"
#include "Platform/Files.hpp"

#include <cmath>

namespace kestrune::testing {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

PlistValue plistOf(const json& value) {
    if (value.is_boolean()) return PlistValue(value.get<bool>());
    if (value.is_number_integer()) return PlistValue(value.get<std::int64_t>());
    if (value.is_number()) return PlistValue(value.get<double>());
    if (value.is_string()) return PlistValue(value.get<std::string>());
    if (value.is_array()) {
        PlistValue::Array array;
        for (const auto& item : value) array.push_back(plistOf(item));
        return PlistValue(std::move(array));
    }
    PlistValue::Dictionary dictionary;
    for (const auto& [key, item] : value.items()) dictionary[key] = plistOf(item);
    return PlistValue(std::move(dictionary));
}

json jsonOf(const PlistValue& value) {
    if (auto b = value.boolValue()) return *b;
    if (auto i = value.integerValue()) return *i;
    if (auto r = value.realValue()) return std::isfinite(*r) ? json(*r) : json("non-finite");
    if (auto s = value.stringValue()) return *s;
    if (auto a = value.arrayValue()) {
        json array = json::array();
        for (const auto& item : *a) array.push_back(jsonOf(item));
        return array;
    }
    if (auto d = value.dictionaryValue()) {
        json object = json::object();
        for (const auto& [key, item] : *d) object[key] = jsonOf(item);
        return object;
    }
    return "<data>";
}

// What the correction engine holds: switched on or not, the key and modes it is given, and
// once its companion exists, the sensitivity (units per EV; crop: points per degree ÷ 0.0625) and
// language the companion runs with.
json engineState(const EmbeddedCorrectionControl& engine) {
    json state = {{"on", engine.enabled()},
                  {"key", engine.activationKey().keyCode},
                  {"crossMode", engine.crossMode()},
                  {"cropToggleKey", engine.cropToggleKey()},
                  {"sensitivity", nullptr},
                  {"language", nullptr}};
    if (const auto& model = engine.model()) {
        state["sensitivity"] = model->unitsPerEV();
        state["language"] = model->languageCode();
    } else if (const auto& crop = engine.cropModel()) {
        state["sensitivity"] = crop->unitsPerDegree / 0.0625;
        state["language"] = crop->language;
    }
    return state;
}

class CorrectionServiceScenarioTest : public ::testing::TestWithParam<std::string> {};

SimulatedPlatform::Options withBundle() {
    SimulatedPlatform::Options options;
    options.bundle = kestrune::testing::builtBundle();
    return options;
}

class CorrectionServiceDriver {
public:
    explicit CorrectionServiceDriver(const json& setup) : sim_(withBundle()) {
        sim_.session().setTrusted(setup.value("trusted", true), false);
        FrontmostTracker::shared();
        sim_.lightroom().install("14.1", {"en"});
        if (setup.value("refusesTaps", false)) sim_.eventStream().setRefusesTaps(true);
        const json settings = setup.value("settings", json::object());
        for (const auto& [key, value] : settings.items()) sim_.defaults().set(key, plistOf(value));
        if (setup.contains("assignments")) {
            std::string text = setup["assignments"].dump();
            sim_.defaults().set("keyboard.assignments.v2", PlistValue(PlistValue::Data(text.begin(), text.end())));
        }
        const std::string module = setup.value("module", "installed");
        if (module != "missing") {
            auto installed = PluginInstallation::run(PluginInstaller::bundled(), std::string("14.1"), [] { return false; });
            EXPECT_TRUE(installed.ok());
        }
        if (module == "unknownLegacy") {
            fs::path legacy = PluginInstaller::bundled().modulesFolder() / "Quorvale.lrplugin";
            fs::copy(fs::path(kestrune::testing::legacyCorrectionReleases()) / "Quorvale-2.4" / "Quorvale.lrplugin", legacy,
                     fs::copy_options::recursive);
            Files::writeAtomically(legacy / "Scrub.lua", "-- changed\n");
        }
        if (setup.value("standalone", false)) launch("standalone");
        if (setup.value("lightroom", false)) launch("lightroom");
        sim_.settle();
    }

    void run(const json& steps) {
        for (const auto& step : steps) {
            if (step.contains("start")) {
                for (auto* service : services(step["start"])) service->start();
            } else if (step.contains("enable")) {
                service(step["enable"]).setEnabled(step["on"].get<bool>());
                messages_.push_back(service(step["enable"]).message.get());
            } else if (step.contains("key")) {
                auto key = ScrubActivationKey::make(step["code"].get<std::uint16_t>(),
                                                    step.contains("label") ? std::optional<std::string>(step["label"])
                                                                           : std::nullopt);
                ASSERT_TRUE(key) << step.dump();
                service(step["key"]).setActivationKey(*key);
                messages_.push_back(service(step["key"]).message.get());
            } else if (step.contains("sensitivity")) {
                const json& value = step["value"];
                service(step["sensitivity"]).setSensitivity(value.is_number() ? value.get<double>() : std::nan(""));
            } else if (step.contains("crossMode")) {
                service(step["crossMode"]).setCrossMode(step["on"].get<bool>());
            } else if (step.contains("cropToggleKey")) {
                service(step["cropToggleKey"]).setCropToggleKey(step["on"].get<bool>());
            } else if (step.contains("reload")) {
                for (auto* service : services(step["reload"])) service->reloadPreferences();
            } else if (step.contains("reloadKey")) {
                service(step["reloadKey"]).reloadActivationKey();
            } else if (step.contains("refresh")) {
                service(step["refresh"]).refreshAvailability();
            } else if (step.contains("install")) {
                service(step["install"]).installModule();
                messages_.push_back(service(step["install"]).message.get());
            } else if (step.contains("launch")) {
                launch(step["launch"].get<std::string>());
            } else if (step.contains("quit")) {
                quit(step["quit"].get<std::string>());
            } else if (step.contains("trust")) {
                sim_.session().setTrusted(step["trust"].get<bool>(), false);
            } else if (step.contains("becomeActive")) {
                sim_.platform().notifications.post(kApplicationDidBecomeActiveNotification);
            } else if (step.contains("wake")) {
                sim_.platform().workspaceNotifications.post(kWorkspaceDidWake);
            } else if (step.contains("settings")) {
                for (const auto& [key, value] : step["settings"].items()) sim_.defaults().set(key, plistOf(value));
            } else if (step.contains("removeModule")) {
                fs::remove_all(PluginInstaller::bundled().destination());
            } else if (step.contains("terminate")) {
                sim_.platform().notifications.post(kApplicationWillTerminateNotification);
            } else if (step.contains("advance")) {
                sim_.advance(step["advance"].get<double>());
            } else {
                ADD_FAILURE() << "unknown step " << step.dump();
            }
            sim_.settle();
        }
    }

    json observed() {
        json result;
        const std::pair<const char*, CorrectionService*> all[] = {
            {"exposure", &CorrectionService::shared()}, {"wb", &CorrectionService::whiteBalance()}, {"crop", &CorrectionService::crop()}};
        for (const auto& [name, service] : all) {
            result["services"][name] = json{{"enabled", service->enabled.get()},
                                            {"message", service->message.get()},
                                            {"key", service->activationKey->keyCode},
                                            {"label", service->activationKey->label()},
                                            {"sensitivity", service->sensitivity()},
                                            {"moduleAvailable", service->moduleAvailable.get()},
                                            {"standaloneRunning", service->standaloneRunning.get()},
                                            {"engineOn", service->engine().enabled()},
                                            {"crossMode", service->crossMode()},
                                            {"cropToggleKey", service->cropToggleKey()}};
            result["engine"][name] = engineState(service->engine());
        }
        json stored = json::object();
        if (auto domain = sim_.defaults().persistentDomain(sim_.defaults().domain())) {
            for (const auto& [key, value] : *domain) stored[key] = jsonOf(value);
        }
        result["stored"] = stored;
        result["prompts"] = sim_.session().promptCount();
        result["messages"] = messages_;
        return result;
    }

private:
    CorrectionService& service(const json& name) {
        if (name == "wb") return CorrectionService::whiteBalance();
        if (name == "crop") return CorrectionService::crop();
        if (name != "exposure") ADD_FAILURE() << "unknown service " << name.dump();
        return CorrectionService::shared();
    }
    std::vector<CorrectionService*> services(const json& name) {
        if (name == "all") return {&CorrectionService::shared(), &CorrectionService::whiteBalance(), &CorrectionService::crop()};
        return {&service(name)};
    }
    void launch(const std::string& what) {
        if (what == "lightroom") {
            sim_.lightroom().start(false);
        } else {
            sim_.session().launchApplication(std::string(CorrectionService::kStandaloneBundleIdentifier), "Quor", false);
        }
    }
    void quit(const std::string& what) {
        if (what == "lightroom") {
            sim_.lightroom().quit();
        } else if (auto app = sim_.session().findRunning(CorrectionService::kStandaloneBundleIdentifier)) {
            sim_.session().terminateApplication(app);
        }
    }

    SimulatedPlatform sim_;
    json messages_ = json::array();
};

TEST_P(CorrectionServiceScenarioTest, Runs) {
    Scenario scenario = loadScenario("correction-services", GetParam());
    CorrectionServiceDriver driver(scenario.json.value("setup", json::object()));
    driver.run(scenario.json.value("steps", json::array()));
    expectMatches(scenario, driver.observed());
}

KESTRUNE_SCENARIOS(CorrectionServiceScenarioTest, "correction-services");

}  // namespace
}  // namespace kestrune::testing
