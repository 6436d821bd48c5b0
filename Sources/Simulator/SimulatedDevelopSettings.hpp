#pragma once

#include <string>
#include <vector>

namespace kestrune {

// The Develop settings a simulated photo carries, by Lightroom's setting key: each with the name
// Lightroom's panels give it, its range and value at import, how its field shows it, the sync
// blocks (the captions a Shift-click syncs as a whole) it belongs to and the option of the
// Synchronize Settings dialog that copies it.
struct SimulatedDevelopSetting {
    const char* key;
    const char* name;
    double minimum;
    double maximum;
    double initial;
    int decimals;     // decimals its field shows
    bool signedText;  // its field shows a "+" before a positive value
    const char* blocks;  // block names separated by spaces
    const char* option;  // the dialog's option (English title), or empty

    // The value as Lightroom's field shows it: "+1.32", "5500", "-12", "0".
    std::string text(double value) const;
    bool inBlock(const std::string& block) const;
};

namespace SimulatedDevelopSettings {
const std::vector<SimulatedDevelopSetting>& all();
// The setting with this key, or null.
const SimulatedDevelopSetting* find(const std::string& key);
// The settings a Shift-click target covers: a setting key, or "block:" and a block name. Empty for
// any other target (masks, the plug-in's own words).
std::vector<std::string> covered(const std::string& target);
// The settings a checked option of the Synchronize Settings dialog copies.
std::vector<std::string> ofOption(const std::string& englishTitle);
}  // namespace SimulatedDevelopSettings

}  // namespace kestrune
