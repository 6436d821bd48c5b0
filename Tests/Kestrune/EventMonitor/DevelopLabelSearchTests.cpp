/*
 * Runs the search for Develop captions against a simulated Lightroom and checks which label a
 * point on the screen yields. A typical test starts Lightroom in a chosen language, shows its
 * panels, takes the middle of a caption's ink and hands that point to the search. Further tests
 * read what a search leaves behind, a diagnostic file and log lines, after switching these on
 * through the settings. Their limits depend on time, so the tests move the simulated clock instead
 * of waiting. Two of the trace tests need no Lightroom and feed a trace directly.
 */
#include "Kestrune/EventMonitor/DevelopLabelSearch.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/EventMonitor/ParameterHoverTrace.hpp"
#include "Platform/Files.hpp"
#include "Support/PlatformTest.hpp"

#include <sys/stat.h>

#include <filesystem>

namespace kestrune {
namespace {

using testing::PlatformTest;
using Labels = SimulatedLightroomDevelopLabels;

// Owns one search for the whole test, so whatever limits it keeps between calls, such as the
// pacing of the diagnostic file, carry over from one labelHit to the next.
class DevelopLabelSearchTest : public PlatformTest {
protected:
    // Lightroom is installed but not started, which leaves a test free to choose the language
    // first. The frontmost tracker is fetched before any start.
    DevelopLabelSearchTest() : search(sim().home().pluginExchange()) {
        FrontmostTracker::shared();
        sim().lightroom().install();
    }
    // The languages are set before the start so that Lightroom comes up with them, and the panels
    // are shown last. Captions can be looked up once this has returned.
    void startLightroom(const std::vector<std::string>& languages = {"en"}) {
        sim().lightroom().setAppleLanguages(languages);
        sim().lightroom().start(true);
        panels().show();
    }
    Labels& panels() { return sim().lightroom().developLabels(); }
    // The middle of a static text's ink.
    Point onInk(const SimulatedAXNode::Ptr& node) {
        // A caption without ink records a failure and gives the origin, so the calling test runs
        // on instead of reading an empty optional.
        auto ink = panels().ink(node);
        EXPECT_TRUE(ink);
        return ink ? Point{ink->midX(), ink->midY()} : Point{};
    }
    // Turns a missing target into "none", so hits and misses can be compared as plain text.
    std::string labelAt(Point point) {
        auto target = search.labelHit(point);
        return target ? target->label : "none";
    }
    // A text of the panels (its n-th occurrence) and the label a click on its ink finds.
    struct Case {
        const char* text;
        int occurrence;
        const char* label;
    };
    // Looks up each text by its key and its occurrence, counted from 0. A text that is not found
    // ends this helper at once and skips the remaining cases, but the calling test goes on.
    void expectLabels(const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            auto node = panels().text(c.text, c.occurrence);
            ASSERT_TRUE(node);
            auto target = search.labelHit(onInk(node));
            EXPECT_EQ(target ? target->label : "none", c.label);
            if (target) {
                // The target carries the text shown on the panel besides the label, which matters
                // once the two differ, as in German.
                EXPECT_EQ(target->displayed, *node->storedValue(AXAttribute::value)->string());
                EXPECT_TRUE(search.hoverGeometry.empty()) << "the frame cache lasts one search";
            }
        }
    }

    DevelopLabelSearch search;
};

TEST_F(DevelopLabelSearchTest, CaptionsAreRecognisedByIdentifierNeighboursAndSection) {
    startLightroom();
    // Captions of a single slider give "@" and the parameter's name, headings of a group give
    // "@block:". Words alone do not decide: the Transform header gives "@block:Transform", while
    // the second text of that wording gives "@block:ManualTransform".
    expectLabels({
        {"AgCameraRawUI/Exposure", 0, "@Exposure2012"},
        {"AgCameraRawUI/Temp", 0, "@Temperature"},
        {"AgCameraRawNamedSettings/SaveNamedDialog/Basic", 0, "@block:Basic"},
        {"AgDevelop/CameraRawPanel/Profile", 0, "@block:CameraProfile"},
        {"AgCameraRawUI/WhiteBalance/Short", 0, "@block:WB"},
        {"AgDevelop/CameraRawPanel/Basic/Tone", 0, "@block:Tone"},
        {"AgDevelop/CameraRawPanel/Basic/Presence", 0, "@block:Presence"},
        {"AgDevelop/ColorAdjustments/ColorMixer/Title", 0, "@block:ColorMixer"},
        {"AgCameraRawUI/HSLAdjustment/Hue", 0, "@block:MixerHue"},
        {"AgCameraRawUI/HSLAdjustment/Red", 0, "@HueAdjustmentRed"},
        {"AgDevelop/CameraRawPanel/Detail/Sharpening", 0, "@block:Sharpening"},
        {"AgDevelop/CameraRawPanel/Detail/NoiseReduction", 0, "@block:NoiseReduction"},
        {"AgCameraRawNamedSettings/SaveNamedDialog/LensCorrections", 0, "@block:LensCorrections"},
        {"AgDevelop/CameraRawPanel/LensCorrection/LensMake", 0, "@block:LensProfile"},
        // "Profile" again, under Lens Corrections: not the Basic panel's profile.
        {"AgDevelop/CameraRawPanel/LensCorrection/LensProfileFilename", 1, "@block:LensProfile"},
        // The header "Transform" has its button; the caption of the same words comes before the sliders.
        {"AgCameraRawNamedSettings/SaveNamedDialog/Transform", 0, "@block:Transform"},
        {"AgDevelop/CameraRawPanel/Transform", 1, "@block:ManualTransform"},
        {"AgDevelop/CameraRawPanel/Detail/Grain", 0, "@block:Grain"},
        {"AgDevelop/CameraRawPanel/Detail/Size", 0, "@GrainSize"},
        {"AgDevelop/CameraRawPanel/Detail/Roughness", 0, "@GrainFrequency"},
        // Wrapped over three lines: too tall.
        {"AgDevelop/CameraRawPanel/Effects/PostCrop", 0, "none"},
    });
}

TEST_F(DevelopLabelSearchTest, ACaptionOutsideTheRightPanelWindowIsNoTarget) {
    startLightroom();
    // The dialog belongs to the same Lightroom process, so the process cannot be what rules its
    // caption out.
    sim().lightroom().openWindow(Rect(300, 300, 400, 200), "Dialog", 0);
    SimulatedAXNode::Ptr dialog;
    for (const auto& window : sim().accessibility().application(sim().lightroom().pid())->children()) {
        auto title = window->storedValue(AXAttribute::title);
        if (title && title->string() && *title->string() == "Dialog") dialog = window;
    }
    ASSERT_TRUE(dialog);
    auto caption = dialog->addChild(AXRole::staticText);
    // Value and identifier are those of the real Exposure caption, which leaves the window as the
    // difference under test.
    caption->set(AXAttribute::value, "Exposure")->set(AXAttribute::identifier, "Exposure2012")->setFrame(Rect(320, 320, 100, 16));
    // The caption also reports readable ink, 48 by 12 at (320, 322). The point (340, 328) used
    // below lies inside it, so the miss cannot come from the ink check.
    caption->setParameterized(AXParameterizedAttribute::boundsForRange, [](const AXTextRange&, AXValue& value) {
        value = AXValue(Rect(320, 322, 48, 12));
        return kAXErrorSuccess;
    });
    EXPECT_EQ(labelAt(Point{340, 328}), "none");
    // The same caption in the right panel window is one.
    EXPECT_EQ(labelAt(onInk(panels().text("AgCameraRawUI/Exposure"))), "@Exposure2012");
}

TEST_F(DevelopLabelSearchTest, OnlyTheCaptionsInkCounts) {
    startLightroom();
    auto exposure = panels().text("AgCameraRawUI/Exposure");
    const Rect ink = *panels().ink(exposure);
    const Rect frame = *exposure->frame();
    // Without this margin the miss at 5 points past the ink could simply mean that the point had
    // left the caption's frame.
    ASSERT_GT(frame.maxX(), ink.maxX() + 10) << "the caption's row is wider than its text";
    auto target = search.labelHit(Point{ink.maxX() + 3.5, ink.midY()});
    ASSERT_TRUE(target);
    // The target is the ink widened by 4 points at the left and right and by 2 at the top and
    // bottom. A point 3.5 past the right edge is therefore a hit, and one 5 past it is a miss.
    EXPECT_EQ(target->frame, Rect(ink.minX() - 4, ink.minY() - 2, ink.width() + 8, ink.height() + 4));
    EXPECT_EQ(labelAt(Point{ink.minX() - 3, ink.midY()}), "@Exposure2012");
    EXPECT_EQ(labelAt(Point{ink.maxX() + 5, ink.midY()}), "none");

    // When the text bounds cannot be read or make no sense, the search gives up. It must not fall
    // back to the frame, which would turn the empty part of the row into a target.
    panels().setTextBounds(Labels::TextBounds::unreadable);
    EXPECT_EQ(labelAt(onInk(exposure)), "none");
    panels().setTextBounds(Labels::TextBounds::invalid);
    EXPECT_EQ(labelAt(onInk(exposure)), "none");
}

TEST_F(DevelopLabelSearchTest, GrainSizeNeedsTheGrainAmountJustBeforeIt) {
    startLightroom();
    auto size = panels().text("AgDevelop/CameraRawPanel/Detail/Size");
    // Taken while the panel is still whole; afterwards all nodes with the identifier GrainAmount
    // are removed and the same point is tried again.
    const Point point = onInk(size);
    while (auto amount = panels().identified("GrainAmount")) amount->destroy();
    // The caption itself is untouched, so the miss shows that its label depends on the neighbour
    // before it.
    EXPECT_EQ(labelAt(point), "none");
}

TEST_F(DevelopLabelSearchTest, GermanCaptionsAreComparedWithLightroomsGermanTexts) {
    startLightroom({"de"});
    // Stops here if the language did not take effect, as the cases below would then run against
    // other texts.
    ASSERT_EQ(sim().lightroom().interfaceLanguage(), "de");
    EXPECT_EQ(*panels().text("AgCameraRawUI/Exposure")->storedValue(AXAttribute::value)->string(), "Belichtung");
    // The expected labels are the same as in English: the language changes the text that is
    // compared, not the label that is returned.
    expectLabels({
        {"AgCameraRawUI/Exposure", 0, "@Exposure2012"},
        {"AgDevelop/CameraRawPanel/Basic/Tone", 0, "@block:Tone"},
        {"AgCameraRawUI/WhiteBalance/Short", 0, "@block:WB"},
        {"AgDevelop/CameraRawPanel/LensCorrection/LensMake", 0, "@block:LensProfile"},
        {"AgDevelop/CameraRawPanel/Transform", 1, "@block:ManualTransform"},
    });
    // The English words are no German captions.
    EXPECT_EQ(panels().text("Tone"), nullptr);
}

TEST_F(DevelopLabelSearchTest, ASpentDeadlineEndsTheSearch) {
    startLightroom();
    // The deadline is a point on the uptime clock, here one second in the past. The caption is one
    // that is found under normal conditions, so the time alone ends the search.
    search.hoverDeadline = sim().clock().uptime() - 1;
    EXPECT_EQ(labelAt(onInk(panels().text("AgCameraRawUI/Exposure"))), "none");
}

TEST_F(DevelopLabelSearchTest, TheDiagnosticFileKeepsOneEntryPerThirdOfASecondAndAtMostEighty) {
    startLightroom();
    defaults().set(DevelopLabelSearch::kDiagnosticSwitch, PlistValue(true));
    const auto file = sim().home().temporary / DevelopLabelSearch::kDiagnosticFileName;
    const Point point = onInk(panels().text("AgCameraRawUI/Exposure"));
    // Counts the entries by their separators: a file with text has one more entry than separators,
    // while an empty or unreadable file has none.
    auto entries = [&] {
        auto text = Files::readRegularFile(file, 64u * 1024u * 1024u).value_or("");
        std::size_t count = text.empty() ? 0 : 1;
        for (std::size_t at = text.find("\n---\n"); at != std::string::npos; at = text.find("\n---\n", at + 1)) ++count;
        return count;
    };
    search.labelHit(point);
    // 0.2 seconds is shorter than the wait between entries, so the second search leaves the file
    // as it is.
    sim().advance(0.2);
    search.labelHit(point);
    EXPECT_EQ(entries(), 1u);
    auto text = *Files::readRegularFile(file, 1u << 24);
    EXPECT_EQ(text.rfind("point: (", 0), 0u);
    EXPECT_NE(text.find("structure 0 AXWindow right"), std::string::npos);
    EXPECT_NE(text.find("AXValue=Exposure"), std::string::npos);
    // The file lists texts from the user's panels, so its permissions are limited to reading and
    // writing by the owner.
    EXPECT_EQ(Files::permissions(file).value_or(0) & 0777, 0600u);
    // The clock goes back an hour. If the wait just compared the time since the last entry, the
    // negative difference would hold back new entries until the hour had passed again.
    sim().clock().setNow(sim().clock().now() - 3600);
    search.labelHit(point);
    EXPECT_EQ(entries(), 2u) << "a wall clock set back ends the wait";

    // Two entries exist already, so 85 more searches would bring 87 if nothing stopped them.
    // Getting from 2 to 80 takes 78 writes in these 85 rounds, so a pause of 0.31 seconds has to
    // be long enough for a new entry.
    for (int i = 0; i < 85; ++i) {
        sim().advance(0.31);
        search.labelHit(point);
    }
    EXPECT_EQ(entries(), 80u);
}

TEST_F(DevelopLabelSearchTest, TheDiagnosticFileIsNotWrittenThroughALink) {
    startLightroom();
    defaults().set(DevelopLabelSearch::kDiagnosticSwitch, PlistValue(true));
    const auto file = sim().home().temporary / DevelopLabelSearch::kDiagnosticFileName;
    const auto elsewhere = sim().home().home / "elsewhere.txt";
    Files::writeAtomically(elsewhere, "mine");
    // Made by hand because no search has run yet that could have created the folder for the file.
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::create_symlink(elsewhere, file);
    search.labelHit(onInk(panels().text("AgCameraRawUI/Exposure")));
    // Both halves are needed: the link is still there, so it was not replaced by a new file, and
    // its destination still says "mine", so the entry was not written through it.
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(Files::readRegularFile(elsewhere, 100), "mine");
}

class ParameterHoverTraceTest : public DevelopLabelSearchTest {
protected:
    // Keeps the messages of the hover category in the order they were logged and leaves out what
    // other parts log during the same test.
    std::vector<std::string> lines() {
        std::vector<std::string> found;
        for (const auto& record : sim().logRecords()) {
            if (record.category == "ParameterHover") found.push_back(record.message);
        }
        return found;
    }
};

TEST_F(ParameterHoverTraceTest, TracingIsOnOnlyWithinFiveMinutesAndWritesFourLinesASecond) {
    startLightroom();
    const Point point = onInk(panels().text("AgCameraRawUI/Exposure"));
    // The switch holds the time at which tracing ends, not a Boolean. 301 seconds ahead lies
    // beyond the limit of five minutes (300 seconds) and counts as off, while 299 counts as on.
    defaults().set(ParameterHoverTrace::kSwitchKey, PlistValue(sim().clock().now() + 301));
    search.labelHit(point);
    EXPECT_TRUE(lines().empty());

    defaults().set(ParameterHoverTrace::kSwitchKey, PlistValue(sim().clock().now() + 299));
    search.labelHit(point);
    sim().advance(0.1);
    search.labelHit(point);
    // The second search came 0.1 seconds after the first, within the quarter second that each line
    // reserves, and so added none.
    ASSERT_EQ(lines().size(), 1u);
    const std::string line = lines().front();
    // Compared as a prefix, because the rest of the line holds measurements that depend on the
    // layout.
    EXPECT_EQ(line.rfind("lookup status=0 role=AXStaticText id=Exposure2012 canonical=Exposure candidate=@Exposure2012 "
                         "result=@Exposure2012 wb-neighbor=- nav=AXStaticText:Exposure2012:-",
                         0),
              0u)
        << line;
    EXPECT_NE(line.find("geometry=accepted rects=visible="), std::string::npos) << line;

    // Together with the 0.1 seconds above, 0.4 have passed since the first line, which is enough
    // for the next. The point now lies 200 to the right of the caption, and a miss is logged as
    // well.
    sim().advance(0.3);
    search.labelHit(Point{point.x + 200, point.y});
    ASSERT_EQ(lines().size(), 2u);
    EXPECT_NE(lines().back().find("result=no-target"), std::string::npos);
}

TEST_F(ParameterHoverTraceTest, TheNavigationPathWritesADashForWhatIsNotUsable) {
    defaults().set(ParameterHoverTrace::kSwitchKey, PlistValue(sim().clock().now() + 100));
    // The static calls below write into the trace begun here, which is why the test can read their
    // effect from this object.
    auto trace = ParameterHoverTrace::begin();
    ASSERT_TRUE(trace);
    using Text = std::optional<std::string>;
    struct Case {
        const char* name;
        ParameterHoverTrace::Step step;
        std::string entry;
    };
    // Sits exactly on the length limit: 96 characters are kept, and one more turns the whole
    // identifier into a dash instead of cutting it short.
    const std::string longest(96, 'a');
    const std::vector<Case> cases = {
        {"all usable", {Text("AXStaticText"), Text("Exposure2012"), Text("Exposure")}, "AXStaticText:Exposure2012:Exposure"},
        {"identifier with a space", {Text("AXStaticText"), Text("has space"), Text("Exposure")}, "AXStaticText:-:Exposure"},
        {"identifier of 96 characters", {Text("AXGroup"), Text(longest), std::nullopt}, "AXGroup:" + longest + ":-"},
        {"identifier of 97 characters", {Text("AXGroup"), Text(longest + "a"), std::nullopt}, "AXGroup:-:-"},
        {"empty identifier", {Text("AXGroup"), Text(""), Text("Tint")}, "AXGroup:-:Tint"},
        {"no identifier", {Text("AXGroup"), std::nullopt, Text("Tint")}, "AXGroup:-:Tint"},
        {"underscore and dot", {Text("AXSlider"), Text("Local_Exposure.2012"), std::nullopt}, "AXSlider:Local_Exposure.2012:-"},
        {"hyphen", {Text("AXSlider"), Text("my-mask"), std::nullopt}, "AXSlider:-:-"},
        {"a letter outside ASCII", {Text("AXSlider"), Text("Exp\u00f6sure"), std::nullopt}, "AXSlider:-:-"},
        {"role without AX", {Text("Role"), Text("Exposure2012"), Text("Exposure")}, "-:Exposure2012:Exposure"},
        {"nothing at all", {std::nullopt, std::nullopt, std::nullopt}, "-:-:-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each call replaces the path of the one before, so the cases do not add up in the same
        // trace.
        ParameterHoverTrace::navigation({c.step});
        EXPECT_EQ(trace->navigationPath, c.entry);
    }

    // The entries are joined with commas, 18 at most; an empty path is "-".
    std::vector<ParameterHoverTrace::Step> path;
    // Nineteen entries, g0 to g18, are one more than the limit. The first 18 stay in order and g18
    // at the end is dropped.
    for (int i = 0; i < 19; ++i) path.push_back({Text("AXGroup"), Text("g" + std::to_string(i)), std::nullopt});
    ParameterHoverTrace::navigation(path);
    EXPECT_EQ(trace->navigationPath.rfind("AXGroup:g0:-,AXGroup:g1:-,", 0), 0u) << trace->navigationPath;
    EXPECT_NE(trace->navigationPath.find(",AXGroup:g17:-"), std::string::npos);
    EXPECT_EQ(trace->navigationPath.find("g18"), std::string::npos);
    ParameterHoverTrace::navigation({});
    EXPECT_EQ(trace->navigationPath, "-");
}

TEST_F(ParameterHoverTraceTest, LabelsOfTheUsersMasksAndUnknownIdentifiersStayOut) {
    defaults().set(ParameterHoverTrace::kSwitchKey, PlistValue(sim().clock().now() + 100));
    auto trace = ParameterHoverTrace::begin();
    ASSERT_TRUE(trace);
    // This label carries the parts of a mask, and the trace reduces it to the single word "mask".
    // The result set further down is shortened in the same way when the line is written.
    ParameterHoverTrace::candidate("@tracked:maskparam:1:mask:x:LocalExposure2012");
    trace->hit(std::string("AXStaticText"), std::string("My Mask"), std::nullopt);
    EXPECT_EQ(trace->candidateLabel, "mask");
    // The identifier handed to hit() is a name a user could have given, so a dash stands in its
    // place.
    EXPECT_EQ(trace->identifier, "-");
    trace->result = "@tracked:mask:1:mask:x";
    // Finishing writes the one log line and ends the trace, after which none is active.
    trace->finish();
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_NE(lines().front().find("result=mask "), std::string::npos);
    EXPECT_FALSE(ParameterHoverTrace::active());
}

}  // namespace
}  // namespace kestrune
