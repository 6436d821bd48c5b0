/*
 * Drives the readiness probe against a simulated Lightroom, plug-in and clock, and judges it by
 * the JSON lines it leaves on disk. A test stores an end time with request(), calls
 * startIfRequested() and then advances simulated time, so that timer ticks sample the controls
 * near the pointer and the plug-in's exchange files. The request must be stored before the start,
 * and time must pass before records() has anything to read. The expected counts are worked out
 * from the 0.12 s between ticks.
 */
#include "ObservationTest.hpp"

#include "Kestrune/Observation/NativeDevelopReadinessProbe.hpp"
#include "Kestrune/Observation/LightroomPlugin.hpp"
#include "Platform/Digest.hpp"
#include "Platform/Uuid.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sys/stat.h>

namespace kestrune {
namespace {

using nlohmann::json;

class NativeDevelopReadinessProbeTest : public testing::ObservationTest {
protected:
    // Lightroom and the plug-in run before the probe is created, so the first tick already finds
    // controls and exchange records. Recording does not begin here; each test stores its own
    // request first.
    NativeDevelopReadinessProbeTest() {
        lightroom().setModule("develop");
        lightroom().start();
        plugin().start(0.5);
        probe = NativeDevelopReadinessProbe::create();
    }
    // The stored value is a wall-clock time, not a duration: request(10) at 1'800'000'000 stores
    // 1'800'000'010.
    void request(double secondsAhead) { sim().defaults().set(NativeDevelopReadinessProbe::kRequestKey, now() + secondsAhead); }
    std::filesystem::path folder() { return sim().home().logs() / "NativeReadiness"; }
    std::vector<std::filesystem::path> files() {
        std::vector<std::filesystem::path> list;
        // With an error code, a folder that does not exist yet gives an empty list instead of an
        // exception, so tests may ask before the first record is written.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder(), error)) list.push_back(entry.path());
        return list;
    }
    std::vector<json> records() {
        std::vector<json> list;
        auto all = files();
        // Gives nothing unless there is exactly one file, so a second recording in the folder
        // shows up as an empty result. A line that is not complete JSON throws in parse and fails
        // the test.
        if (all.size() != 1) return list;
        std::ifstream in(all.front());
        for (std::string line; std::getline(in, line);) list.push_back(json::parse(line));
        return list;
    }
    void pointAt(const SimulatedAXNode::Ptr& node) {
        // The node must have a frame, as the optional is dereferenced unchecked.
        Rect frame = *node->frame();
        sim().windowServer().setPointerLocation(Point{frame.minX() + frame.width() / 2, frame.midY()});
    }
    // Keyed by name, so two controls of one name would collapse into one entry. Indexing the
    // result with an absent name inserts a null entry, which is why tests check absence with
    // count().
    static std::map<std::string, json> controls(const json& record) {
        std::map<std::string, json> byName;
        for (const auto& control : record["controls"]) byName[control["control"]] = control;
        return byName;
    }

    std::shared_ptr<NativeDevelopReadinessProbe> probe;
};

TEST_F(NativeDevelopReadinessProbeTest, StartsOnlyForARequestWithinThreeHundredSeconds) {
    struct Case {
        const char* name;
        std::optional<PlistValue> value;
        bool records;
    };
    // The clock stands still while the cases run, so the limit is tested exactly: 300 s ahead is
    // accepted, 301 s is not, and an end equal to the present is already over.
    const Case cases[] = {
        {"absent", std::nullopt, false},
        {"past", PlistValue(now() - 1), false},
        {"now", PlistValue(now()), false},
        {"301 s ahead", PlistValue(now() + 301), false},
        {"not finite", PlistValue("inf"), false},
        {"300 s ahead", PlistValue(now() + 300), true},
        {"10 s ahead, as text", PlistValue(std::to_string(static_cast<long long>(now()) + 10)), true},
    };
    for (const auto& c : cases) {
        // A new probe for each case keeps a recording started by one from hiding the refusal of
        // the next.
        auto fresh = NativeDevelopReadinessProbe::create();
        if (c.value) {
            sim().defaults().set(NativeDevelopReadinessProbe::kRequestKey, *c.value);
        } else {
            sim().defaults().remove(NativeDevelopReadinessProbe::kRequestKey);
        }
        fresh->startIfRequested();
        EXPECT_EQ(fresh->isRecording(), c.records) << c.name;
    }
}

TEST_F(NativeDevelopReadinessProbeTest, RecordsOneLinePerTickIntoAnOwnerOnlyFile) {
    pointAt(lightroom().sliderNode("Temp"));
    request(10);
    probe->startIfRequested();
    probe->startIfRequested();  // a second call while recording does nothing
    sim().advance(11);
    EXPECT_FALSE(probe->isRecording());

    auto all = records();
    // 10 / 0.12 is 83.3, so tick 83 at 9.96 s is the last one before the end, and tick 84 at 10.08
    // s comes too late.
    ASSERT_EQ(all.size(), 83u) << "a tick every 0.12 s for 10 s";
    EXPECT_EQ(all.back()["sequence"], 83);
    EXPECT_EQ(Files::permissions(folder()), 0700u);
    EXPECT_EQ(Files::permissions(files().front()), 0600u);
    EXPECT_EQ(files().front().extension(), ".jsonl");
    EXPECT_TRUE(Uuid::parse(files().front().stem().string()).has_value());

    const json& first = all.front();
    std::vector<std::string> keys;
    for (const auto& item : first.items()) keys.push_back(item.key());
    // The parsed object iterates its keys in sorted order whatever the file holds, so this checks
    // the set of keys. The order as written is checked on the raw line below.
    EXPECT_EQ(keys, (std::vector<std::string>{"commandHeld", "contextAfter", "contextBefore", "controls", "deadline",
                                              "elapsedMS", "sameOwner", "sequence", "time", "v"}));
    EXPECT_EQ(first["v"], 1);
    EXPECT_EQ(first["sequence"], 1);
    EXPECT_EQ(first["commandHeld"], false);
    EXPECT_EQ(first["sameOwner"], true);
    EXPECT_DOUBLE_EQ(first["deadline"].get<double>(), 1'800'000'010.0);

    std::ifstream in(files().front());
    std::string line;
    std::getline(in, line);
    // rfind with position 0 matches only at the start of the line, so this is a prefix test. It
    // pins the compact form without spaces, and bridgeFresh as text rather than a boolean.
    EXPECT_EQ(line.rfind("{\"commandHeld\":false,\"contextAfter\":{\"bridgeFresh\":\"true\",\"generation\":\"", 0), 0u)
        << line;

    auto named = controls(first);
    EXPECT_EQ(named.size(), 4u);
    EXPECT_EQ(named["temperature-slider"]["enabled"], "enabled");
    EXPECT_EQ(named["temperature-slider"]["status"], 0);
    EXPECT_EQ(named["temp-field"]["enabled"], "enabled");
    EXPECT_EQ(named["tint-slider"]["enabled"], "enabled");
    // A control that lacks the enabled attribute is still recorded: its state reads unknown and
    // the status keeps the accessibility error.
    EXPECT_EQ(named["hover-parent"]["enabled"], "unknown");
    EXPECT_EQ(named["hover-parent"]["status"], kAXErrorAttributeUnsupported);
    std::vector<std::string> order;
    for (const auto& control : first["controls"]) order.push_back(control["control"]);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST_F(NativeDevelopReadinessProbeTest, AWallClockSetBackEndsTheRecording) {
    request(10);
    probe->startIfRequested();
    sim().advance(2);
    ASSERT_TRUE(probe->isRecording());
    const auto taken = records().size();
    sim().clock().setNow(now() - 3600);  // the request's end now lies an hour ahead
    sim().advance(1);
    EXPECT_FALSE(probe->isRecording());
    // One more record is tolerated, but not the eight or so that a further second of recording
    // would add.
    EXPECT_LE(records().size(), taken + 1);
}

TEST_F(NativeDevelopReadinessProbeTest, RecordsOnlyWhileLightroomIsFrontmost) {
    request(10);
    probe->startIfRequested();
    sim().advance(1.0);  // 8 ticks
    sim().session().activateApplication(
        std::static_pointer_cast<SimulatedApplication>(sim().session().runningApplications().front()));
    sim().advance(2.0);
    lightroom().bringForward();
    sim().advance(1.0);
    auto all = records();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back()["sequence"].get<std::size_t>(), all.size()) << "skipped ticks use no numbers";
    // Eight ticks fall in the first second and eight in the last, 16 in all, with one either way
    // allowed at the changes of application. Recording through the gap would give 33.
    EXPECT_GE(all.size(), 15u);
    EXPECT_LE(all.size(), 17u);
}

TEST_F(NativeDevelopReadinessProbeTest, NamesTheControlsItFinds) {
    lightroom().setAutoSync(false);
    pointAt(lightroom().autoSyncSwitchNode());
    sim().windowServer().setModifierFlags(ModifierFlags::command | ModifierFlags::shift);
    request(20);
    probe->startIfRequested();
    sim().advance(0.2);
    auto named = controls(records().back());
    EXPECT_EQ(named["native-autosync-switch"]["on"], false);
    EXPECT_EQ(named["native-reset-button"]["enabled"], "enabled") << "a neighbour of the switch";
    EXPECT_EQ(records().back()["commandHeld"], true);

    lightroom().setAutoSync(true);
    lightroom().setPhotoEditable(false);
    sim().advance(0.2);
    named = controls(records().back());
    EXPECT_EQ(named["native-autosync-switch"]["on"], true);
    // The second count looks for an "on" key inside the button's record: only the switch carries
    // one, a plain button has just its enabled state.
    EXPECT_EQ(named.count("on") + named["native-reset-button"].count("on"), 0u);
    EXPECT_EQ(named["native-reset-button"]["enabled"], "disabled");

    // An unidentified slider beside the caption takes its name from the caption.
    lightroom().sliderNode("Temp")->remove(AXAttribute::identifier);
    pointAt(lightroom().sliderNode("Temp"));
    // Several ticks pass here, giving the probe time to look under the moved pointer again; the
    // steps of 0.12 s below cover a single tick each.
    sim().advance(0.6);
    named = controls(records().back());
    EXPECT_EQ(named.count("temp-slider"), 1u);
    EXPECT_EQ(named.count("temperature-slider"), 0u);

    // A control that goes away answers invalid element once and is dropped.
    lightroom().rebuildResetButton();
    sim().windowServer().setPointerLocation(std::nullopt);  // no further discovery
    sim().advance(0.12);
    EXPECT_EQ(controls(records().back())["native-reset-button"]["status"], kAXErrorInvalidUIElement);
    sim().advance(0.12);
    EXPECT_EQ(controls(records().back()).count("native-reset-button"), 0u);
    EXPECT_EQ(controls(records().back()).count("temp-slider"), 1u) << "targets found earlier remain";
}

TEST_F(NativeDevelopReadinessProbeTest, AdmitsTenNamesAndStillFollowsTheHoverParent) {
    request(30);
    probe->startIfRequested();
    for (const char* caption : {"Temp", "Contrast"}) {
        pointAt(lightroom().sliderNode(caption));
        sim().advance(0.6);
    }
    pointAt(lightroom().fieldNode("Tint"));
    sim().advance(0.6);
    pointAt(lightroom().resetButtonNode());
    sim().advance(0.6);
    auto named = controls(records().back());
    // Ten names is the ceiling. The button under the pointer still got in, while its neighbour,
    // the Auto Sync switch, is found missing below.
    EXPECT_EQ(named.size(), 10u);
    EXPECT_EQ(named.count("native-reset-button"), 1u);

    auto canvas = lightroom().mainWindowNode()->children().back();  // the photo area
    auto image = canvas->children().front();
    pointAt(image);
    sim().advance(0.6);
    named = controls(records().back());
    EXPECT_EQ(named.size(), 10u) << "the hover parent is replaced, nothing is added";
    EXPECT_EQ(named.count("native-autosync-switch"), 0u);
}

TEST_F(NativeDevelopReadinessProbeTest, ContextsCarrySaltedDigestsOfThePluginsRecords) {
    // The generation file now ends in a line break. The digests below must still match, so the
    // break may not be part of what is digested.
    plugin().switches(Record::generation).trailingLineBreak = true;
    plugin().setSelectedCount(3);
    plugin().setVisualSelectedCount(2);
    plugin().writeNow();
    request(10);
    probe->startIfRequested();
    sim().advance(0.3);
    auto all = records();
    ASSERT_EQ(all.size(), 2u);
    const json& context = all[0]["contextBefore"];
    EXPECT_EQ(context["generation"], context["visualGeneration"]) << "the same run, however the file ends";
    EXPECT_EQ(context["owner"], context["visualOwner"]);
    EXPECT_EQ(context["owner"].get<std::string>().size(), 12u);
    EXPECT_EQ(context["selected"], "3");
    EXPECT_EQ(context["visualSelected"], "2");
    EXPECT_EQ(context["bridgeFresh"], "true");
    EXPECT_EQ(all[1]["contextBefore"]["generation"], context["generation"]) << "stable within a run";
    // The plain hash of the owner, cut to the same 12 digits, must differ from the recorded value.
    EXPECT_NE(context["owner"], Digest::sha256Hex(plugin().owner()).substr(0, 12)) << "salted";

    // Another run of the application digests the same values differently.
    auto other = NativeDevelopReadinessProbe::create();
    // The old file goes first because records() wants exactly one. No time passes until the old
    // probe is destroyed, so it cannot write a new file in between.
    std::filesystem::remove_all(folder());
    other->startIfRequested();
    probe.reset();
    sim().advance(0.15);
    auto again = records();
    ASSERT_FALSE(again.empty());
    EXPECT_NE(again[0]["contextBefore"]["generation"], context["generation"]);

    // A state file that is not a 13-line record: no owner, and so no same owner.
    plugin().switches(Record::state).silent = true;
    writeExchange(LightroomPlugin::kStateFile, "v1\n" + timeText(now()) + "\nmany\n4\n5\n6\n7\n8\nowner\n10\n11\n12\n13");
    sim().advance(0.12);
    EXPECT_EQ(records().back()["contextBefore"]["selected"], "unknown");
    EXPECT_TRUE(records().back()["contextBefore"].contains("owner"));
    // Only twelve lines this time, so the whole record is refused although its third line is a
    // valid number.
    writeExchange(LightroomPlugin::kStateFile, "v1\n" + timeText(now()) + "\n3\n4\n5\n6\n7\n8\nowner\n10\n11\n12");
    sim().advance(0.12);
    json last = records().back();
    EXPECT_FALSE(last["contextBefore"].contains("owner"));
    EXPECT_FALSE(last["contextBefore"].contains("bridgeFresh"));
    EXPECT_EQ(last["sameOwner"], false);

    plugin().stop();
    std::filesystem::remove(exchange() / LightroomPlugin::kGenerationFile);
    sim().advance(0.12);
    EXPECT_EQ(records().back()["contextBefore"]["generation"], "unknown");
}

TEST_F(NativeDevelopReadinessProbeTest, AFolderItCannotUseDropsRecordsWithoutFollowingLinks) {
    // The link needs an existing parent folder, and the probe has not run yet to create one.
    Files::createDirectory(sim().home().logs());
    auto elsewhere = sim().root() / "elsewhere";
    Files::createDirectory(elsewhere);
    std::filesystem::create_directory_symlink(elsewhere, folder());
    request(10);
    probe->startIfRequested();
    sim().advance(0.5);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "the link is not followed";

    std::filesystem::remove(folder());
    sim().advance(0.15);
    auto all = records();
    ASSERT_EQ(all.size(), 1u);
    // Four ticks fell within the first 0.5 s and were dropped; the fifth, at 0.6 s, is the first
    // to be written. Ticks skipped while another application is in front differ, as they take no
    // number.
    EXPECT_EQ(all[0]["sequence"], 5) << "dropped records keep their numbers";
}

TEST_F(NativeDevelopReadinessProbeTest, ASampleInFlightAtTheEndMakesNoRecord) {
    request(1);
    probe->startIfRequested();
    sim().advance(0.5);
    std::size_t before = records().size();
    // The next tick queues a sample; the worker does not run until the end time has passed
    // and a later tick has stopped the timer.
    sim().runLoop().advance(0.7);
    EXPECT_FALSE(probe->isRecording());
    // Lets the worker finish the queued sample. Its result arrives after the end and must be
    // discarded, so the count stays as it was at 0.5 s.
    sim().settle();
    EXPECT_EQ(records().size(), before);
}

}  // namespace
}  // namespace kestrune
