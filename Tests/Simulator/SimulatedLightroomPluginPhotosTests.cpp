// The simulated plug-in following Lightroom's own photos, as the live session runs it: the edits it
// records on the current photo, the syncs and copies it carries out on the selected photos, the
// native sync it asks for, and the Develop panel that shows the values and takes slider drags.

#include "Platform/Files.hpp"
#include "Platform/Uuid.hpp"
#include "Simulator/SimulatedLightroomPlugin.hpp"
#include "Support/PlatformTest.hpp"

#include <algorithm>
#include <filesystem>

namespace kestrune {
namespace {

using Plugin = SimulatedLightroomPlugin;
using Edit = Plugin::RecordedEdit;

// Lightroom in Develop with four photos, the first three selected and the first current.
class SimulatedPluginPhotosTest : public testing::PlatformTest {
protected:
    SimulatedPluginPhotosTest() {
        auto& lightroom = sim().lightroom();
        lightroom.install();
        lightroom.setModule("develop");
        lightroom.develop().photos().push_back({"4714"});
        lightroom.start(true);
        lightroom.developLabels().show();
        lightroom.setSelectedPhotos(3);
        plugin.setFollowsLightroom(true);
        plugin.start(0.1);
    }
    SimulatedLightroomDevelop& develop() { return sim().lightroom().develop(); }
    SimulatedLightroomDevelop::Photo& photo(std::size_t index) { return develop().photos().at(index); }
    // An edit of the current photo, as Lightroom makes it.
    void edit(const std::string& key, double value) {
        develop().current().setValue(key, value);
        develop().changed();
    }
    std::filesystem::path file(const char* name) { return sim().home().pluginExchange() / name; }
    std::string read(const char* name) { return Files::readRegularFile(file(name), 1 << 20).value_or("<none>"); }
    void write(const char* name, const std::string& text) { ASSERT_TRUE(Files::writeAtomically(file(name), text)); }
    std::string stateLine(std::size_t index) {
        const std::string text = read("Kestrune.tracked-state");
        std::size_t start = 0;
        for (std::size_t line = 0; line < index; ++line) start = text.find('\n', start) + 1;
        return text.substr(start, text.find('\n', start) - start);
    }
    // A copy request of the application, as the dispatch writes it; answers its nonce.
    std::string requestCopy(const std::string& command) {
        const std::string nonce = Uuid::random().string();
        write("Kestrune.tracked-request", "dispatch-v1\n" + nonce + "\n" + plugin.generation() + "\n" + command);
        return nonce;
    }
    std::string fieldText(const std::string& caption) {
        return *sim().lightroom().fieldNode(caption)->storedValue(AXAttribute::value)->string();
    }
    double sliderValue(const std::string& caption) {
        return *sim().lightroom().sliderNode(caption)->storedValue(AXAttribute::value)->number();
    }

    Plugin plugin{sim().lightroom(), sim().home(), sim().runLoop(), sim().clock()};
};

TEST_F(SimulatedPluginPhotosTest, RecordsTheChangesOfTheCurrentPhotoAsItsOwnList) {
    // Settings the photo had before the plug-in saw it are not edits.
    EXPECT_EQ(plugin.owner(), "4711");
    EXPECT_TRUE(plugin.recordedEdits().empty());

    edit("Exposure2012", 1.32);
    sim().advance(0.1);
    EXPECT_EQ(plugin.recordedEdits(), (std::vector<Edit>{{"Exposure2012", "Exposure", "+1.32"}}));
    EXPECT_EQ(stateLine(3), "1");
    EXPECT_EQ(stateLine(8), "4711");
    EXPECT_EQ(read("Kestrune.tracked-list"), "v1\n4711\nExposure2012\tExposure\t%2B1.32");

    // A setting edited again keeps its place with its new value.
    edit("Temperature", 6200);
    edit("Exposure2012", -0.5);
    sim().advance(0.1);
    EXPECT_EQ(plugin.recordedEdits(),
              (std::vector<Edit>{{"Exposure2012", "Exposure", "-0.50"}, {"Temperature", "Temp", "6200"}}));

    // Another current photo has a list of its own; the first one's comes back with it.
    develop().select(1);
    sim().advance(0.1);
    EXPECT_EQ(stateLine(8), "4712");
    EXPECT_TRUE(plugin.recordedEdits().empty());
    edit("CropAngle", -2.5);
    sim().advance(0.1);
    EXPECT_EQ(plugin.recordedEdits(), (std::vector<Edit>{{"CropAngle", "Straighten Angle", "-2.50"}}));
    develop().select(0);
    sim().advance(0.1);
    EXPECT_EQ(plugin.recordedEdits().size(), 2u);
    EXPECT_EQ(stateLine(3), "2");

    // Paused, it records nothing.
    plugin.trackedState().paused = true;
    edit("Tint", 12);
    sim().advance(0.1);
    EXPECT_EQ(plugin.recordedEdits().size(), 2u);
}

TEST_F(SimulatedPluginPhotosTest, SyncCommandsCopyTheirSettingsToTheOtherSelectedPhotos) {
    struct Case {
        const char* command;
        double exposure, temperature, contrast;  // what the other selected photos then hold
    };
    const Case cases[] = {
        {"sync:Exposure2012", 1.32, 5500, 0},
        {"sync:block:WB", 0, 6500, 0},
        {"sync:block:Tone", 1.32, 5500, 30},
        {"sync:block:Basic", 1.32, 6500, 30},
        {"sync:tracked:mask:7:mask:abc", 0, 5500, 0},  // no masks here: nothing to copy
        {"sync:tracked:start", 0, 5500, 0},
    };
    for (const auto& c : cases) {
        for (auto& each : develop().photos()) each = {each.owner};
        edit("Exposure2012", 1.32);
        edit("Temperature", 6500);
        edit("Contrast2012", 30);
        write("Kestrune.command", std::string(c.command) + "\n");
        sim().advance(0.1);
        EXPECT_EQ(plugin.commands().back(), c.command);
        for (std::size_t other : {1, 2}) {
            EXPECT_DOUBLE_EQ(photo(other).exposure, c.exposure) << c.command;
            EXPECT_DOUBLE_EQ(photo(other).temperature, c.temperature) << c.command;
            EXPECT_DOUBLE_EQ(photo(other).value("Contrast2012"), c.contrast) << c.command;
        }
        EXPECT_DOUBLE_EQ(photo(3).exposure, 0) << c.command << ": the photo not selected";
        EXPECT_DOUBLE_EQ(photo(0).exposure, 1.32) << c.command;
    }

    // Outside Develop a sync does nothing.
    for (auto& each : develop().photos()) each = {each.owner};
    edit("Exposure2012", 2);
    sim().lightroom().setModule("library");
    write("Kestrune.command", "sync:Exposure2012\n");
    sim().advance(0.1);
    EXPECT_DOUBLE_EQ(photo(1).exposure, 0);
}

TEST_F(SimulatedPluginPhotosTest, ACopyOfTheRecordedEditsReachesTheSelectionWhenItCompletes) {
    // Changed while another photo was current: not an edit of this one.
    develop().select(1);
    sim().advance(0.1);
    photo(0).temperature = 7000;
    develop().select(0);
    sim().advance(0.1);
    edit("Exposure2012", 1.32);
    edit("CropAngle", 3);
    edit("PerspectiveVertical", 20);
    sim().advance(0.1);
    ASSERT_EQ(plugin.recordedEdits().size(), 3u);

    // The crop group excluded.
    const std::string nonce = requestCopy("sync|0|1|0");
    sim().advance(0.1);
    EXPECT_EQ(stateLine(10), nonce);
    EXPECT_DOUBLE_EQ(photo(1).exposure, 0) << "nothing before the copy completes";
    sim().advance(plugin.tracking().copyDelay);
    EXPECT_EQ(stateLine(11), nonce);
    for (std::size_t other : {1, 2}) {
        EXPECT_DOUBLE_EQ(photo(other).exposure, 1.32);
        EXPECT_DOUBLE_EQ(photo(other).value("PerspectiveVertical"), 20);
        EXPECT_DOUBLE_EQ(photo(other).angle, 0) << "crop excluded";
        EXPECT_DOUBLE_EQ(photo(other).temperature, 5500) << "not a recorded edit";
    }
    EXPECT_DOUBLE_EQ(photo(3).exposure, 0);

    // Transform excluded; a rejected copy changes nothing.
    for (std::size_t other : {1, 2}) photo(other) = {photo(other).owner};
    plugin.tracking().copyAnswer = Plugin::Tracking::CopyAnswer::reject;
    requestCopy("sync|1|0|0");
    sim().advance(0.1 + plugin.tracking().copyDelay);
    EXPECT_DOUBLE_EQ(photo(1).exposure, 0);
    plugin.tracking().copyAnswer = Plugin::Tracking::CopyAnswer::complete;
    requestCopy("sync|1|0|0");
    sim().advance(0.1 + plugin.tracking().copyDelay);
    EXPECT_DOUBLE_EQ(photo(1).exposure, 1.32);
    EXPECT_DOUBLE_EQ(photo(1).angle, 3);
    EXPECT_DOUBLE_EQ(photo(1).value("PerspectiveVertical"), 0) << "transform excluded";
}

TEST_F(SimulatedPluginPhotosTest, ACopyOfAllSettingsAsksForTheNativeSyncAndEndsWithTheReply) {
    struct Case {
        const char* command;
        const char* request;  // "Kestrune.tracked-native" with "T" for its token
    };
    const Case forms[] = {
        {"syncAll|0|0|0", "v5\nT\nall\nno-masks\n0\n0\n0"},
        {"syncAll|1|0|1|1", "v5\nT\nallWithoutMasks\nno-masks\n1\n0\n1"},
        {"syncAll|0|1|0|0|toneCurve,vignette", "v8\nT\nall\nno-masks\n0\n1\n0\ntoneCurve,vignette"},
    };
    for (const auto& form : forms) {
        const std::string nonce = requestCopy(form.command);
        sim().advance(0.1);
        std::string request = read("Kestrune.tracked-native");
        const std::size_t token = request.find('\n') + 1;
        const std::string tokenText = request.substr(token, request.find('\n', token) - token);
        EXPECT_TRUE(Uuid::parse(tokenText).has_value());
        request.replace(token, tokenText.size(), "T");
        EXPECT_EQ(request, form.request) << form.command;
        EXPECT_EQ(stateLine(5), "busy");
        EXPECT_EQ(stateLine(10), nonce);
        sim().advance(1.0);
        EXPECT_NE(stateLine(11), nonce) << "the copy waits for the native sync";
        write("Kestrune.tracked-request", "cancelled:" + tokenText);
        sim().advance(0.1);
        EXPECT_EQ(stateLine(5), "idle");
        EXPECT_EQ(stateLine(11), nonce) << form.command;
    }

    // The application drives the dialog; its Synchronize copies what is checked.
    edit("Exposure2012", 1.32);
    edit("Temperature", 6500);
    edit("Texture", 40);
    const std::string nonce = requestCopy("syncAll|0|0|0");
    sim().advance(0.1);
    const std::string request = read("Kestrune.tracked-native");
    const std::string token = request.substr(3, 36);
    sim().lightroom().openSyncDialog();
    auto& dialog = sim().lightroom().syncDialog();
    ASSERT_TRUE(dialog.isOpen());
    ASSERT_TRUE(dialog.press("Check All"));
    ASSERT_TRUE(dialog.press("Synchronize"));
    write("Kestrune.tracked-request", "done:" + token);
    sim().advance(0.1);
    EXPECT_EQ(stateLine(11), nonce);
    for (std::size_t other : {1, 2}) {
        EXPECT_DOUBLE_EQ(photo(other).exposure, 1.32);
        EXPECT_DOUBLE_EQ(photo(other).temperature, 6500);
        EXPECT_DOUBLE_EQ(photo(other).value("Texture"), 0) << "the dialog has no option for it";
    }
    EXPECT_DOUBLE_EQ(photo(3).exposure, 0);

    // A failed native sync rejects the copy.
    const std::string failing = requestCopy("syncAll|0|0|0");
    sim().advance(0.1);
    write("Kestrune.tracked-request", "failed:Lightroom did not open the dialog");
    sim().advance(0.1);
    EXPECT_EQ(stateLine(12), failing);
    EXPECT_EQ(stateLine(5), "idle");
}

TEST_F(SimulatedPluginPhotosTest, TheDevelopPanelShowsTheCurrentPhotoAndTakesDragsAndTypedValues) {
    auto& lightroom = sim().lightroom();
    EXPECT_EQ(fieldText("Exposure"), "0.00");
    EXPECT_EQ(fieldText("Temp"), "5500");
    EXPECT_DOUBLE_EQ(sliderValue("Temp"), 5500);
    edit("Exposure2012", 1.32);
    EXPECT_EQ(fieldText("Exposure"), "+1.32");
    EXPECT_DOUBLE_EQ(sliderValue("Exposure"), 1.32);
    for (const auto& node : lightroom.developLabels().group()->children()) {
        const auto identifier = node->storedValue(AXAttribute::identifier);
        if (node->role() != AXRole::slider || !identifier || *identifier->string() != "Exposure2012") continue;
        EXPECT_EQ(node->storedValue(AXAttribute::value)->number(), 1.32) << "the captions' slider too";
    }
    photo(1).tint = -12;
    develop().select(1);
    EXPECT_EQ(fieldText("Tint"), "-12");
    EXPECT_EQ(fieldText("Exposure"), "0.00");
    develop().select(0);

    // A drag along the Contrast slider: from its left end to three quarters of its travel. The
    // Basic panel lies below the captions in the scroll area: it is brought into view first.
    lightroom.scrollRightPanels(-2000);
    const Rect frame = *lightroom.sliderNode("Contrast")->frame();
    const double knob = std::min(5.0, frame.height() / 2);
    auto at = [&](double share) { return Point{frame.minX() + knob + share * (frame.width() - 2 * knob), frame.midY()}; };
    sim().eventStream().inject(SessionEvent::mouse(SessionEventType::leftMouseDown, at(0)));
    EXPECT_DOUBLE_EQ(photo(0).value("Contrast2012"), -100);
    sim().eventStream().inject(SessionEvent::mouse(SessionEventType::leftMouseDragged, at(0.75)));
    sim().eventStream().inject(SessionEvent::mouse(SessionEventType::leftMouseUp, at(0.75)));
    EXPECT_DOUBLE_EQ(photo(0).value("Contrast2012"), 50);
    EXPECT_EQ(fieldText("Contrast"), "+50");
    EXPECT_DOUBLE_EQ(photo(1).value("Contrast2012"), 0);
    sim().advance(0.1);
    const auto& edits = plugin.recordedEdits();
    EXPECT_NE(std::find(edits.begin(), edits.end(), Edit{"Contrast2012", "Contrast", "+50"}), edits.end());

    // With Auto Sync on, a drag moves every selected photo; a move without the button, nothing.
    lightroom.setAutoSync(true);
    sim().eventStream().inject(SessionEvent::mouse(SessionEventType::leftMouseDown, at(0.6)));
    sim().eventStream().inject(SessionEvent::mouse(SessionEventType::leftMouseUp, at(0.6)));
    sim().eventStream().inject(SessionEvent::mouse(SessionEventType::mouseMoved, at(1)));
    for (std::size_t index : {0, 1, 2}) EXPECT_DOUBLE_EQ(photo(index).value("Contrast2012"), 20);
    EXPECT_DOUBLE_EQ(photo(3).value("Contrast2012"), 0);

    // A value typed into a field.
    auto field = sim().accessibility().elementFor(lightroom.fieldNode("Exposure"));
    ASSERT_EQ(field->setAttributeValue(AXAttribute::value, AXValue(std::string("-0.7"))), kAXErrorSuccess);
    EXPECT_DOUBLE_EQ(photo(0).exposure, -0.7);
    EXPECT_EQ(fieldText("Exposure"), "-0.70");
    ASSERT_EQ(field->setAttributeValue(AXAttribute::value, AXValue(std::string("bright"))), kAXErrorSuccess);
    EXPECT_DOUBLE_EQ(photo(0).exposure, -0.7);
    EXPECT_EQ(fieldText("Exposure"), "-0.70");
}

}  // namespace
}  // namespace kestrune
