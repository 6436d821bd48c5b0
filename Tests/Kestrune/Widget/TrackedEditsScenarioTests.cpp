#include "Support/DialogAnswers.hpp"
#include "Kestrune/Interface/WidgetDragSession.hpp"
#include "Kestrune/Widget/TrackedEditsTest.hpp"
#include "Kestrune/Widget/WidgetEditingFadeController.hpp"
#include "Support/ScenarioRunner.hpp"

#include <cmath>

namespace kestrune {
namespace {

using nlohmann::json;
using Plugin = SimulatedLightroomPlugin;

// Scenario files in Tests/Scenarios/tracked/: the tracked-edits service, the widget's command
// service and the widget fade against the simulated Lightroom and plug-in, on virtual time.
// Lightroom runs in Develop and in front; the plug-in writes its records every 0.1 s.
//
// "setup": {"cadence": s (the plug-in's rounds, 0.1 s), "selected": n, "edits": [[id, name, value], …], "exclusions": {setting: value, …}
//           (default: none excluded), "copyAnswer": "complete" | "reject" | "never" | "ignore",
//           "copyDelay": s, "aiUpdate": "done" | "failed" | "stuck" | "none", "aiUpdateDelay": s,
//           "fade": {"enabled": bool, "delay": s, "transparency": x}, "errorFile": text}
// "steps": each one of
//   {"advance": s}                        time passes (observed every 0.05 s)
//   {"copy": {"all": bool, "withoutMasks": bool}}   the copy button: sent, or the reason why not
//   {"plugin": {"silent": bool, "oldRecord": bool, "busy": bool, "owner": text, "newRun": true,
//               "copyAnswer": …, "aiUpdate": …}}
//   {"lightroom": "quit" | "start" | "restart"}   a restart loads the plug-in afresh (a new run)
//   {"updateAI": true}                    the widget menu's "Update AI settings"
//   {"clear": {"answer": "confirm" | "dismiss", "whileAsking": {"owner": text}}}
//   {"mouse": "down" | "up", "on": "lightroom" | "widget"}
//   {"activate": "finder" | "lightroom"}
// Observed: "events" in order with "t" (seconds since the start, 2 decimals): a copy's outcome and
// the command written, every change of dispatchPending, available, error, the command service's
// status and isUpdatingAI, the widget's faded state, each command the plug-in took; and "end".
class TrackedDriver : public testing::TrackedEditsTest {
public:
    json run(const json& scenario) {
        const json setup = scenario.value("setup", json::object());
        arrange(setup);
        auto& t = tracked();
        start_ = sim().clock().uptime();
        firstOwner_ = plugin().owner();
        snapshot();
        for (const auto& step : scenario.value("steps", json::array())) {
            perform(step);
            sim().settle();
            snapshot();
        }
        json end;
        end["dispatchPending"] = t.dispatchPending.get();
        end["available"] = t.available.get();
        end["error"] = t.error.get();
        end["status"] = service_.status.get();
        end["isError"] = service_.isError.get();
        end["isUpdatingAI"] = service_.isUpdatingAI.get();
        end["faded"] = WidgetEditingFadeController::shared().faded.get();
        end["copies"] = plugin().copyCommands();
        // The run and the photo are random: named by role.
        json messages = json::array();
        for (std::string message : plugin().messages()) {
            for (const auto& [text, role] : {std::pair{plugin().generation(), "GENERATION"}, std::pair{firstOwner_, "PHOTO"}}) {
                for (std::size_t at; (at = message.find(text)) != std::string::npos;) message.replace(at, text.size(), role);
            }
            messages.push_back(message);
        }
        end["messages"] = messages;
        end["dialogs"] = dialogs_.presented.size();
        json log = json::array();
        for (const auto& record : sim().logRecords()) {
            if (record.category == "TrackedEdits" || record.category == "WidgetCommands") log.push_back(record.message);
        }
        end["log"] = log;
        return json{{"events", events_}, {"end", end}};
    }

private:
    double now() const { return std::round((sim_().clock().uptime() - start_) * 100) / 100; }
    SimulatedPlatform& sim_() const { return const_cast<TrackedDriver*>(this)->sim(); }
    void event(json fields) {
        fields["t"] = now();
        events_.push_back(std::move(fields));
    }

    static Plugin::Tracking::CopyAnswer copyAnswer(const std::string& text) {
        if (text == "reject") return Plugin::Tracking::CopyAnswer::reject;
        if (text == "never") return Plugin::Tracking::CopyAnswer::never;
        if (text == "ignore") return Plugin::Tracking::CopyAnswer::ignore;
        return Plugin::Tracking::CopyAnswer::complete;
    }
    static Plugin::Tracking::AIUpdate aiUpdate(const std::string& text) {
        if (text == "failed") return Plugin::Tracking::AIUpdate::failed;
        if (text == "stuck") return Plugin::Tracking::AIUpdate::stuck;
        if (text == "none") return Plugin::Tracking::AIUpdate::none;
        return Plugin::Tracking::AIUpdate::done;
    }

    void arrange(const json& setup) {
        noExclusions();
        cadence_ = setup.value("cadence", 0.1);
        if (cadence_ != 0.1) plugin().start(cadence_);
        if (setup.contains("exclusions")) {
            PlistValue::Dictionary settings;
            for (const auto& [key, value] : setup["exclusions"].items()) {
                settings[key] = value.is_boolean() ? PlistValue(value.get<bool>()) : PlistValue(value.get<std::string>());
            }
            defaults().setMany(settings);
        }
        if (setup.contains("selected")) {
            plugin().setSelectedCount(setup["selected"].get<int>());
            plugin().setVisualSelectedCount(setup["selected"].get<int>());
        }
        if (setup.contains("edits")) {
            std::vector<Plugin::RecordedEdit> edits;
            for (const auto& edit : setup["edits"]) edits.push_back({edit[0], edit[1], edit[2]});
            plugin().setRecordedEdits(edits);
        }
        auto& tracking = plugin().tracking();
        tracking.copyAnswer = copyAnswer(setup.value("copyAnswer", "complete"));
        tracking.copyDelay = setup.value("copyDelay", 0.3);
        tracking.aiUpdate = aiUpdate(setup.value("aiUpdate", "done"));
        tracking.aiUpdateDelay = setup.value("aiUpdateDelay", 0.5);
        if (setup.contains("errorFile")) plugin().setErrorFile(setup["errorFile"].get<std::string>());
        if (setup.contains("fade")) {
            const json& fade = setup["fade"];
            defaults().setMany({{"widgetEditingFadeEnabled", fade.value("enabled", true)},
                                {"widgetEditingFadeDelay", fade.value("delay", 2.0)},
                                {"widgetEditingFadeTransparency", fade.value("transparency", 0.8)}});
            widget_ = platform().panels.makePanel(Rect(1000, 400, 66, 56), PanelSettings{});
            widget_->orderFrontRegardless();
            WidgetEditingFadeController::shared().attachShadow(widget_);
            WidgetEditingFadeController::shared().start();
        }
        dialogs_.answer = [this](const ShortcutDialog&) {
            if (whileAsking_.contains("owner")) {
                plugin().setOwner(whileAsking_["owner"].get<std::string>());
                plugin().writeNow();
            }
            return clearAnswer_;
        };
    }

    void perform(const json& step) {
        auto& t = tracked();
        if (step.contains("advance")) {
            // In slices of 0.05 s that end on exact multiples, so that nothing due on one is missed.
            const double begin = sim().clock().uptime();
            const int slices = static_cast<int>(std::lround(step["advance"].get<double>() / 0.05));
            for (int i = 1; i <= slices; ++i) {
                sim().advance(begin + i * 0.05 - sim().clock().uptime());
                snapshot();
            }
        } else if (step.contains("copy")) {
            const bool all = step["copy"].value("all", false);
            if (auto reason = t.blockedCopyReason(all)) {
                event({{"copy", *reason}});
            } else {
                t.sync(all, step["copy"].value("withoutMasks", false));
                event({{"copy", "sent"}, {"command", requestedCommand()}});
            }
        } else if (step.contains("plugin")) {
            const json& change = step["plugin"];
            auto& tracking = plugin().tracking();
            if (change.contains("silent")) plugin().switches(Plugin::Record::state).silent = change["silent"].get<bool>();
            if (change.contains("oldRecord")) tracking.oldRecord = change["oldRecord"].get<bool>();
            if (change.contains("busy")) plugin().trackedState().busy = change["busy"].get<bool>();
            if (change.contains("copyAnswer")) tracking.copyAnswer = copyAnswer(change["copyAnswer"]);
            if (change.contains("aiUpdate")) tracking.aiUpdate = aiUpdate(change["aiUpdate"]);
            if (change.contains("owner")) plugin().setOwner(change["owner"].get<std::string>());
            if (change.value("newRun", false)) plugin().startNewRun();
        } else if (step.contains("lightroom")) {
            const std::string what = step["lightroom"].get<std::string>();
            if (what == "quit") lightroom().quit();
            if (what == "start") lightroom().start(true);
            if (what == "restart") {
                // A new Lightroom process loads the plug-in afresh: a new run.
                lightroom().restart(true);
                plugin().start(cadence_);
            }
        } else if (step.contains("updateAI")) {
            service_.updateAISettings();
        } else if (step.contains("clear")) {
            const json& clear = step["clear"];
            clearAnswer_ = clear.value("answer", "confirm") == "confirm" ? DialogAnswers::Role::confirm
                                                                          : DialogAnswers::Role::cancel;
            whileAsking_ = clear.value("whileAsking", json::object());
            t.clearRecordedEdits(t.currentPhotoIdentity);
        } else if (step.contains("mouse")) {
            const bool onWidget = step.value("on", "lightroom") == "widget";
            const double height = sim().windowServer().screens().front().frame.height();
            const Point at = onWidget ? Point{1030, height - 430} : Point{300, 400};
            const auto type = step["mouse"] == "down" ? SessionEventType::leftMouseDown : SessionEventType::leftMouseUp;
            sim().eventStream().inject(SessionEvent::mouse(type, at));
        } else if (step.contains("activate")) {
            if (step["activate"] == "finder") {
                sim().session().activateApplication(sim().session().findRunning(SimulatedSession::kFinderBundleIdentifier));
            } else {
                lightroom().bringForward();
            }
        } else {
            ADD_FAILURE() << "unknown step " << step.dump();
        }
    }

    // Emits an event for each observed value that changed since the last look.
    void snapshot() {
        auto& t = tracked();
        const json current = {
            {"dispatchPending", t.dispatchPending.get()},
            {"available", t.available.get()},
            {"error", t.error.get()},
            {"status", service_.status.get()},
            {"isUpdatingAI", service_.isUpdatingAI.get()},
            {"faded", WidgetEditingFadeController::shared().faded.get()},
        };
        for (const auto& [key, value] : current.items()) {
            if (!last_.contains(key)) continue;  // the first look only records
            if (last_[key] != value) event({{key, value}});
        }
        last_ = current;
        const auto& commands = plugin().commands();
        for (; taken_ < commands.size(); ++taken_) event({{"pluginTook", commands[taken_]}});
    }

    LightroomMenuService service_;
    std::shared_ptr<Panel> widget_;
    double start_ = 0;
    double cadence_ = 0.1;
    std::string firstOwner_;
    json events_ = json::array();
    json last_ = json::object();
    std::size_t taken_ = 0;
    DialogAnswers dialogs_{sim().session().modalRuns()};
    DialogAnswers::Role clearAnswer_ = DialogAnswers::Role::confirm;
    json whileAsking_ = json::object();
};

class TrackedEditsScenarioTest : public TrackedDriver, public ::testing::WithParamInterface<std::string> {};

TEST_P(TrackedEditsScenarioTest, Matches) {
    auto scenario = testing::loadScenario("tracked", GetParam());
    testing::expectMatches(scenario, run(scenario.json));
}

KESTRUNE_SCENARIOS(TrackedEditsScenarioTest, "tracked");

TEST(TrackedEditsScenarioFiles, AreFound) { EXPECT_FALSE(testing::scenarioNames("tracked").empty()); }

}  // namespace
}  // namespace kestrune
