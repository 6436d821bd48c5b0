#pragma once

#include "Kestrune/Telemetry/TelemetryService.hpp"
#include "Platform/Files.hpp"
#include "Simulator/SimulatedAIUpdateState.hpp"
#include "Simulator/SimulatedCorrectionModule.hpp"
#include "Simulator/SimulatedLightroomPlugin.hpp"
#include "Simulator/SimulatedPlatform.hpp"
#include "Simulator/SimulatedUnsupportedPayload.hpp"
#include "TelemetryCore/TelemetryPreference.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kestrune::testing {

// The error reports' surroundings on a simulated platform: Lightroom installed, the plug-in with its
// tracked-state record, AI-update state and unsupported-payload files, the exposure correction
// module, the bundle's configuration resource and the stored decision.
class TelemetryBench {
public:
    static constexpr const char* kEndpoint = "https://errors.kestrune.test/v1/events";

    explicit TelemetryBench(SimulatedPlatform& sim)
        : plugin(sim.lightroom(), sim.home(), sim.runLoop(), sim.clock()),
          correction(SimulatedCorrectionModule::forLightroom(SimulatedCorrectionModule::Mode::exposure, sim.lightroom(),
                                                             sim.home().pluginExchange(), sim.clock())),
          ai(sim.home()),
          unsupported(sim.home(), sim.clock()),
          sim_(sim) {
        sim.lightroom().install();
    }

    SimulatedLightroomPlugin plugin;
    std::unique_ptr<SimulatedCorrectionModule> correction;
    SimulatedAIUpdateState ai;
    SimulatedUnsupportedPayload unsupported;
    // The built-in endpoint the service is given in place of the build's.
    std::string endpoint = kEndpoint;

    // The user's decision, stored as the consent window or the settings card stores it.
    void allowAutomatic(bool on) { TelemetryPreference::decide(on, sim_.defaults(), sim_.clock().now()); }
    // The configuration resource that confirms the endpoint (or any text), in the main bundle.
    void installConfiguration(std::optional<std::string> text = std::nullopt) {
        Files::writeAtomically(sim_.platform().mainBundle.resourcesPath() / "KestruneTelemetry.json",
                               text.value_or("{\"schema\":1,\"endpoint\":\"" + endpoint + "\"}"));
    }
    // Lightroom runs and its plug-in writes its records.
    void startLightroom() {
        sim_.lightroom().start(false);
        plugin.start();
    }
    // The exposure correction module reports `phase` ("ready", "active", … over Develop's photo);
    // it starts writing its records when it did not run yet. "stop" ends its records.
    void correctionPhase(const std::string& phase) {
        if (phase == "stop") {
            correction->stop();
            return;
        }
        sim_.lightroom().setModule("develop");
        correction->switches().phase = phase;
        if (correction->isRunning()) {
            correction->tick();
        } else {
            correction->start(sim_.runLoop(), 0.1);
        }
    }
    TelemetryService& service() {
        auto& service = TelemetryService::shared();
        service.overrideBuiltInEndpoint(endpoint);
        return service;
    }

    std::vector<std::string> journalCodes() { return codes(service().journal().events); }
    std::vector<std::string> outboxCodes() { return codes(service().outbox().events); }
    std::vector<std::string> breadcrumbs() {
        std::vector<std::string> names;
        for (auto crumb : service().journal().breadcrumbs) names.emplace_back(toString(crumb));
        return names;
    }
    std::filesystem::path store(const char* name) { return sim_.home().applicationSupport() / "Diagnostics" / name; }
    nlohmann::json readStore(const char* name) {
        auto bytes = Files::readRegularFile(store(name), 4 * 1024 * 1024);
        return bytes ? nlohmann::json::parse(*bytes, nullptr, false) : nlohmann::json();
    }

    static std::vector<std::string> codes(const std::vector<TelemetryEvent>& events) {
        std::vector<std::string> names;
        for (const auto& event : events) names.emplace_back(toString(event.code));
        return names;
    }

private:
    SimulatedPlatform& sim_;
};

}  // namespace kestrune::testing
