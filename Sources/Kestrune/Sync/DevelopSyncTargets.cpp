/*
 * Holds the lookup tables that turn an accessibility identifier, or a caption with the controls
 * after it, into the setting or block to sync. identifiers() is assembled from parameters() plus
 * ids composed from the mixer and grading arrays, so its spelling rules live in those arrays.
 * captions() lists fixed texts with the control expected after them, and mixerBlock() works out
 * the colour-mixer block from neighbouring identifiers. The tables are function-local statics
 * built on first call and returned by const reference, so callers need no set-up order and can
 * keep the reference while the program runs.
 */
#include "Kestrune/Sync/DevelopSyncTargets.hpp"

namespace kestrune {
namespace {

// These names are the endings of setting ids such as GrayMixerAqua and HueAdjustmentAqua.
// identifiers() and mixerBlock() both compose ids from them, so a changed spelling affects both.
constexpr std::array<const char*, 8> kMixerColours = {"Red",  "Orange", "Yellow", "Green",
                                                      "Aqua", "Blue",   "Purple", "Magenta"};
// The kind is the front part of a mixer id: "Hue" + "Adjustment" + "Red" gives HueAdjustmentRed.
constexpr std::array<const char*, 3> kMixerKinds = {"Hue", "Saturation", "Luminance"};

// One colour grading zone: the word used for it in label identifiers, and the setting ids behind
// its three values.
struct GradingZone {
    const char* zone;
    std::array<const char*, 3> ids;  // hue, saturation, luminance
};
// The ids are spelled out because they follow no single pattern: shadow and highlight take hue and
// saturation from SplitToning ids but luminance from ColorGrade ids, while midtone and global use
// ColorGrade ids throughout.
constexpr std::array<GradingZone, 4> kGradingZones = {{
    {"shadow", {"SplitToningShadowHue", "SplitToningShadowSaturation", "ColorGradeShadowLum"}},
    {"midtone", {"ColorGradeMidtoneHue", "ColorGradeMidtoneSat", "ColorGradeMidtoneLum"}},
    {"highlight", {"SplitToningHighlightHue", "SplitToningHighlightSaturation", "ColorGradeHighlightLum"}},
    {"global", {"ColorGradeGlobalHue", "ColorGradeGlobalSat", "ColorGradeGlobalLum"}},
}};
// Runs parallel to GradingZone::ids, index by index. Reordering one without the other would tie a
// label such as label_shadow_sat to the wrong setting.
constexpr std::array<const char*, 3> kGradingShortNames = {"hue", "sat", "lum"};

}  // namespace

const std::array<const char*, 73>& DevelopSyncTargets::parameters() {
    // The size is part of the return type, so it has to change together with the list. One id too
    // many does not compile, but one too few leaves a null pointer at the end, which identifiers()
    // would try to turn into a string.
    static const std::array<const char*, 73> ids = {
        "Temperature", "Tint", "Exposure2012", "Contrast2012", "Highlights2012", "Shadows2012", "Whites2012",
        "Blacks2012", "Texture", "Clarity2012", "Dehaze", "Vibrance", "Saturation", "PerspectiveVertical",
        "PerspectiveHorizontal", "PerspectiveRotate", "PerspectiveAspect", "PerspectiveScale", "PerspectiveX",
        "PerspectiveY", "Sharpness", "SharpenRadius", "SharpenDetail", "SharpenEdgeMasking", "LuminanceSmoothing",
        "LuminanceNoiseReductionDetail", "LuminanceNoiseReductionContrast", "ColorNoiseReduction",
        "ColorNoiseReductionDetail", "ColorNoiseReductionSmoothness", "ParametricHighlights", "ParametricLights",
        "ParametricDarks", "ParametricShadows", "LensProfileDistortionScale", "LensProfileVignettingScale",
        "LensManualDistortionAmount", "DefringePurpleAmount", "DefringeGreenAmount", "VignetteAmount",
        "VignetteMidpoint", "PostCropVignetteAmount", "PostCropVignetteMidpoint", "PostCropVignetteRoundness",
        "PostCropVignetteFeather", "PostCropVignetteHighlightContrast", "GrainAmount", "GrainSize",
        "GrainFrequency", "ShadowTint", "RedHue", "RedSaturation", "GreenHue", "GreenSaturation", "BlueHue",
        "BlueSaturation", "ColorGradeMidtoneHue", "ColorGradeMidtoneSat", "ColorGradeMidtoneLum",
        "ColorGradeShadowLum", "ColorGradeHighlightLum", "ColorGradeGlobalHue", "ColorGradeGlobalSat",
        "ColorGradeGlobalLum", "SplitToningShadowHue", "SplitToningShadowSaturation", "SplitToningHighlightHue",
        "SplitToningHighlightSaturation", "SplitToningBalance", "ColorGradeBlending", "LensBlur.BlurAmount",
        "LensBlur.CatEyeAmount", "LensBlur.HighlightsBoost",
    };
    return ids;
}

const std::unordered_map<std::string, std::string>& DevelopSyncTargets::identifiers() {
    // The lambda fills a local map once and hands it over as a const table. The language runs this
    // initialisation a single time even when several threads make the first call together.
    static const std::unordered_map<std::string, std::string> table = [] {
        std::unordered_map<std::string, std::string> map;
        // Later steps replace earlier entries with the same key.
        for (const char* id : parameters()) map[id] = id;
        // The incremental temperature and tint controls carry ids of their own but lead to the
        // same settings as the absolute ones.
        map["IncrementalTemperature"] = "Temperature";
        map["IncrementalTint"] = "Tint";
        // Adds 32 entries that map to themselves: for each of the 8 colours one GrayMixer id and
        // three Adjustment ids.
        for (const char* colour : kMixerColours) {
            std::string gray = std::string("GrayMixer") + colour;
            map[gray] = gray;
            for (const char* kind : kMixerKinds) {
                std::string id = std::string(kind) + "Adjustment" + colour;
                map[id] = id;
            }
        }
        // The "block:" prefix marks a target that is a whole block and not a single setting. A
        // consumer has to tell the two forms apart by it, since both are plain strings in the same
        // map.
        map["DefringePurpleHueLo"] = "block:DefringePurpleHue";
        map["DefringeGreenHueLo"] = "block:DefringeGreenHue";
        map["title_midtone"] = "block:GradingMidtones";
        map["title_shadow"] = "block:GradingShadows";
        map["title_highlight"] = "block:GradingHighlights";
        map["title_global"] = "block:GradingGlobal";
        // Blending and balance are single settings, so these labels lead to a bare id without the
        // block prefix.
        map["label_blending"] = "ColorGradeBlending";
        map["label_balance"] = "SplitToningBalance";
        // Gives each grading setting three label spellings, 36 entries in all. For the shadow zone
        // at i = 0, label_shadow_hue, label_SplitToningShadowHue and
        // label_SplitToningShadowHue_detail all lead to SplitToningShadowHue.
        for (const auto& zone : kGradingZones) {
            for (std::size_t i = 0; i < zone.ids.size(); ++i) {
                const std::string id = zone.ids[i];
                map[std::string("label_") + zone.zone + "_" + kGradingShortNames[i]] = id;
                map["label_" + id] = id;
                map["label_" + id + "_detail"] = id;
            }
        }
        return map;
    }();
    return table;
}

const std::vector<DevelopSyncTargets::Caption>& DevelopSyncTargets::captions() {
    static const std::vector<Caption> list = [] {
        // These are two different states: none holds no string, while empty holds one of length
        // zero. Test the optional itself before looking at its text, or panel headers and captions
        // known by their header become the same case.
        const std::optional<std::string> none;
        const std::optional<std::string> empty = std::string();
        auto anchor = [](const char* id) { return std::optional<std::string>(id); };
        // The text alone does not identify a row. "Shadows" occurs twice with the same resource
        // key and is told apart by its anchor, ShadowTint or SplitToningShadowHue; "Profile"
        // occurs twice with different keys. Blocks are written here without the "block:" prefix
        // that identifiers() uses.
        return std::vector<Caption>{
            {"B & W", "AgDevelop/ColorAdjustments/Grayscale", "GrayscaleMix", none},
            {"Black & White Mix", "AgDevelop/CameraRawPanel/Mixer/Grayscale/GrayscaleMix", "GrayscaleMix",
             anchor("GrayMixerRed")},
            {"Basic", "AgCameraRawNamedSettings/SaveNamedDialog/Basic", "Basic", none},
            {"Color Mixer", "AgDevelop/ColorAdjustments/ColorMixer/Title", "ColorMixer", none},
            {"Transform", "AgCameraRawNamedSettings/SaveNamedDialog/Transform", "Transform", none},
            {"Detail", "AgCameraRawNamedSettings/SaveNamedDialog/Detail", "Detail", none},
            {"Lens Corrections", "AgCameraRawNamedSettings/SaveNamedDialog/LensCorrections", "LensCorrections", none},
            {"Tone Curve", "AgCameraRawNamedSettings/SaveNamedDialog/ToneCurve", "ToneCurve", none},
            {"Color Grading", "AgCameraRawNamedSettings/SaveNamedDialog/ColorGrading", "ColorGrading", none},
            {"Calibration", "AgCameraRawNamedSettings/SaveNamedDialog/Calibration", "Calibration", none},
            {"Effects", "AgCameraRawNamedSettings/SaveNamedDialog/Effects", "Effects", none},
            {"Lens Blur", "AgCameraRawNamedSettings/SaveNamedDialog/LensBlur", "LensBlur", none},
            {"Profile", "AgDevelop/CameraRawPanel/Profile", "CameraProfile", empty},
            {"Tone", "AgDevelop/CameraRawPanel/Basic/Tone", "Tone", anchor("Exposure2012")},
            {"Presence", "AgDevelop/CameraRawPanel/Basic/Presence", "Presence", anchor("Texture")},
            {"WB", "AgCameraRawUI/WhiteBalance/Short", "WB", anchor("Temperature")},
            {"Sharpening", "AgDevelop/CameraRawPanel/Detail/Sharpening", "Sharpening", anchor("Sharpness")},
            {"Region", "AgDevelop/CameraRawPanel/ToneCurve/Region", "Region", anchor("ParametricHighlights")},
            {"Lens Profile", "AgDevelop/CameraRawPanel/LensCorrection/LensProfile", "LensProfile", empty},
            {"Make", "AgDevelop/CameraRawPanel/LensCorrection/LensMake", "LensProfile", empty},
            {"Model", "AgDevelop/CameraRawPanel/LensCorrection/LensModel", "LensProfile", empty},
            {"Profile", "AgDevelop/CameraRawPanel/LensCorrection/LensProfileFilename", "LensProfile",
             anchor("LensProfileDistortionScale")},
            {"Amount", "AgDevelop/CameraRawPanel/LensCorrection/Amount", "LensAmount",
             anchor("LensProfileDistortionScale")},
            {"Distortion", "AgDevelop/CameraRawPanel/LensCorrection/Distortion", "Distortion",
             anchor("LensManualDistortionAmount")},
            {"Defringe", "AgCameraRawUI/Defringe", "Defringe", anchor("DefringePurpleAmount")},
            {"Vignetting", "AgDevelop/CameraRawPanel/LensCorrection/Vignetting", "Vignetting",
             anchor("VignetteAmount")},
            {"Shadows", "AgDevelop/CameraRawPanel/Shadows", "CalibrationShadows", anchor("ShadowTint")},
            {"Shadows", "AgDevelop/CameraRawPanel/Shadows", "GradingShadows", anchor("SplitToningShadowHue")},
            {"Midtones", "AgDevelop/CameraRawPanel/Midtones", "GradingMidtones", anchor("ColorGradeMidtoneHue")},
            {"Highlights", "AgDevelop/CameraRawPanel/Highlights", "GradingHighlights",
             anchor("SplitToningHighlightHue")},
            {"Global", "AgDevelop/CameraRawPanel/Global", "GradingGlobal", anchor("ColorGradeGlobalHue")},
            {"Red Primary", "AgDevelop/CameraRawPanel/RedPrimary", "RedPrimary", anchor("RedHue")},
            {"Green Primary", "AgDevelop/CameraRawPanel/GreenPrimary", "GreenPrimary", anchor("GreenHue")},
            {"Blue Primary", "AgDevelop/CameraRawPanel/BluePrimary", "BluePrimary", anchor("BlueHue")},
            {"Post-Crop Vignetting", "AgDevelop/CameraRawPanel/Effects/PostCrop", "PostCropVignetting",
             anchor("PostCropVignetteAmount")},
            {"Grain", "AgDevelop/CameraRawPanel/Detail/Grain", "Grain", anchor("GrainAmount")},
            {"Style", "AgCameraRawUI/PostCropVignetteStyle", "VignetteStyle", anchor("PostCropVignetteAmount")},
            {"Bokeh", "AgDevelop/LensBlur/Bokeh", "LensBlurBokeh", anchor("LensBlur.CatEyeAmount")},
            {"Focus Range", "AgDevelop/LensBlur/FocusRange", "LensBlurFocus", empty},
        };
    }();
    return list;
}

std::optional<std::string> DevelopSyncTargets::mixerBlock(const std::vector<std::string>& followingIDs) {
    // firstThree indexes the list unchecked, so this test has to come first. Identifiers after the
    // third are ignored.
    if (followingIDs.size() < 3) return std::nullopt;
    auto firstThree = [&](const std::string& a, const std::string& b, const std::string& c) {
        return followingIDs[0] == a && followingIDs[1] == b && followingIDs[2] == c;
    };
    if (firstThree("GrayMixerRed", "GrayMixerOrange", "GrayMixerYellow")) return "GrayscaleMix";
    // Three kinds of one colour in a row mean the controls are grouped by colour:
    // HueAdjustmentAqua, SaturationAdjustmentAqua, LuminanceAdjustmentAqua gives "Aqua".
    for (const char* colour : kMixerColours) {
        const std::string c = colour;
        if (firstThree("HueAdjustment" + c, "SaturationAdjustment" + c, "LuminanceAdjustment" + c)) return c;
    }
    // One kind across the first three colours means grouping by kind: HueAdjustmentRed,
    // HueAdjustmentOrange, HueAdjustmentYellow gives "MixerHue". No list fits both this and the
    // colour test, so their order does not matter.
    for (const char* kind : kMixerKinds) {
        const std::string k = kind;
        if (firstThree(k + "AdjustmentRed", k + "AdjustmentOrange", k + "AdjustmentYellow")) return "Mixer" + k;
    }
    return std::nullopt;
}

}  // namespace kestrune
