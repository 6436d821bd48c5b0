/*
 * Runs the tracked-edits service's native Sync against a simulated Lightroom: reading the
 * plug-in's requests, finding the Synchronize Settings dialog, judging its checkboxes, and
 * bringing back a window left off screen. Most tests set switches or masks on the simulated
 * dialog, open it, and hand its accessibility element to the service's functions. The order
 * matters: an open dialog is cancelled before its masks or missing options change, and the element
 * is fetched again after reopening. Where the service polls, simulated time passes before the
 * result is checked. The search's queue and the fallback position are also tested directly,
 * without a simulated Lightroom.
 */
#include "Kestrune/Widget/NativeSyncDialogSearch.hpp"
#include "Kestrune/Widget/NativeSyncTest.hpp"
#include "Kestrune/Widget/TechnicalSyncWindow.hpp"

#include <filesystem>

namespace kestrune {
namespace {

using testing::NativeSyncTest;

AXElementRef element(SimulatedPlatform& sim, const SimulatedAXNode::Ptr& node) { return sim.accessibility().elementFor(node); }

// A request the application cannot read as a small UTF-8 text is answered as invalid and deleted,
// so that the plug-in, busy, does not wait for an answer that never comes.
TEST_F(NativeSyncTest, UnreadableRequestsAreAnsweredAndDeleted) {
    // One case per reason for refusal. The byte 0xFF cannot occur in UTF-8, so the first text
    // cannot be decoded although it is short. The second is plain ASCII but too long: its 23 bytes
    // of fields plus 65,536 spaces make 65,559 bytes.
    const std::string cases[] = {
        std::string("v4\nT\nall\nno-masks\n0\n0\n0\xff"),
        join({"v4", "T", "all", "no-masks", "0", "0", "0"}) + std::string(64 * 1024, ' '),
    };
    for (const auto& bytes : cases) {
        // runUntilReply counts replies from the moment it is called, so the answer to the first
        // case cannot pass for the answer to the second.
        plugin().requestNativeSync(bytes);
        EXPECT_EQ(runUntilReply(1), "failed:Invalid native Sync request; no settings applied");
        EXPECT_FALSE(exists("Kestrune.tracked-native"));
        // No token means that the refused request did not start a native Sync, which would block
        // later copies.
        EXPECT_FALSE(tracked().token);
    }
    // A request of exactly 64 KiB is still read (and this one is valid).
    std::string valid = join({"v4", "T-big", "tracked", "no-masks", "0", "0", "0", "Mask 1"});
    // The size is brought to the limit exactly: the line break takes one byte and the filler the
    // rest, hence the "- 1". The filler becomes one more line after "Mask 1".
    valid += "\n" + std::string(64 * 1024 - valid.size() - 1, 'x');
    dialog().setMasks({"Mask 1"});
    plugin().requestNativeSync(valid);
    sim().advance(0.2);
    // The token is the request's second line, so finding it in the service shows that the text was
    // read and accepted, not merely left unanswered.
    EXPECT_EQ(tracked().token, std::optional<std::string>("T-big"));
}

TEST_F(NativeSyncTest, TheDialogSearchStaysWithinItsBounds) {
    dialog().switches().asSheet = true;
    // Without the Develop toolbar, whose deep tree would fill the queue first: the cases measure
    // the sheet's own depth and the groups beside it.
    lightroom().develop().switches().popupMissing = true;
    // The shape given to the dialog, and whether the search is expected to reach it in that shape.
    struct Case {
        int nesting;
        int fillers;
        bool found;
    };
    // The nesting cases sit on both sides of the depth bound: 7 extra levels are still searched, 8
    // are not. The filler cases are coarser: 10 groups leave the dialog reachable and 80 do not,
    // so the bound on the queue is not pinned to one number.
    const Case cases[] = {{0, 0, true}, {7, 0, true}, {8, 0, false}, {0, 10, true}, {0, 80, false}};
    for (const auto& c : cases) {
        // Each case starts from a restarted Lightroom, and the switches are set before the dialog
        // is opened, so that it is built in the shape of this case.
        lightroom().restart(true);
        dialog().switches().nesting = c.nesting;
        dialog().switches().fillerGroups = c.fillers;
        lightroom().openSyncDialog();
        ASSERT_TRUE(dialog().isOpen());
        auto application = element(sim(), lightroom().applicationNode());
        auto found = TrackedEditsService::dialog("Synchronize Settings", application);
        EXPECT_EQ(found != nullptr, c.found) << "nesting " << c.nesting << ", fillers " << c.fillers;
        // Finding something is not enough: it has to be the dialog itself and not, say, one of the
        // groups around it. Elements are compared with axEqual because two references may stand
        // for the same element.
        if (found) {
            EXPECT_TRUE(axEqual(found, element(sim(), dialog().dialogNode())));
        }
    }
}

// The same window is passed three times. Without the check for duplicates, three entries looked at
// in two passes would give six role reads instead of two.
TEST(NativeSyncDialogSearchTest, QueuesAnElementOnlyOnce) {
    // An element whose attribute and action calls fail, so what the search learns about it has to
    // come from the callbacks. Equality is by address, which makes the three entries below one
    // element.
    struct Fake final : AXElement {
        AXError copyAttributeValue(const std::string&, AXValue&) const override { return kAXErrorFailure; }
        AXError copyAttributeNames(std::vector<std::string>&) const override { return kAXErrorFailure; }
        AXError isAttributeSettable(const std::string&, bool&) const override { return kAXErrorFailure; }
        AXError setAttributeValue(const std::string&, const AXValue&) override { return kAXErrorFailure; }
        AXError copyActionNames(std::vector<std::string>&) const override { return kAXErrorFailure; }
        AXError performAction(const std::string&) override { return kAXErrorFailure; }
        AXError copyElementAtPosition(float, float, AXElementRef&) const override { return kAXErrorFailure; }
        AXError pid(int&) const override { return kAXErrorFailure; }
        AXError setMessagingTimeout(float) override { return kAXErrorSuccess; }
        bool isEqual(const AXElement& other) const override { return this == &other; }
    };
    auto window = std::make_shared<Fake>();
    int roleReads = 0;
    auto found = NativeSyncDialogSearch::find(
        {window, window, window}, [](const AXElementRef& a, const AXElementRef& b) { return axEqual(a, b); },
        [&](const AXElementRef&) {
            // Counts the visits. The callback after this one refuses every element and the last
            // one lists no children, so nothing ends the search early and nothing else joins the
            // queue.
            ++roleReads;
            return std::string(AXRole::window);
        },
        [](const AXElementRef&) { return false; }, [](const AXElementRef&) { return std::vector<AXElementRef>{}; });
    EXPECT_FALSE(found);
    EXPECT_EQ(roleReads, 2) << "one queued element, looked at in both passes";
}

// --- Window recovery at start ---

class WindowRecoveryTest : public NativeSyncTest {
protected:
    // An off-screen Synchronize Settings window of the running Lightroom.
    void openOffScreen() {
        // Set before opening, so that the dialog appears off screen. The tests below find it at
        // (-4000, -4000) when it was not moved.
        dialog().switches().offScreen = true;
        lightroom().openSyncDialog();
        ASSERT_TRUE(dialog().isOpen());
    }
    Point dialogOrigin() { return dialog().dialogNode()->frame().value_or(Rect()).origin; }
    // Stores a recovery record under the key that recoverIfNeeded reads, in place of an earlier
    // one. The tests choose the values, malformed ones included.
    void record(PlistValue::Dictionary values) { defaults().set(TechnicalSyncWindow::kRecoveryKey, PlistValue(values)); }
    bool recorded() { return defaults().contains(TechnicalSyncWindow::kRecoveryKey); }
    // Uses a new window object for each call, so the stored record is what links one call to the
    // next. The dialog is recognised through the service's own label matching.
    void recover() {
        TechnicalSyncWindow window;
        window.recoverIfNeeded([](const AXElementRef& element, const std::string& english) {
            return TrackedEditsService::matches(element, english);
        });
    }
};

// The recorded pid is that of the running Lightroom, so the move is allowed. One coordinate is a
// real number and the other an integer, and both have to be accepted. The record is gone
// afterwards, so a later start does not move the window again.
TEST_F(WindowRecoveryTest, MovesAnOffScreenDialogOfTheRecordedLightroomBack) {
    openOffScreen();
    record({{"pid", static_cast<std::int64_t>(lightroom().pid())}, {"x", 200.0}, {"y", std::int64_t{150}}});
    recover();
    EXPECT_EQ(dialogOrigin(), (Point{200, 150}));
    EXPECT_FALSE(recorded());
    // The dialog's frame was checked through its node. The window server keeps its own list, and
    // this part checks that the move arrived there too.
    auto listed = *sim().windowServer().onScreenWindowList();
    bool moved = false;
    for (const auto& entry : listed) {
        const auto* info = entry.dictionaryValue();
        auto found = info ? info->find(WindowListKey::bounds) : PlistValue::Dictionary::const_iterator();
        // The test for a missing dictionary has to come first: without one, found is a default
        // iterator that must not be compared with an end.
        if (!info || found == info->end()) continue;
        auto bounds = rectFromWindowBounds(found->second);
        moved = moved || (bounds && bounds->origin == Point{200, 150});
    }
    EXPECT_TRUE(moved) << "the window list shows the window where it went";
}

TEST_F(WindowRecoveryTest, WithoutCoordinatesGoesTo100Then_TheFirstDisplaysCentre) {
    openOffScreen();
    // Neither coordinate is usable: x is a text and y is absent. The pid still fits, so the window
    // is moved, to the default place instead of a recorded one.
    record({{"pid", static_cast<std::int64_t>(lightroom().pid())}, {"x", "left"}});
    recover();
    EXPECT_EQ(dialogOrigin(), (Point{100, 100}));

    // A first display far to the right: (100, 100) is off screen too.
    const Rect display(2000, 0, 1440, 900);
    // This display covers x from 2000 to 3440, so the default place at x = 100 lies outside it and
    // the fallback position has to be used.
    sim().windowServer().setScreens({ScreenInfo{display, display, 1, display}});
    openOffScreen();
    // The first recovery left the window at (100, 100). It is put back off screen, and its size of
    // 520 by 620 gives the halves 260 and 310 used in the sum below.
    dialog().dialogNode()->setFrame(Rect(-4000, -4000, 520, 620));
    record({{"pid", static_cast<std::int64_t>(lightroom().pid())}});
    recover();
    // Centred on it, but never less than 30 points below its top: x 2000 + 720 − 260, y max(450 − 310, 30).
    EXPECT_EQ(dialogOrigin(), (Point{2460, 140}));
}

// Two things decide what happens to a record: whether Lightroom runs and whether the pid is an
// integer. An integer pid of another process is removed without moving anything, but not before
// Lightroom runs. A pid that is no integer stays in both states.
TEST_F(WindowRecoveryTest, ARecordOfAnotherProcessOrAMalformedOneIsRemovedOnceLightroomRuns) {
    openOffScreen();
    record({{"pid", static_cast<std::int64_t>(lightroom().pid() + 1)}, {"x", 200.0}, {"y", 150.0}});
    recover();
    EXPECT_EQ(dialogOrigin(), (Point{-4000, -4000})) << "nothing is moved";
    EXPECT_FALSE(recorded());

    lightroom().quit();
    record({{"pid", "not a number"}});
    recover();
    EXPECT_TRUE(recorded()) << "a malformed record waits while Lightroom is closed";
    record({{"pid", std::int64_t{4242}}});
    recover();
    EXPECT_TRUE(recorded()) << "so does a well-formed one";
    // The record with pid 4242 is still stored from the step above, and it is the one removed by
    // the next recovery.
    lightroom().start(true);
    recover();
    EXPECT_FALSE(recorded());
    record({{"pid", "not a number"}});
    recover();
    EXPECT_TRUE(recorded()) << "a record without an integer pid is not acted on";
}

TEST(TechnicalSyncWindowTest, FallbackPositionCentresOnTheFirstDisplay) {
    // Without a size, 600 by 400 is assumed: 720 - 300 = 420 and 450 - 200 = 250.
    EXPECT_EQ(TechnicalSyncWindow::fallbackPosition(std::nullopt, {Rect(0, 0, 1440, 900)}), (Point{420, 250}));
    // Centring a height of 880 would give y = 450 - 440 = 10, which is raised to 30.
    EXPECT_EQ(TechnicalSyncWindow::fallbackPosition(Size{600, 880}, {Rect(0, 0, 1440, 900)}), (Point{420, 30}))
        << "never closer than 30 points to the top";
    // With no display to centre on, a fixed position is returned.
    EXPECT_EQ(TechnicalSyncWindow::fallbackPosition(std::nullopt, {}), (Point{300, 200}));
}

// --- The dialog's controls ---

class DialogControlsTest : public NativeSyncTest {
protected:
    // Returns the element of the dialog as it is now. After a Cancel, call it again instead of
    // keeping the earlier element.
    AXElementRef open() {
        lightroom().openSyncDialog();
        return element(sim(), dialog().dialogNode());
    }
    AXElementRef control(const std::string& title) { return element(sim(), dialog().control(title)); }
};

TEST_F(DialogControlsTest, LabelsMatchOnlyThroughLightroomsNativeText) {
    auto dialogElement = open();
    EXPECT_TRUE(TrackedEditsService::matches(control("Check All"), "Check All"));
    EXPECT_FALSE(TrackedEditsService::matches(control("Check All"), "Not a native label"));
    // A menu item written with an ellipsis character matches the label written with three dots.
    auto item = lightroom().menus().item(SimulatedLightroom::kSyncSettingsMenuItem);
    // Changes the menu item's own title, so the comparison has to treat the one character and the
    // three dots as equal.
    item->set(AXAttribute::title, "Sync Settings\u2026");
    EXPECT_TRUE(TrackedEditsService::matches(element(sim(), item), "Sync Settings..."));
    // A mask titled like an option stays a mask.
    dialog().press("Cancel");
    dialog().setMasks({"Masking"});
    dialogElement = open();
    // The mask and the option carry the same title, so the split cannot rest on titles alone. The
    // 19 global options still include the real Masking option, which is the last of them.
    auto found = TrackedEditsService::checkboxes(dialogElement);
    ASSERT_EQ(found.masks.size(), 1u);
    EXPECT_EQ(found.globals.size(), 19u);
    tracked().nativeWithoutMasks = true;
    auto excluded = tracked().excludedCheckboxes(dialogElement);
    ASSERT_TRUE(excluded);
    ASSERT_EQ(excluded->size(), 1u);
    EXPECT_TRUE(axEqual(excluded->front(), found.globals.back())) << "the option checkbox, not the mask";
}

TEST_F(DialogControlsTest, WithoutANativeTextNothingMatches) {
    lightroom().quit();
    // One text is removed while Lightroom is closed. "Check None" keeps its German text and serves
    // as the control: it shows that the lookup in the new language works and that only the label
    // without a text fails.
    lightroom().removeTranslation("de", "AgCameraRawNamedSettings/NamedSettingsControls/CheckAll");
    lightroom().setAppleLanguages(std::vector<std::string>{"de"});
    lightroom().start(true);
    sim().advance(0.6);  // Lightroom's labels are looked up again
    open();
    EXPECT_FALSE(TrackedEditsService::matches(control("Check All"), "Check All"));
    EXPECT_TRUE(TrackedEditsService::matches(control("Check None"), "Check None"));
}

TEST_F(DialogControlsTest, ExclusionsMatchTheirTitlesInLightroomsLanguage) {
    // The first argument is an exclusion's id, the second a checkbox title as Lightroom shows it.
    // An id that is not known matches nothing, even for a title that exists.
    EXPECT_TRUE(TrackedEditsService::exclusionMatches("curve", "Tone Curve"));
    EXPECT_TRUE(TrackedEditsService::exclusionMatches("enhance", "Denoise, Raw Details and Super Resolution..."));
    EXPECT_TRUE(TrackedEditsService::exclusionMatches("exposure", "Exposure"));
    EXPECT_FALSE(TrackedEditsService::exclusionMatches("unknown", "Exposure"));
    lightroom().quit();
    lightroom().setAppleLanguages(std::vector<std::string>{"de"});
    lightroom().start(true);
    sim().advance(0.6);
    EXPECT_TRUE(TrackedEditsService::exclusionMatches("curve", "Gradationskurve"));
    EXPECT_FALSE(TrackedEditsService::exclusionMatches("curve", "Tone Curve")) << "English aliases only in English";
}

TEST_F(DialogControlsTest, ExcludedCheckboxesMustEachBeIdentified) {
    auto& t = tracked();
    auto dialogElement = open();
    t.excludedSections = {"Transform", "Crop", "Remove"};
    auto excluded = t.excludedCheckboxes(dialogElement);
    ASSERT_TRUE(excluded);
    // Each section stands for several checkboxes: four for Transform, three for Crop and two for
    // Remove, nine in all.
    EXPECT_EQ(excluded->size(), 4u + 3u + 2u);

    // A second "Upright Mode" makes the Transform group ambiguous.
    dialog().control("Transform")->parent()->addChild(AXRole::checkBox)->set(AXAttribute::title, "Upright Mode");
    // One ambiguous title voids the whole answer, although Crop and Remove could still be
    // identified. exclusionsAreOff then says false, so an unknown state does not count as switched
    // off.
    EXPECT_FALSE(t.excludedCheckboxes(dialogElement));
    EXPECT_FALSE(t.exclusionsAreOff(dialogElement));

    // Remove needs "Remove" or "Spot Removal"; "Manual Remove" alone does not do.
    dialog().press("Cancel");
    dialog().switches().missing = {"Remove"};
    dialogElement = open();
    t.excludedSections = {"Remove"};
    EXPECT_FALSE(t.excludedCheckboxes(dialogElement));
    t.excludedSections = {};
    EXPECT_TRUE(t.exclusionsAreOff(dialogElement)) << "nothing excluded";
}

// The presses add up, because nothing is undone between the steps. The last two answers therefore
// show the order of the checks: a mask that cannot be found comes before a mask in the wrong
// state, and that before an unexpected option.
TEST_F(DialogControlsTest, MaskSelectionIssuesNameTheFirstProblem) {
    auto& t = tracked();
    dialog().setMasks({"Mask 1", "Mask 2"});
    auto dialogElement = open();
    t.names = {"Mask 1"};
    dialog().press("Mask 1");
    EXPECT_EQ(t.maskSelectionIssue(dialogElement), std::nullopt) << "Masking follows its masks and may stay set";
    dialog().press("Process Version");
    EXPECT_EQ(t.maskSelectionIssue(dialogElement), std::nullopt);
    dialog().press("Exposure");
    EXPECT_EQ(t.maskSelectionIssue(dialogElement), std::optional<std::string>("Unexpected option: Exposure = 1"));
    dialog().press("Mask 2");
    EXPECT_EQ(t.maskSelectionIssue(dialogElement), std::optional<std::string>("Mask checkbox mismatch: Mask 2 = 1"));
    t.names = {"Mask 3"};
    EXPECT_EQ(t.maskSelectionIssue(dialogElement), std::optional<std::string>("Mask unavailable or ambiguous: Mask 3"));

    dialog().press("Cancel");
    dialog().setMasks({"Mask 1"});
    auto& missing = dialog().switches().missing;
    // These are all 19 global options. With none of them in the dialog the mask is still set
    // correctly, yet the result is an issue: absent options must not be read as options that are
    // off.
    for (const char* title : {"Treatment and Profile", "White Balance", "Exposure", "Contrast", "Tone Curve", "Color Grading",
                              "Sharpening", "Process Version", "Calibration", "Transform", "Upright Mode",
                              "Upright Transforms", "Manual Transform", "Remove", "Manual Remove", "Crop",
                              "Straighten Angle", "Aspect Ratio", "Masking"}) {
        missing.insert(title);
    }
    dialogElement = open();
    t.names = {"Mask 1"};
    dialog().press("Mask 1");
    EXPECT_EQ(t.maskSelectionIssue(dialogElement), std::optional<std::string>("Sync options unavailable"));
}

TEST_F(DialogControlsTest, ButtonFramesAreThoseOfTheFirstMatchingButton) {
    auto dialogElement = open();
    EXPECT_EQ(TrackedEditsService::nativeButtonFrame(dialogElement, "Synchronize"), dialog().control("Synchronize")->frame());
    EXPECT_EQ(TrackedEditsService::nativeButtonFrame(dialogElement, "Masking"), std::nullopt) << "a checkbox is no button";
}

// Lightroom answers for its tree: a dialog may list itself (or any element above) among the
// children below it. Every walk of the dialog then enters each element once, so it costs the
// messages of the plain dialog and finds each checkbox once.
TEST_F(DialogControlsTest, WalksOfADialogListedBelowItselfEnterEachElementOnce) {
    dialog().setMasks({"Mask 1", "Mask 2"});
    auto dialogElement = open();
    auto& accessibility = sim().accessibility();
    // Each walk reduces its result to one number. The two searches look for something that does
    // not exist, so they cannot stop early and have to go through the whole tree.
    const std::function<std::size_t()> walks[] = {
        [&] {
            // Packs both counts into one number: 19 options and 2 masks give 1902.
            const auto found = TrackedEditsService::checkboxes(dialogElement);
            return found.globals.size() * 100 + found.masks.size();
        },
        [&] { return static_cast<std::size_t>(TrackedEditsService::firstButton(dialogElement, "Not a native label") != nullptr); },
        [&] {
            return static_cast<std::size_t>(TrackedEditsService::first(dialogElement, [](const AXElementRef&) { return false; }) !=
                                            nullptr);
        },
    };
    // Result and message count of each walk over the plain tree, the measure for the repeated run
    // below.
    std::vector<std::pair<std::size_t, int>> plain;
    for (const auto& walk : walks) {
        accessibility.resetCounters();
        const std::size_t result = walk();
        plain.emplace_back(result, accessibility.messageCount());
    }
    ASSERT_EQ(plain[0].first, 19u * 100 + 2u);

    // Builds loops at two places: the options group lists the dialog and itself after its own
    // children, and the mask list names the dialog before its masks. A walk that did not remember
    // where it had been would go round in them.
    const auto options = dialog().control("Exposure")->parent();
    auto listed = options->children();
    listed.push_back(dialog().dialogNode());
    listed.push_back(options);
    options->setNodes(AXAttribute::children, listed);
    const auto list = dialog().control("Mask 1")->parent();
    auto masks = list->children();
    masks.insert(masks.begin(), dialog().dialogNode());
    list->setNodes(AXAttribute::children, masks);
    for (std::size_t i = 0; i < std::size(walks); ++i) {
        accessibility.resetCounters();
        EXPECT_EQ(walks[i](), plain[i].first) << "walk " << i;
        // The listings that name elements again are read once more, nothing else.
        EXPECT_LE(accessibility.messageCount(), plain[i].second + 2) << "walk " << i;
    }
}

}  // namespace
}  // namespace kestrune
