#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kestrune {

// The interface texts of the simulated Lightroom, per language, keyed by resource key
// (without the "$$$/" prefix). Written for the simulation; English, German and Russian, each
// language with a text for every key.
struct SimulatedLightroomStrings {
    using Table = std::vector<std::pair<std::string, std::string>>;
    // The languages Lightroom comes in, English first.
    static const std::vector<std::string>& languages();
    static const Table& table(const std::string& language);
    // The Develop panels' captions and the mask panel's texts (SimulatedLightroomDevelopLabels.cpp).
    static const Table& developLabels(const std::string& language);
    // The text of a key in a language (English when the language lacks it), every "&" removed.
    static std::string label(const std::string& language, const std::string& key);
    // The table as the lines of a TranslatedStrings.txt file.
    static std::string fileText(const Table& table);
};

}  // namespace kestrune
