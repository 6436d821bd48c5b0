#include "Kestrune/Widget/NativeSyncTest.hpp"
#include "Platform/ApplicationHost.hpp"
#include "Support/ScenarioRunner.hpp"

#include <cmath>

namespace kestrune {
namespace {

using nlohmann::json;
using Plugin = SimulatedLightroomPlugin;
using Validation = Plugin::NativeSync::Validation;

// Scenario files in Tests/Scenarios/native-sync/: a native sync that the plug-in asks for, carried
// out in the simulated Lightroom's Synchronize Settings dialog on virtual time. Lightroom runs in
// Develop and in front with three photos selected; the plug-in writes its records every 0.1 s and
// answers the validation at once unless told otherwise.
//
// "setup": {"language": "en" | "de", "selected": n, "masks": [titles the dialog lists],
//           "dialog": {"appearance": "prompt" | "late" | "never", "lateBy": s, "asSheet": bool,
//                      "disabled" | "unreadable" | "rechecking" | "relapsing" | "pressFails" | "missing":
//                      [English titles],
//                      "asksAboutMasks": bool},
//           "menu": "disabled" | "pressFails", "validation": "ok" | "failed" | "late" | "never" |
//           "trailingBreak" | "revoked", "mainWindowUnreadable": bool (the cover cannot go up)}
// "steps": each one of
//   {"request": [lines]}     the plug-in writes "Kestrune.tracked-native" (joined by "\n") and waits busy
//   {"requestText": text}    the same with a text as given
//   {"advance": s}           time passes
//   {"click": title}         the user clicks a control of the dialog or the Paste Settings question
//   {"key": code}            the user presses a key (36 Return, 53 Escape) in Lightroom
//   {"coverCancel": true}    the user presses the preparation cover's Cancel
//   {"openDialog": true}     the user opens the Synchronize Settings dialog from the menu
//   {"lightroom": "quit"}    Lightroom quits
//   {"terminate": true}      the application quits
//   {"stage": n}             the automation's stage is set (a corrupted state)
// Observed in "end": the plug-in's "replies" and "validations", what the dialog "applied", its
// "cancels", the "maskAnswers" of the question, whether the "dialogOpen", the question is "asking"
// and the "cover" shown, the "stage", whether a "token" is held, the "requestFile" as the plug-in has
// not taken it yet ("<none>" when it took it), and "replyAfter": whole seconds
// from the request to the first reply.
class NativeSyncDriver : public testing::NativeSyncTest {
public:
    json run(const json& scenario) {
        arrange(scenario.value("setup", json::object()));
        for (const auto& step : scenario.value("steps", json::array())) {
            perform(step);
            sim().settle();
        }
        auto& t = tracked();
        json applied = json::array();
        for (const auto& entry : dialog().applied()) applied.push_back({{"options", entry.options}, {"masks", entry.masks}});
        json end{{"replies", plugin().nativeReplies()},
                 {"validations", plugin().validations()},
                 {"applied", applied},
                 {"cancels", dialog().cancels()},
                 {"maskAnswers", dialog().maskAnswers()},
                 {"dialogOpen", dialog().isOpen()},
                 {"asking", dialog().isAsking()},
                 {"cover", coverShown()},
                 {"stage", t.stage},
                 {"token", t.token.has_value()},
                 {"nativeFile", exists("Kestrune.tracked-native")},
                 {"requestFile", read("Kestrune.tracked-request")}};
        if (replyAfter_) end["replyAfter"] = *replyAfter_;
        return json{{"end", end}};
    }

private:
    static Validation validation(const std::string& text) {
        if (text == "failed") return Validation::failed;
        if (text == "late") return Validation::late;
        if (text == "never") return Validation::never;
        if (text == "trailingBreak") return Validation::trailingBreak;
        if (text == "revoked") return Validation::revoked;
        return Validation::ok;
    }
    static std::set<std::string> titles(const json& list) {
        std::set<std::string> set;
        for (const auto& title : list) set.insert(title.get<std::string>());
        return set;
    }

    void arrange(const json& setup) {
        if (setup.value("language", "en") != "en") {
            lightroom().quit();
            lightroom().setAppleLanguages(std::vector<std::string>{setup["language"].get<std::string>()});
            lightroom().start(true);
        }
        if (setup.contains("selected")) {
            plugin().setSelectedCount(setup["selected"].get<int>());
            plugin().setVisualSelectedCount(setup["selected"].get<int>());
        }
        std::vector<std::string> masks;
        for (const auto& mask : setup.value("masks", json::array())) masks.push_back(mask.get<std::string>());
        dialog().setMasks(masks);
        const json switches = setup.value("dialog", json::object());
        auto& s = dialog().switches();
        const std::string appearance = switches.value("appearance", "prompt");
        s.appearance = appearance == "late"    ? SimulatedLightroomSyncDialog::Switches::Appearance::late
                       : appearance == "never" ? SimulatedLightroomSyncDialog::Switches::Appearance::never
                                               : SimulatedLightroomSyncDialog::Switches::Appearance::prompt;
        s.lateBy = switches.value("lateBy", 0.5);
        s.asSheet = switches.value("asSheet", false);
        s.disabled = titles(switches.value("disabled", json::array()));
        s.unreadable = titles(switches.value("unreadable", json::array()));
        s.rechecking = titles(switches.value("rechecking", json::array()));
        s.relapsing = titles(switches.value("relapsing", json::array()));
        s.pressFails = titles(switches.value("pressFails", json::array()));
        s.missing = titles(switches.value("missing", json::array()));
        s.asksAboutMasks = switches.value("asksAboutMasks", true);
        const std::string menu = setup.value("menu", "");
        if (menu == "disabled") lightroom().menus().switches().disabled.insert(SimulatedLightroom::kSyncSettingsMenuItem);
        if (menu == "pressFails") lightroom().menus().switches().pressFails.insert(SimulatedLightroom::kSyncSettingsMenuItem);
        if (!menu.empty()) lightroom().menus().rebuild();
        plugin().nativeSync().validation = validation(setup.value("validation", "ok"));
        if (setup.value("mainWindowUnreadable", false)) {
            lightroom().applicationNode()->setError(AXAttribute::mainWindow, kAXErrorCannotComplete);
        }
        sim().advance(0.2);
    }

    void perform(const json& step) {
        if (step.contains("request") || step.contains("requestText")) {
            const std::string text = step.contains("request")
                                         ? join(step["request"].get<std::vector<std::string>>())
                                         : step["requestText"].get<std::string>();
            plugin().requestNativeSync(text);
            requestedAt_ = sim().clock().uptime();
        } else if (step.contains("advance")) {
            const int slices = static_cast<int>(std::lround(step["advance"].get<double>() / 0.05));
            for (int i = 0; i < slices; ++i) {
                sim().advance(0.05);
                if (!replyAfter_ && requestedAt_ && !plugin().nativeReplies().empty()) {
                    replyAfter_ = static_cast<int>(std::floor(sim().clock().uptime() - *requestedAt_));
                }
            }
        } else if (step.contains("click")) {
            click(step["click"].get<std::string>());
        } else if (step.contains("key")) {
            key(static_cast<std::uint16_t>(step["key"].get<int>()));
        } else if (step.contains("coverCancel")) {
            tracked().preparationCover().cancelClicked();
        } else if (step.contains("openDialog")) {
            lightroom().openSyncDialog();
        } else if (step.contains("lightroom")) {
            lightroom().quit();
        } else if (step.contains("terminate")) {
            platform().notifications.post(kApplicationWillTerminateNotification);
        } else if (step.contains("stage")) {
            tracked().stage = step["stage"].get<int>();
        } else {
            ADD_FAILURE() << "unknown step " << step.dump();
        }
    }

    std::optional<double> requestedAt_;
    std::optional<int> replyAfter_;
};

class NativeSyncScenarioTest : public NativeSyncDriver, public ::testing::WithParamInterface<std::string> {};

TEST_P(NativeSyncScenarioTest, Matches) {
    auto scenario = testing::loadScenario("native-sync", GetParam());
    testing::expectMatches(scenario, run(scenario.json));
}

KESTRUNE_SCENARIOS(NativeSyncScenarioTest, "native-sync");

TEST(NativeSyncScenarioFiles, AreFound) { EXPECT_FALSE(testing::scenarioNames("native-sync").empty()); }

}  // namespace
}  // namespace kestrune
