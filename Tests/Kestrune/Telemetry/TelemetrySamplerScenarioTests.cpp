// Runs the scenario files of Tests/Scenarios/telemetry-sampler: the plug-in state sampler over time.
//
//   "setup": {
//     "automatic": false,               the stored decision about automatic reports
//     "lightroom": "running"|"closed",  at the start (running: the plug-in writes its records)
//     "plugin": { "selected": 3, "recorded": 0, "busy": false, "error": "", "rejected": "" },
//     "ai": "running",                  the AI-update state file, if any
//     "correction": "ready"             the exposure module's phase, if it runs
//   }
//   "steps": [ each step one object, applied in this order of its members:
//     { "plugin": { fields as in setup, and the switches "silent", "staleBy", "malformed",
//                   "carriageReturns", "trailingLineBreak", "oversized" } },
//     { "lightroom": "quit"|"start"|"relaunch" },
//     { "ai": "running"|"done"|"failed"|"none" },
//     { "correction": "ready"|…|"stop" },
//     { "advance": seconds }
//   ]
//   observed: "breadcrumbs", "journal" and "outbox" (event codes, oldest first), "context" (the
//   current context's fields) and "changed" (per step: whether "journal.json" was rewritten).
#include "Support/PlatformTest.hpp"
#include "Support/ScenarioRunner.hpp"
#include "TelemetryBench.hpp"

#include <sys/stat.h>

namespace kestrune {
namespace {

using nlohmann::json;

class TelemetrySamplerScenario : public ::testing::TestWithParam<std::string> {};

void applyPlugin(testing::TelemetryBench& bench, const json& plugin) {
    auto& state = bench.plugin.trackedState();
    auto& switches = bench.plugin.switches(SimulatedLightroomPlugin::Record::state);
    if (plugin.contains("selected")) bench.plugin.setSelectedCount(plugin["selected"].get<int>());
    if (plugin.contains("recorded")) state.recorded = plugin["recorded"].get<int>();
    if (plugin.contains("busy")) state.busy = plugin["busy"].get<bool>();
    if (plugin.contains("error")) state.error = plugin["error"].get<std::string>();
    if (plugin.contains("rejected")) state.rejectedRequest = plugin["rejected"].get<std::string>();
    if (plugin.contains("silent")) switches.silent = plugin["silent"].get<bool>();
    if (plugin.contains("staleBy")) switches.staleBy = plugin["staleBy"].get<double>();
    if (plugin.contains("malformed")) switches.malformed = plugin["malformed"].get<bool>();
    if (plugin.contains("carriageReturns")) switches.carriageReturns = plugin["carriageReturns"].get<bool>();
    if (plugin.contains("trailingLineBreak")) switches.trailingLineBreak = plugin["trailingLineBreak"].get<bool>();
    if (plugin.contains("oversized")) switches.oversized = plugin["oversized"].get<bool>();
    bench.plugin.writeNow();
}

void applyAI(testing::TelemetryBench& bench, const std::string& state) {
    if (state == "none") {
        bench.ai.remove();
    } else {
        bench.ai.write(state);
    }
}

// Every write replaces the file: a new inode or modification time tells one happened.
std::pair<ino_t, std::int64_t> journalStamp(testing::TelemetryBench& bench) {
    struct stat info {};
    if (::stat(bench.store(TelemetryService::kJournalFile).c_str(), &info) != 0) return {0, 0};
    return {info.st_ino, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

json contextJson(const TelemetryContext& context) {
    return {{"selected", toString(context.selected)}, {"recorded", toString(context.recorded)},
            {"busy", context.busy}, {"ai", toString(context.ai)}, {"correction", toString(context.correction)}};
}

json run(const testing::Scenario& scenario) {
    SimulatedPlatform sim;
    testing::TelemetryBench bench(sim);
    const json setup = scenario.json.value("setup", json::object());
    bench.allowAutomatic(setup.value("automatic", false));
    if (setup.contains("plugin")) applyPlugin(bench, setup["plugin"]);
    if (setup.value("lightroom", std::string("running")) == "running") bench.startLightroom();
    if (setup.contains("ai")) applyAI(bench, setup["ai"].get<std::string>());
    if (setup.contains("correction")) bench.correctionPhase(setup["correction"].get<std::string>());

    TelemetryService& service = bench.service();
    service.start();
    json changed = json::array();
    for (const json& step : scenario.json.value("steps", json::array())) {
        auto before = journalStamp(bench);
        if (step.contains("plugin")) applyPlugin(bench, step["plugin"]);
        if (step.contains("lightroom")) {
            std::string action = step["lightroom"];
            if (action == "quit" || action == "relaunch") sim.lightroom().quit();
            if (action == "start" || action == "relaunch") bench.startLightroom();
        }
        if (step.contains("ai")) applyAI(bench, step["ai"].get<std::string>());
        if (step.contains("correction")) bench.correctionPhase(step["correction"].get<std::string>());
        if (step.contains("advance")) sim.advance(step["advance"].get<double>());
        changed.push_back(journalStamp(bench) != before);
    }
    return {{"breadcrumbs", bench.breadcrumbs()},
            {"journal", bench.journalCodes()},
            {"outbox", bench.outboxCodes()},
            {"context", contextJson(service.context())},
            {"changed", changed}};
}

TEST_P(TelemetrySamplerScenario, Matches) {
    auto scenario = testing::loadScenario("telemetry-sampler", GetParam());
    testing::expectMatches(scenario, run(scenario));
}

KESTRUNE_SCENARIOS(TelemetrySamplerScenario, "telemetry-sampler");

}  // namespace
}  // namespace kestrune
