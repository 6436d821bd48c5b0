/*
 * Maps a caption seen in the selected mask's panel to the name of a local adjustment setting. The
 * caller says whether the caption belongs to a slider, which picks one of two tables; the caption
 * is then compared with the title of each row in turn, and the first match gives the setting. The
 * tables are built on first use and shared by reference afterwards, and the slider table takes in
 * a copy of the common rows.
 */
#include "Kestrune/EventMonitor/MaskAdjustmentTargets.hpp"

#include "Kestrune/Observation/LightroomLabels.hpp"

namespace kestrune {

const std::vector<MaskAdjustmentTargets::Row>& MaskAdjustmentTargets::sections() {
    static const std::vector<Row> rows = {
        {"Tone", "AgDevelop/CameraRawPanel/Basic/Tone", "Tone"},
        {"Color", "AgDevelop/Localized/Color", "Color"},
        {"Effects", "AgDevelop/Panel/Effects", "Effects"},
        {"Grain", "AgDevelop/Localized/Grain/Label", "Grain"},
        {"Detail", "AgDevelop/Panel/Detail", "Detail"},
    };
    return rows;
}

const std::vector<MaskAdjustmentTargets::Row>& MaskAdjustmentTargets::common() {
    // The lambda runs once, on the first call; later calls return the same vector, so references
    // to it stay valid.
    static const std::vector<Row> rows = [] {
        const std::vector<std::array<const char*, 3>> table = {
            {"Exposure", "Exposure", "LocalExposure2012"},
            {"Contrast", "Contrast", "LocalContrast2012"},
            {"Highlights", "Highlights", "LocalHighlights2012"},
            {"Shadows", "Shadows", "LocalShadows2012"},
            {"Whites", "Whites", "LocalWhites2012"},
            {"Blacks", "Blacks", "LocalBlacks2012"},
            {"Temp", "Temp", "LocalTemperature"},
            {"Tint", "Tint", "LocalTint"},
            {"Hue", "HSLAdjustment/Hue", "LocalHue"},
            {"Saturation", "Saturation", "LocalSaturation"},
            {"Texture", "Texture", "LocalTexture"},
            {"Clarity", "Clarity", "LocalClarity2012"},
            {"Dehaze", "DehazeAmount", "LocalDehaze"},
            {"Amount", "GrainAmount", "LocalGrain"},
            {"Refine Sat.", "CurveRefineSaturation", "LocalCurveRefineSaturation"},
        };
        std::vector<Row> built;
        for (const auto& [english, suffix, setting] : table) {
            // The explicit std::string is needed because two C strings cannot be joined with +.
            // The Dehaze row, for example, gets the key "AgCameraRawUI/DehazeAmount".
            built.push_back(Row{english, std::string("AgCameraRawUI/") + suffix, setting});
        }
        return built;
    }();
    return rows;
}

const std::vector<MaskAdjustmentTargets::Row>& MaskAdjustmentTargets::sliders() {
    static const std::vector<Row> rows = [] {
        // Temp and Tint occur again in the common rows under other keys but with the same
        // settings. In a language that lacks a translation for the first key, the later row can
        // still match.
        std::vector<Row> built = {
            {"Temp", "AgDevelop/Localized/Temp", "LocalTemperature"},
            {"Tint", "AgDevelop/Localized/Tint", "LocalTint"},
        };
        // This builds the common table if needed; common() must not call sliders() in turn, or the
        // static initialisation would re-enter itself.
        const auto& shared = common();
        built.insert(built.end(), shared.begin(), shared.end());
        const std::vector<std::array<const char*, 3>> detail = {
            {"Sharpness", "Sharpness", "LocalSharpness"},
            {"Noise Red...", "LuminanceNoiseReduction", "LocalLuminanceNoise"},
            {"Moir\u00e9", "MoireReduction", "LocalMoire"},
            {"Defringe", "Defringe", "LocalDefringe"},
        };
        for (const auto& [english, suffix, setting] : detail) {
            built.push_back(Row{english, std::string("AgDevelop/Localized/") + suffix, setting});
        }
        return built;
    }();
    return rows;
}

// English needs no lookup, so a row has a title there even if its key has no translation.
std::optional<std::string> MaskAdjustmentTargets::title(const Row& row, const LightroomLabels& labels) {
    if (labels.language() == "en") return row.english;
    return labels.translation(row.key);
}

// Both sides are normalised before comparison. With English labels, "Amount" as a slider gives
// "LocalGrain", but as a section caption it gives none.
std::optional<std::string> MaskAdjustmentTargets::field(const std::string& text, bool slider,
                                                        const LightroomLabels& labels) {
    const std::string wanted = LightroomLabels::normalize(text);
    for (const auto& row : slider ? sliders() : sections()) {
        auto shown = title(row, labels);
        if (shown && LightroomLabels::normalize(*shown) == wanted) return row.setting;
    }
    return std::nullopt;
}

}  // namespace kestrune
