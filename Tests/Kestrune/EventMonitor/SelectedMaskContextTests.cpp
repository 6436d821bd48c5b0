/*
 * Checks how the plug-in's record of the selected mask is read and how it turns text under the
 * pointer into mask targets. The parser gets a four-line text and the current time, and is strict
 * about both. The fixture shows a simulated mask panel, writes a record and asks the label search
 * for the text's middle, so a mask target needs a matching layout and a valid record together. The
 * record is written anew before each lookup because it expires after two seconds.
 */
#include "Kestrune/EventMonitor/DevelopLabelSearch.hpp"
#include "Kestrune/EventMonitor/SelectedMaskContext.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Simulator/SimulatedLightroomPlugin.hpp"
#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

TEST(SelectedMaskContextTest, TheFileIsTakenOnlyWholeAndFresh) {
    const double now = 1000;
    struct Case {
        const char* why;
        std::string text;
        bool accepted;
    };
    // The lines are the time stamp, context number, mask key and name. A record must be less than
    // 2 s old and at most 1 s ahead: 1000 - 998.1 = 1.9 passes, 1000 - 998 = 2 does not. A break
    // after the name would begin a fifth line, so it spoils the record.
    const Case cases[] = {
        {"a fresh record", "1000\n12\nmask:a\nMask 1", true},
        {"1.9 s old", "998.1\n12\nmask:a\nMask 1", true},
        {"2.0 s old", "998\n12\nmask:a\nMask 1", false},
        {"1.0 s ahead", "1001\n12\nmask:a\nMask 1", true},
        {"1.1 s ahead", "1001.1\n12\nmask:a\nMask 1", false},
        {"a line break after the name", "1000\n12\nmask:a\nMask 1\n", false},
        {"three lines", "1000\n12\nmask:a", false},
        {"a stamp that is no number", "now\n12\nmask:a\nMask 1", false},
        {"a context number with letters", "1000\n12a\nmask:a\nMask 1", false},
        {"an empty context number", "1000\n\nmask:a\nMask 1", false},
        {"a context number past 64 bits", "1000\n9223372036854775808\nmask:a\nMask 1", false},
        {"a key without anything after its prefix", "1000\n12\nmask:\nMask 1", false},
        {"a key of another kind", "1000\n12\nbrush:a\nMask 1", false},
        {"an empty name", "1000\n12\nmask:a\n", false},
    };
    // 9223372036854775808 is 2 to the power of 63, one more than a signed 64-bit number can hold.
    // The number is thus checked for its range, although it is kept as text.
    for (const auto& c : cases) {
        EXPECT_EQ(SelectedMaskContext::parse(c.text, now).has_value(), c.accepted) << c.why;
    }
    auto kept = SelectedMaskContext::parse("1000\n+12\nmask:x\n  Mask 2 ", now);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->contextNumber, "+12") << "kept with its sign";
    EXPECT_EQ(kept->maskKey, "mask:x");
    EXPECT_EQ(kept->maskName, "  Mask 2 ") << "untrimmed";
}

using Labels = SimulatedLightroomDevelopLabels;
using MaskContextForm = SimulatedLightroomPlugin::MaskContextForm;

// The selected mask's panel in Lightroom's right panel window and the plug-in's mask context.
class SelectedMaskCaptionTest : public testing::PlatformTest {
protected:
    SelectedMaskCaptionTest() : search(sim().home().pluginExchange()) {
        // Created before Lightroom is started, so the tracker is already there when the
        // application comes up.
        FrontmostTracker::shared();
        sim().lightroom().install();
        sim().lightroom().start(true);
        panels().show(Labels::maskLayout("Mask 1"));
    }
    Labels& panels() { return sim().lightroom().developLabels(); }
    // Writes the record in the given form, then looks up the middle of the drawn text, and answers
    // "none" when there is no target. Occurrences of a key are counted from 0. The text must be in
    // the layout, since its ink rectangle is used unchecked.
    std::string labelOn(const char* key, int occurrence = 0, MaskContextForm form = MaskContextForm::fresh, const char* name = "Mask 1") {
        plugin.writeMaskContext("7", "mask:ab", name, form);
        auto node = panels().text(key, occurrence);
        EXPECT_TRUE(node) << key;
        auto ink = panels().ink(node);
        auto target = search.labelHit(Point{ink->midX(), ink->midY()});
        return target ? target->label : "none";
    }

    SimulatedLightroomPlugin plugin{sim().lightroom(), sim().home(), sim().runLoop(), sim().clock()};
    DevelopLabelSearch search;
};

TEST_F(SelectedMaskCaptionTest, TheMasksCaptionAndItsLabelsBecomeMaskTargets) {
    struct Case {
        const char* key;
        int occurrence;
        const char* label;
    };
    // One key can mean different things by its place: the first Color is the Toning heading, the
    // second the Color label, and the second GrainAmount, after the Grain label, is LocalGrain.
    // Mask labels join the context number 7 and the key mask:ab, while Size gives the plain
    // @GrainSize with no mask in it.
    const Case cases[] = {
        {"Mask 1", 0, "@tracked:mask:7:mask:ab"},
        // The mask's own amount: no "Grain" just before it.
        {"AgCameraRawUI/GrainAmount", 0, "@tracked:maskparam:7:mask:ab:CorrectionAmount"},
        {"AgDevelop/CameraRawPanel/Basic/Tone", 0, "@tracked:maskparam:7:mask:ab:Tone"},
        {"AgCameraRawUI/Exposure", 0, "@tracked:maskparam:7:mask:ab:LocalExposure2012"},
        {"AgDevelop/Localized/Color", 0, "@tracked:maskparam:7:mask:ab:Toning"},
        {"AgDevelop/Localized/Hue", 0, "@tracked:maskparam:7:mask:ab:LocalHue"},
        {"AgDevelop/Localized/Color", 1, "@tracked:maskparam:7:mask:ab:Color"},
        {"AgDevelop/Localized/Grain/Label", 0, "@tracked:maskparam:7:mask:ab:Grain"},
        {"AgCameraRawUI/GrainAmount", 1, "@tracked:maskparam:7:mask:ab:LocalGrain"},
        {"AgDevelop/CameraRawPanel/Detail/Size", 0, "@GrainSize"},
        // Below the Basic panel's header the mask's labels end.
        {"AgCameraRawUI/Exposure", 1, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(labelOn(c.key, c.occurrence), c.label);
    }
    // Filled by the lookups above, so it can be checked only after them.
    ASSERT_TRUE(search.maskNavigationCache);
    EXPECT_EQ(search.maskNavigationCache->mask, 0u);
}

TEST_F(SelectedMaskCaptionTest, AStaleMissingOrBrokenContextTurnsTheMaskTargetsOff) {
    // One search object serves all these forms, and the fresh record at the end must give a target
    // again after the refusals.
    for (MaskContextForm form : {MaskContextForm::stale, MaskContextForm::ahead, MaskContextForm::trailingBreak, MaskContextForm::missing}) {
        EXPECT_EQ(labelOn("Mask 1", 0, form), "none") << static_cast<int>(form);
        EXPECT_EQ(labelOn("AgCameraRawUI/Exposure", 0, form), "none") << static_cast<int>(form);
    }
    // The only caption structure is taken as the selected mask's, whatever name it shows.
    EXPECT_EQ(labelOn("Mask 1", 0, MaskContextForm::fresh, "Renamed"), "@tracked:mask:7:mask:ab");
}

TEST_F(SelectedMaskCaptionTest, UnreadableTextBoundsGiveNoTarget) {
    // The simulator still knows where it drew the text, so the point is right; only the search is
    // left without bounds to compare it with.
    panels().setTextBounds(Labels::TextBounds::unreadable);
    EXPECT_EQ(labelOn("Mask 1"), "none");
}

}  // namespace
}  // namespace kestrune
