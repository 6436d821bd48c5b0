/*
 * Pins the lookup tables of DevelopSyncTargets and the function that names a mixer block from a
 * list of identifiers. One table leads from an identifier to a parameter name or a "block:"
 * target; another ties an English caption to a block, a resource and an optional anchor. Captions
 * are checked by index, so their order is part of the contract: a row inserted in the middle
 * shifts the expectations after it.
 */
#include "Kestrune/Sync/DevelopSyncTargets.hpp"

#include <gtest/gtest.h>

#include <set>

namespace kestrune {
namespace {

TEST(DevelopSyncTargetsTest, TablesHaveTheirCountsAndDistinctParameters) {
    const auto& parameters = DevelopSyncTargets::parameters();
    // The set compares text rather than pointers and drops repeats, so 73 is the number of
    // distinct names.
    EXPECT_EQ(std::set<std::string>(parameters.begin(), parameters.end()).size(), 73u);
    EXPECT_STREQ(parameters.front(), "Temperature");
    EXPECT_STREQ(parameters.back(), "LensBlur.HighlightsBoost");
    EXPECT_EQ(DevelopSyncTargets::identifiers().size(), 151u);
    EXPECT_EQ(DevelopSyncTargets::captions().size(), 39u);
}

TEST(DevelopSyncTargetsTest, IdentifiersMapToTheirTargets) {
    // Several identifiers may share a target: three label forms end at SplitToningShadowHue. The
    // target's prefix does not follow from the label, as "label_blending" gives ColorGradeBlending
    // but "label_balance" gives SplitToningBalance, so these pairs have to be listed.
    const std::pair<const char*, const char*> cases[] = {
        {"Temperature", "Temperature"},
        {"IncrementalTemperature", "Temperature"},
        {"Tint", "Tint"},
        {"IncrementalTint", "Tint"},
        {"LensBlur.BlurAmount", "LensBlur.BlurAmount"},
        {"GrayMixerMagenta", "GrayMixerMagenta"},
        {"SaturationAdjustmentAqua", "SaturationAdjustmentAqua"},
        {"LuminanceAdjustmentMagenta", "LuminanceAdjustmentMagenta"},
        {"DefringePurpleHueLo", "block:DefringePurpleHue"},
        {"DefringeGreenHueLo", "block:DefringeGreenHue"},
        {"title_shadow", "block:GradingShadows"},
        {"title_global", "block:GradingGlobal"},
        {"label_blending", "ColorGradeBlending"},
        {"label_balance", "SplitToningBalance"},
        {"label_shadow_hue", "SplitToningShadowHue"},
        {"label_SplitToningShadowHue", "SplitToningShadowHue"},
        {"label_SplitToningShadowHue_detail", "SplitToningShadowHue"},
        {"label_midtone_sat", "ColorGradeMidtoneSat"},
        {"label_highlight_lum", "ColorGradeHighlightLum"},
        {"label_ColorGradeGlobalLum_detail", "ColorGradeGlobalLum"},
    };
    const auto& identifiers = DevelopSyncTargets::identifiers();
    for (const auto& [identifier, target] : cases) {
        auto found = identifiers.find(identifier);
        // Must stop the test on a miss, because the next check dereferences the iterator.
        ASSERT_NE(found, identifiers.end()) << identifier;
        EXPECT_EQ(found->second, target) << identifier;
    }
    // Lookup is exact: a change of case misses, and so does a stem without its colour, such as
    // "GrayMixer".
    for (const char* missing : {"temperature", "label_shadow_Hue", "GrayMixer", "HueAdjustment", "title_Shadow"}) {
        EXPECT_EQ(identifiers.count(missing), 0u) << missing;
    }
}

TEST(DevelopSyncTargetsTest, CaptionsKeepOrderAndTellTheirAnchorsApart) {
    const auto& captions = DevelopSyncTargets::captions();
    EXPECT_EQ(captions[0].english, "B & W");
    EXPECT_FALSE(captions[0].anchor);
    EXPECT_EQ(captions[1].anchor, std::optional<std::string>("GrayMixerRed"));
    // Absent, empty and an id are three different anchors.
    EXPECT_EQ(captions[12].english, "Profile");
    EXPECT_EQ(captions[12].block, "CameraProfile");
    EXPECT_EQ(captions[12].anchor, std::optional<std::string>(""));
    EXPECT_EQ(captions[21].english, "Profile");
    EXPECT_EQ(captions[21].block, "LensProfile");
    EXPECT_EQ(captions[21].anchor, std::optional<std::string>("LensProfileDistortionScale"));
    EXPECT_EQ(captions[26].block, "CalibrationShadows");
    EXPECT_EQ(captions[27].block, "GradingShadows");
    // The two rows share a resource but name different blocks, so the resource alone cannot tell
    // which block a caption belongs to.
    EXPECT_EQ(captions[26].resource, captions[27].resource);
    EXPECT_EQ(captions[38].english, "Focus Range");
    EXPECT_EQ(captions[38].anchor, std::optional<std::string>(""));

    int none = 0, empty = 0;
    for (const auto& caption : captions) {
        // The absent case has to come first, since the next branch dereferences the anchor. With
        // 11 absent and 5 empty, the other 23 of the 39 captions carry an id.
        if (!caption.anchor) ++none;
        else if (caption.anchor->empty()) ++empty;
    }
    EXPECT_EQ(none, 11);
    EXPECT_EQ(empty, 5);
    // Rows 3 to 12 use the named-settings keys, except the colour mixer's.
    for (std::size_t i = 2; i < 12; ++i) {
        if (captions[i].block == "ColorMixer") continue;
        EXPECT_EQ(captions[i].resource, "AgCameraRawNamedSettings/SaveNamedDialog/" + captions[i].block) << i;
    }
}

TEST(DevelopSyncTargetsTest, MixerBlockLooksAtTheFirstThreeIdentifiers) {
    using IDs = std::vector<std::string>;
    // Three colours of one adjustment name that adjustment's block; three adjustments of one
    // colour name the colour. Order counts, a fourth identifier is ignored, and two are too few.
    // With "Exposure2012" in front, the hue triple after it no longer fills the first three
    // places, so there is no block.
    const std::pair<IDs, std::optional<std::string>> cases[] = {
        {{"HueAdjustmentRed", "HueAdjustmentOrange", "HueAdjustmentYellow", "HueAdjustmentGreen"}, "MixerHue"},
        {{"LuminanceAdjustmentRed", "LuminanceAdjustmentOrange", "LuminanceAdjustmentYellow"}, "MixerLuminance"},
        {{"HueAdjustmentRed", "SaturationAdjustmentRed", "LuminanceAdjustmentRed"}, "Red"},
        {{"HueAdjustmentMagenta", "SaturationAdjustmentMagenta", "LuminanceAdjustmentMagenta", "x"}, "Magenta"},
        {{"GrayMixerRed", "GrayMixerOrange", "GrayMixerYellow"}, "GrayscaleMix"},
        {{"GrayMixerRed", "GrayMixerOrange"}, std::nullopt},
        {{"GrayMixerOrange", "GrayMixerRed", "GrayMixerYellow"}, std::nullopt},
        {{"hueAdjustmentRed", "hueAdjustmentOrange", "hueAdjustmentYellow"}, std::nullopt},
        {{"Exposure2012", "HueAdjustmentRed", "HueAdjustmentOrange", "HueAdjustmentYellow"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& [ids, block] : cases) {
        // An empty list has no front(), so the message needs a substitute text.
        EXPECT_EQ(DevelopSyncTargets::mixerBlock(ids), block) << (ids.empty() ? "(none)" : ids.front());
    }
}

}  // namespace
}  // namespace kestrune
