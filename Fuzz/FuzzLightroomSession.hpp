#pragma once

#include "FuzzSupport.hpp"
#include "Support/BuildPaths.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Kestrune/Keyboard/KestruneDefaultSettings.hpp"

#include <filesystem>
#include <system_error>

// What the harnesses of the tracked-edits service share: a session with Lightroom running in
// Develop and the plug-in's exchange folder, emptied after each input.

namespace kestrune::fuzz {

// The simulated session of the whole run with the application bundle, Accessibility trusted,
// Lightroom installed and running in Develop, and the plug-in's exchange folder in place.
inline SimulatedPlatform& lightroomSession() {
    static SimulatedPlatform& sim = []() -> SimulatedPlatform& {
        auto& s = simulatedPlatform(kestrune::testing::builtBundle());
        s.session().setTrusted(true, false);
        FrontmostTracker::shared();
        KestruneDefaultSettings::registerExclusionDefaults(s.defaults());
        s.lightroom().install();
        s.lightroom().setModule("develop");
        s.lightroom().start(true);
        std::filesystem::create_directories(s.home().pluginExchange());
        return s;
    }();
    return sim;
}

// Removes whatever the input left in the exchange folder.
inline void emptyExchangeFolder() {
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(lightroomSession().home().pluginExchange(), error)) {
        std::filesystem::remove_all(file.path(), error);
    }
}

}  // namespace kestrune::fuzz
