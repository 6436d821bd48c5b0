#pragma once

#include "AnalyticsCore/AnalyticsConfiguration.hpp"
#include "AnalyticsCore/AnalyticsConsent.hpp"
#include "Kestrune/Analytics/AnalyticsService.hpp"
#include "Platform/Files.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace kestrune::testing {

// Usage analytics on a simulated platform: a test origin in place of the built-in one, the
// configuration resource naming it, the stored consent, and what the service queued.
class AnalyticsBench {
public:
    static constexpr const char* kOrigin = "https://analytics.kestrune.test";
    static constexpr const char* kToken = "phc_kestruneTestToken01";

    // One queued event as the callers of `action` and `record` see it.
    struct Milestone {
        AnalyticsName name;
        AnalyticsAction action;
        AnalyticsOutcome outcome;
        bool operator==(const Milestone&) const = default;
    };

    explicit AnalyticsBench(SimulatedPlatform& sim, std::string origin = kOrigin) : sim_(sim), origin_(std::move(origin)) {
        AnalyticsConfiguration::overrideBuiltInOrigin(origin_);
    }

    const std::string& origin() const { return origin_; }
    // The user's answer, stored as the consent window stores it.
    void allow(bool on) { AnalyticsConsent::decide(on, sim_.defaults(), sim_.clock().now()); }
    // The analytics resource of the main bundle: a valid one for the test origin, or any text.
    void installConfiguration(std::optional<std::string> text = std::nullopt) {
        Files::writeAtomically(resource(),
                               text.value_or(AnalyticsConfiguration{1, kToken, origin_}.encoded()));
    }
    std::filesystem::path resource() const {
        return sim_.platform().mainBundle.resourcesPath() / "KestruneAnalytics.json";
    }
    AnalyticsService& service() { return AnalyticsService::shared(); }
    // Consent, the configuration and the started service: analytics runs.
    AnalyticsService& run() {
        allow(true);
        installConfiguration();
        service().start();
        return service();
    }

    std::vector<std::string> queuedNames() {
        std::vector<std::string> names;
        for (const auto& event : service().state().queue()) names.emplace_back(rawValue(event.name));
        return names;
    }
    // The queued events of these names, oldest first.
    std::vector<Milestone> queued(std::initializer_list<AnalyticsName> names) {
        std::vector<Milestone> found;
        for (const auto& event : service().state().queue()) {
            for (auto name : names) {
                if (event.name == name) found.push_back(Milestone{event.name, event.action, event.outcome});
            }
        }
        return found;
    }
    std::filesystem::path stateFile() const { return sim_.home().applicationSupport() / "Analytics" / "state.json"; }
    nlohmann::json readState() const {
        auto bytes = Files::readRegularFile(stateFile(), 1 << 20);
        return bytes ? nlohmann::json::parse(*bytes, nullptr, false) : nlohmann::json();
    }

private:
    SimulatedPlatform& sim_;
    std::string origin_;
};

}  // namespace kestrune::testing
