#pragma once

#include "Kestrune/Analytics/AnalyticsBench.hpp"
#include "Kestrune/Connection/ConnectionTest.hpp"
#include "Simulator/ScriptedHttpsClient.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kestrune::testing {

// Usage analytics on virtual time with the scripted HTTPS client, over a simulated session in which
// Lightroom and the bundled plug-in can be brought to a ready connection.
class AnalyticsServiceTest : public ConnectionTest {
protected:
    AnalyticsBench bench{sim()};
    AnalyticsService& service() { return bench.service(); }
    ScriptedHttpsClient& https() { return *sim().scriptedHttps(); }
    std::size_t requests() { return https().requests().size(); }

    // Lightroom running with the matching plug-in answering, Accessibility granted.
    void connect() {
        sim().lightroom().install("14.1");
        installCopy();
        sim().lightroom().setPluginEnabled(true);
        sim().session().setTrusted(true);
        plugin();
        sim().lightroom().start();
        sim().settle();
    }
    void acceptEverything() {
        https().setResponder([](const HttpsRequest&) { return ScriptedHttpsClient::reply(200, R"({"status":"Ok"})"); });
    }
    void refuseEverything() {
        https().setResponder([](const HttpsRequest&) { return ScriptedHttpsClient::reply(503, ""); });
    }
    // The "event" names of a request's batch.
    std::vector<std::string> batchNames(std::size_t request) {
        std::vector<std::string> names;
        const auto body = nlohmann::json::parse(https().requests().at(request).body);
        for (const auto& item : body["batch"]) {
            names.push_back(item["event"].get<std::string>());
        }
        return names;
    }
    // Writes "state.json" as a earlier run left it.
    void storeState(const std::string& text) {
        Files::createDirectory(bench.stateFile().parent_path(), 0700);
        ASSERT_TRUE(Files::writeAtomically(bench.stateFile(), text));
    }
    // The stored form of a state with one flow created at `created` and `events` queued events
    // (each made at `at`, else at `created`).
    std::string storedFlow(double created, int events = 1, std::optional<double> at = std::nullopt) {
        AnalyticsState state;
        state.enable(AnalyticsCohort::previouslyConfigured, created);
        AnalyticsEnvironment environment("1.0", std::nullopt, std::nullopt, "en", AnalyticsCohort::previouslyConfigured,
                                         false, {14, 5, 0});
        for (int i = 0; i < events; ++i) {
            state.enqueue(AnalyticsEvent(AnalyticsName::helpOpened, *state.flow(), Uuid::random(), environment,
                                         AnalyticsStep::ready, AnalyticsOutcome::none, AnalyticsAction::guide,
                                         std::nullopt, at.value_or(created)),
                          false, at.value_or(created));
        }
        return *state.encoded();
    }
    std::vector<std::string> loggedAnalytics() {
        std::vector<std::string> lines;
        for (const auto& record : sim().logRecords()) {
            if (record.category == "UsageAnalytics") lines.push_back(record.message);
        }
        return lines;
    }
};

}  // namespace kestrune::testing
