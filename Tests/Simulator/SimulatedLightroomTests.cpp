/*
 * Checks the simulated Lightroom from outside, through its bundle, accessibility elements,
 * windows, workspace notices and wheel events, and then the record files its simulated plug-in
 * writes. Lightroom has to be installed before it is started, and a language is chosen before the
 * start. Time moves only when a test advances the simulation, so the plug-in's rounds and the
 * times in its records can be predicted exactly. The plug-in's tests build on the same fixture and
 * add a plug-in that each test starts itself.
 */
#include "Support/PlatformTest.hpp"

#include "Platform/Bundle.hpp"
#include "Platform/Files.hpp"
#include "Simulator/SimulatedLightroomPlugin.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace kestrune {
namespace {

class SimulatedLightroomTest : public testing::PlatformTest {
protected:
    SimulatedLightroom& lightroom() { return sim().lightroom(); }
    std::string read(const std::filesystem::path& path) { return Files::readRegularFile(path, 1 << 20).value_or("<none>"); }
};

TEST_F(SimulatedLightroomTest, InstallsABundleWithVersionAndTranslatedStrings) {
    lightroom().install("13.3.1 [202405091234]");
    Bundle bundle(lightroom().bundlePath());
    EXPECT_EQ(bundle.shortVersion(), "13.3.1 [202405091234]");
    EXPECT_EQ(bundle.localizations(), (std::vector<std::string>{"de", "en"}));
    std::string german = read(lightroom().translatedStringsPath("de"));
    // Each entry is a quoted "$$$/key=text" on its own line. In a menu's text the ampersand is
    // part of what the file holds.
    EXPECT_NE(german.find("\"$$$/AgDevelop/Panel/ResetButton=Zurücksetzen\"\n"), std::string::npos);
    EXPECT_NE(german.find("\"$$$/AgDevelop/Menu/Tools=&Werkzeuge\""), std::string::npos);
    EXPECT_NE(read(lightroom().translatedStringsPath("en")).find("\"$$$/AgDevelop/Panel/ResetButton=Reset\""),
              std::string::npos);
    EXPECT_EQ(platform().workspace.urlForApplication(SimulatedLightroom::kBundleIdentifier), lightroom().bundlePath());
}

TEST_F(SimulatedLightroomTest, ShowsItsInterfaceInTheLanguageItsPreferencesChoose) {
    lightroom().install();
    // The preference names a region, "de-DE", and the interface settles on the table for "de".
    lightroom().setAppleLanguages(std::vector<std::string>{"de-DE", "en"});
    lightroom().setModule("develop");
    lightroom().start();
    EXPECT_EQ(lightroom().interfaceLanguage(), "de");
    auto reset = sim().accessibility().elementFor(lightroom().resetButtonNode());
    EXPECT_EQ(*copyAttribute(*reset, AXAttribute::title).value.string(), "Zurücksetzen");
    auto neighbour = sim().accessibility().elementFor(lightroom().neighbourButtonNode());
    EXPECT_EQ(*copyAttribute(*neighbour, AXAttribute::title).value.string(), "Vorherige");

    auto window = sim().accessibility().elementFor(lightroom().mainWindowNode());
    // The module's name in the window title stays English although the buttons are German.
    EXPECT_EQ(*copyAttribute(*window, AXAttribute::title).value.string(),
              "Lightroom Catalog-v13.lrcat - Adobe Photoshop Lightroom Classic - Develop");
    // The same window must be known to the window server under the same process and with the same
    // bounds as in accessibility.
    auto entry = sim().windowServer().window(lightroom().mainWindowNumber());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->ownerPID, lightroom().pid());
    EXPECT_EQ(entry->bounds, lightroom().mainWindowFrame());
}

TEST_F(SimulatedLightroomTest, ResetFollowsTheEditablePhotoAndQuittingTakesTheInterfaceAway) {
    lightroom().install();
    lightroom().start();
    auto reset = sim().accessibility().elementFor(lightroom().resetButtonNode());
    EXPECT_EQ(copyAttribute(*reset, AXAttribute::enabled).value.boolean(), true);
    lightroom().setPhotoEditable(false);
    EXPECT_EQ(copyAttribute(*reset, AXAttribute::enabled).value.boolean(), false);
    // A press on the disabled button still reports success and is counted, so a successful press
    // doesn't show that the button was enabled.
    EXPECT_EQ(reset->performAction(AXAction::press), kAXErrorSuccess);
    EXPECT_EQ(lightroom().resetPresses(), 1);

    lightroom().rebuildResetButton();
    // The rebuilt button is a new element. A reference taken before the rebuild becomes invalid
    // and has to be looked up again.
    EXPECT_EQ(copyAttribute(*reset, AXAttribute::enabled).error, kAXErrorInvalidUIElement);

    // However its process ends, its elements and windows go with it, and by the time the
    // workspace tells of the end; opening it again brings them back.
    struct Ending {
        const char* how;
        std::function<void()> end;
    };
    const Ending endings[] = {
        {"its own quit", [&] { lightroom().quit(); }},
        {"a quit request", [&] { platform().workspace.runningApplications(SimulatedLightroom::kBundleIdentifier).front()->terminate(); }},
    };
    for (const auto& ending : endings) {
        if (!lightroom().isRunning()) lightroom().start();
        ASSERT_TRUE(lightroom().applicationNode()) << ending.how;
        // Taken while Lightroom still runs, to look for leftovers of this very process afterwards.
        const int pid = lightroom().pid();
        // Starts as true so that the check below also fails when no notice arrives at all.
        bool interfaceAtNotice = true;
        // Delivery on the posting thread runs the observer while the notice is being posted, so it
        // sees the interface as it is at that moment, and the flag is set before the observer is
        // removed.
        auto observer = platform().workspaceNotifications.addObserver(
            kWorkspaceDidTerminateApplication, nullptr, DeliveryQueue::postingThread,
            [&](const Notification&) { interfaceAtNotice = sim().accessibility().hasApplication(pid); });
        ending.end();
        platform().workspaceNotifications.removeObserver(observer);
        EXPECT_FALSE(lightroom().isRunning()) << ending.how;
        EXPECT_FALSE(interfaceAtNotice) << ending.how;
        EXPECT_FALSE(sim().accessibility().hasApplication(pid)) << ending.how;
        EXPECT_FALSE(lightroom().applicationNode()) << ending.how;
        auto windows = sim().windowServer().onScreenWindowList();
        for (const auto& entry : *windows) {
            EXPECT_NE(*entry.dictionaryValue()->at(WindowListKey::ownerPID).integerValue(), pid) << ending.how;
        }
        // Reopening also leaves Lightroom running for the next way of ending it.
        EXPECT_TRUE(platform().workspace.openApplication(SimulatedLightroom::kBundleIdentifier, true)) << ending.how;
        EXPECT_TRUE(lightroom().isRunning()) << ending.how;
        EXPECT_TRUE(lightroom().applicationNode()) << ending.how;
    }

    // Opened again by an observer of the notice, as the setup does after installing its plug-in,
    // Lightroom stays in front: the application that was next in line does not take its place.
    auto reopen = platform().workspaceNotifications.addObserver(
        kWorkspaceDidTerminateApplication, nullptr, DeliveryQueue::postingThread,
        [&](const Notification&) { platform().workspace.openApplication(SimulatedLightroom::kBundleIdentifier, true); });
    // Lightroom must be the frontmost application when it ends, or there would be no place for the
    // next one in line to take.
    lightroom().bringForward();
    platform().workspace.runningApplications(SimulatedLightroom::kBundleIdentifier).front()->terminate();
    platform().workspaceNotifications.removeObserver(reopen);
    ASSERT_TRUE(lightroom().isRunning());
    EXPECT_TRUE(lightroom().applicationNode());
    EXPECT_EQ(platform().workspace.frontmostApplication()->processIdentifier(), lightroom().pid());
}

// Scrolling is checked in both directions and at both ends. The first caption group and the
// Exposure slider serve as marks: one starts at the top of the area, the other below its visible
// part.
TEST_F(SimulatedLightroomTest, TheWheelScrollsTheDevelopPanelsWithinTheirScrollArea) {
    lightroom().install();
    lightroom().start();
    lightroom().setModule("develop");
    lightroom().developLabels().show();
    SimulatedAXNode::Ptr area;
    for (const auto& child : lightroom().rightPanelWindowNode()->children()) {
        if (child->role() == AXRole::scrollArea) area = child;
    }
    ASSERT_TRUE(area);
    // A copy of the visible area's frame, which the later positions are measured against.
    const Rect shown = *area->frame();
    auto first = lightroom().developLabels().group();
    auto slider = lightroom().sliderNode("Exposure");
    ASSERT_TRUE(first && slider);
    const double firstTop = first->frame()->minY();
    const double sliderTop = slider->frame()->minY();
    ASSERT_EQ(firstTop, shown.minY());
    ASSERT_GT(slider->frame()->maxY(), shown.maxY()) << "the Basic panel starts out of sight below the captions";
    // Finds the element under a point the way an application would, through the system-wide
    // element, and maps it back to its node; null when nothing is hit.
    auto elementAt = [&](Point point) {
        AXElementRef hit;
        platform().accessibilityElements.createSystemWide()->copyElementAtPosition(float(point.x), float(point.y), hit);
        return hit ? sim().accessibility().nodeFor(hit) : nullptr;
    };
    auto centre = [](const SimulatedAXNode::Ptr& node) { return Point{node->frame()->midX(), node->frame()->midY()}; };
    // The slider has a frame while out of sight, but a point outside the visible area must not
    // find it.
    EXPECT_NE(elementAt(centre(slider)), slider);
    // Positive line counts scroll towards the top, negative ones towards the end.
    auto wheel = [&](std::int64_t lines, Point at) {
        SessionEvent event = SessionEvent::mouse(SessionEventType::scrollWheel, at);
        event.setIntegerField(SessionEventField::scrollDeltaAxis1, lines);
        sim().eventStream().inject(event);
    };
    const Point overPanels{shown.midX(), shown.midY()};

    // Towards the top: already there, nothing moves.
    wheel(3, overPanels);
    EXPECT_EQ(first->frame()->minY(), firstTop);
    // Three lines down move everything in the area up by three lines, the Basic panel included.
    wheel(-3, overPanels);
    EXPECT_EQ(first->frame()->minY(), firstTop - 3 * SimulatedLightroom::kScrollLine);
    EXPECT_EQ(slider->frame()->minY(), sliderTop - 3 * SimulatedLightroom::kScrollLine);
    // The wheel over the photo leaves the panels alone.
    const Rect main = lightroom().mainWindowFrame();
    wheel(-3, Point{main.minX() + 400, main.midY()});
    EXPECT_EQ(slider->frame()->minY(), sliderTop - 3 * SimulatedLightroom::kScrollLine);

    // Far down: the content stops with its last element's end at the area's bottom (the Basic
    // panel's group reaches further), and the slider that was out of sight is the element under
    // its own centre; what went above the area is not hit there.
    wheel(-1000, overPanels);
    double end = 0;
    // A std::function, because the lambda calls itself by name. Only nodes without children count:
    // a group's frame may reach past its last element and would give an end that is too low.
    std::function<void(const SimulatedAXNode::Ptr&)> lowest = [&](const SimulatedAXNode::Ptr& node) {
        if (auto frame = node->frame(); frame && node->children().empty()) end = std::max(end, frame->maxY());
        for (const auto& child : node->children()) lowest(child);
    };
    for (const auto& child : area->children()) lowest(child);
    EXPECT_EQ(end, shown.maxY());
    EXPECT_EQ(elementAt(centre(slider)), slider);
    auto firstCaption = first->children().front();
    // The caption keeps its frame above the area, so being scrolled away shows only in the
    // position and the hit test.
    EXPECT_LT(firstCaption->frame()->maxY(), shown.minY());
    EXPECT_NE(elementAt(centre(firstCaption)), firstCaption);
    // Far up: everything is back where it started.
    wheel(1000, overPanels);
    // The exact return shows that the lines beyond either end are dropped, not stored up. If they
    // were kept, the earlier three lines down would still be missing here.
    EXPECT_EQ(first->frame()->minY(), firstTop);
    EXPECT_EQ(slider->frame()->minY(), sliderTop);
}

// The plug-in is constructed with the fixture but not started, so a test can choose the cadence
// and the moment of the first round.
class SimulatedLightroomPluginTest : public SimulatedLightroomTest {
protected:
    SimulatedLightroomPluginTest() {
        lightroom().install();
        lightroom().start();
        lightroom().setModule("develop");
        lightroom().setTool("crop");
    }
    using Record = SimulatedLightroomPlugin::Record;
    SimulatedLightroomPlugin plugin{lightroom(), sim().home(), sim().runLoop(), sim().clock()};
    std::string file(Record record) { return read(plugin.path(record)); }
    // The text needs at least index line breaks: npos + 1 is 0, so a shorter text would be read
    // from its beginning again. For the last line the length runs past the end, and substr cuts it
    // to what is left.
    static std::string line(const std::string& text, std::size_t index) {
        std::size_t start = 0;
        for (std::size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
        return text.substr(start, text.find('\n', start) - start);
    }
    // A time as the plug-in writes it: milliseconds, cut.
    static std::string stamp(double time) {
        char buffer[64];
        // Cut before formatting, because to_chars rounds: 1.2346 has to give 1.234, while three
        // decimals alone would give 1.235.
        auto end = std::to_chars(buffer, buffer + sizeof buffer, std::floor(time * 1000.0) / 1000.0,
                                 std::chars_format::fixed, 3).ptr;
        return std::string(buffer, end);
    }
};

TEST_F(SimulatedLightroomPluginTest, WritesEveryRecordAtOnceAndThenOnItsCadence) {
    plugin.start(0.5);
    EXPECT_EQ(file(Record::generation), plugin.generation());
    std::string context = file(Record::keyboardContext);
    // The clock stands still between the start and this line, so the time matches to the
    // millisecond. The local name hides the function, hence this->.
    const std::string stamp = this->stamp(sim().clock().now());
    EXPECT_EQ(context, "keyboard-context-v1\n" + plugin.generation() + "\n" + stamp + "\ndevelop\ncrop");
    EXPECT_EQ(file(Record::module), "develop-module-v1\n" + plugin.generation() + "\n" + stamp + "\ndevelop");
    EXPECT_EQ(file(Record::visualSelection),
              "visual-selection-v1\n" + plugin.generation() + "\n" + stamp + "\n1\n" + plugin.owner());
    std::string state = file(Record::state);
    // Twelve breaks separate the thirteen lines; the owner is at index 8.
    EXPECT_EQ(std::count(state.begin(), state.end(), '\n'), 12);
    EXPECT_EQ(line(state, 8), plugin.owner());

    sim().advance(1.2);
    // The start writes the first round and 0.5 s and 1.0 s bring two more. The two further steps
    // of 0.5 s below make it five.
    EXPECT_EQ(plugin.rounds(), 3);
    // A record without a time in it is replaced only when the file no longer holds it.
    const auto generationFile = Files::status(plugin.path(Record::generation));
    ASSERT_TRUE(generationFile);
    sim().advance(0.5);
    // An atomic write puts a new file in place of the old one, so an unchanged inode means the
    // record wasn't written again.
    EXPECT_EQ(Files::status(plugin.path(Record::generation))->inode, generationFile->inode);
    ASSERT_TRUE(Files::writeAtomically(plugin.path(Record::generation), "another run"));
    sim().advance(0.5);
    EXPECT_EQ(file(Record::generation), plugin.generation());
    EXPECT_EQ(plugin.rounds(), 5);
    lightroom().quit();
    sim().advance(1.0);
    // With Lightroom gone the rounds stop; one second would otherwise have brought two more.
    EXPECT_EQ(plugin.rounds(), 5);
    // Nothing but the records themselves: atomic writes leave no temporary files behind.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(sim().home().pluginExchange())) ++files;
    EXPECT_EQ(files, 7) << "six records and the exclusions schema";
}

TEST_F(SimulatedLightroomPluginTest, SwitchesMakeRecordsMisbehave) {
    plugin.start();
    std::string firstRun = plugin.generation();
    plugin.switches(Record::generation).trailingLineBreak = true;
    plugin.switches(Record::module).staleBy = 10;
    plugin.switches(Record::keyboardContext).foreignGeneration = true;
    plugin.switches(Record::visualSelection).malformed = true;
    plugin.switches(Record::state).silent = true;
    // Kept from the first round, to show that the silent record's file is left as it was and not
    // removed.
    std::string stateBefore = file(Record::state);
    // Long enough for one round on the default cadence, the first to see the switches.
    sim().advance(0.6);

    EXPECT_EQ(file(Record::generation), firstRun + "\n");
    // The round written 0.5 s after the start (the wall clock starts at 1 800 000 000).
    std::string written = line(file(Record::module), 2);
    double time = 0;
    std::from_chars(written.data(), written.data() + written.size(), time);
    // The tolerance covers the cut to whole milliseconds.
    EXPECT_NEAR(time, 1'800'000'000.5 - 10, 0.002);
    EXPECT_EQ(file(Record::keyboardContext).find(firstRun), std::string::npos);
    EXPECT_EQ(file(Record::visualSelection).find("visual-selection-v1"), std::string::npos);
    EXPECT_EQ(file(Record::state), stateBefore);

    plugin.startNewRun();
    EXPECT_NE(plugin.generation(), firstRun);
    // The new run writes its generation without any time passing, and the switches outlast the
    // change of run: the trailing break is still there.
    EXPECT_EQ(file(Record::generation), plugin.generation() + "\n");
}

}  // namespace
}  // namespace kestrune
