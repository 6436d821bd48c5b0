/*
 * Holds one fixed table of develop settings and the lookups over it: by key, by block name and by
 * dialog option. The lookups walk the same table and return keys in table order, with an empty
 * result or null for an unknown name. Each table row also formats its own values and tests its own
 * block membership.
 */
#include "Simulator/SimulatedDevelopSettings.hpp"

#include <charconv>
#include <cmath>

namespace kestrune {

// Rounds first and formats after, so the sign is decided on what is shown. With two decimals and
// signedText, 1.316 becomes 131.6, then 132, then "+1.32", while 0.004 rounds to 0 and shows
// "0.00" without a plus. A value too long for the buffer shows as "0".
std::string SimulatedDevelopSetting::text(double value) const {
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0) rounded = 0;  // no "-0"
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, decimals);
    std::string shown = error == std::errc() ? std::string(buffer, end) : std::string("0");
    return signedText && rounded > 0 ? "+" + shown : shown;
}

bool SimulatedDevelopSetting::inBlock(const std::string& block) const {
    // The spaces at both ends make the search match whole names: "Lens" is not found in
    // "LensCorrections LensProfile LensAmount", but "LensProfile" is. An empty block must be ruled
    // out, because it would search for two spaces, which is what an empty list turns into.
    const std::string names = std::string(" ") + blocks + " ";
    return !block.empty() && names.find(" " + block + " ") != std::string::npos;
}

namespace SimulatedDevelopSettings {

const std::vector<SimulatedDevelopSetting>& all() {
    // Built on the first call and never changed, so the pointers that find returns stay valid.
    static const std::vector<SimulatedDevelopSetting> settings = {
        {"Temperature", "Temp", 2000, 50000, 5500, 0, false, "Basic WB", "White Balance"},
        {"Tint", "Tint", -150, 150, 0, 0, true, "Basic WB", "White Balance"},
        {"Exposure2012", "Exposure", -5, 5, 0, 2, true, "Basic Tone", "Exposure"},
        {"Contrast2012", "Contrast", -100, 100, 0, 0, true, "Basic Tone", "Contrast"},
        {"Highlights2012", "Highlights", -100, 100, 0, 0, true, "Basic Tone", ""},
        {"Shadows2012", "Shadows", -100, 100, 0, 0, true, "Basic Tone", ""},
        {"Whites2012", "Whites", -100, 100, 0, 0, true, "Basic Tone", ""},
        {"Blacks2012", "Blacks", -100, 100, 0, 0, true, "Basic Tone", ""},
        {"Texture", "Texture", -100, 100, 0, 0, true, "Basic Presence", ""},
        {"Clarity2012", "Clarity", -100, 100, 0, 0, true, "Basic Presence", ""},
        {"Dehaze", "Dehaze", -100, 100, 0, 0, true, "Basic Presence", ""},
        {"Vibrance", "Vibrance", -100, 100, 0, 0, true, "Basic Presence", ""},
        {"Saturation", "Saturation", -100, 100, 0, 0, true, "Basic Presence", ""},
        {"Sharpness", "Sharpening Amount", 0, 150, 40, 0, false, "Detail Sharpening", "Sharpening"},
        {"LuminanceSmoothing", "Luminance Noise Reduction", 0, 100, 0, 0, false, "Detail", ""},
        {"LensProfileDistortionScale", "Lens Profile Distortion", 0, 200, 100, 0, false,
         "LensCorrections LensProfile LensAmount", ""},
        {"PerspectiveVertical", "Vertical", -100, 100, 0, 0, true, "Transform", "Manual Transform"},
        {"GrainAmount", "Grain Amount", 0, 100, 0, 0, false, "Effects Grain", ""},
        {"GrainSize", "Grain Size", 0, 100, 25, 0, false, "Effects Grain", ""},
        {"GrainFrequency", "Grain Roughness", 0, 100, 50, 0, false, "Effects Grain", ""},
        {"PostCropVignetteAmount", "Post-Crop Vignette Amount", -100, 100, 0, 0, true,
         "Effects PostCropVignetting VignetteStyle", ""},
        {"CropAngle", "Straighten Angle", -45, 45, 0, 2, true, "", "Straighten Angle"},
    };
    return settings;
}

const SimulatedDevelopSetting* find(const std::string& key) {
    for (const auto& setting : all()) {
        if (key == setting.key) return &setting;
    }
    return nullptr;
}

std::vector<std::string> covered(const std::string& target) {
    std::vector<std::string> keys;
    // Matches the prefix only at the start; its six characters are then cut off. "block:Detail"
    // gives Sharpness and LuminanceSmoothing.
    if (target.rfind("block:", 0) == 0) {
        const std::string block = target.substr(6);
        for (const auto& setting : all()) {
            if (setting.inBlock(block)) keys.emplace_back(setting.key);
        }
    } else if (find(target)) {
        keys.push_back(target);
    }
    return keys;
}

std::vector<std::string> ofOption(const std::string& englishTitle) {
    std::vector<std::string> keys;
    for (const auto& setting : all()) {
        // Many rows have an empty option, so without the first test an empty title would match all
        // of those.
        if (!englishTitle.empty() && englishTitle == setting.option) keys.emplace_back(setting.key);
    }
    return keys;
}

}  // namespace SimulatedDevelopSettings
}  // namespace kestrune
