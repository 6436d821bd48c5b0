#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrune {

// The application's command line. Every option is known, takes its value where it needs one,
// and appears at most once; anything else is a usage error.
struct LaunchOptions {
    bool background = false;                     // --background
    std::optional<std::filesystem::path> home;   // --home PATH
    std::optional<std::string> launchedAs;       // --launched-as login|service
    bool help = false;                           // --help
    bool lightroomWindow = true;                 // off with --no-lightroom-window
    std::optional<std::string> lightroomLanguage;  // --lightroom-language en|de|ru

    // The options, or what is wrong with the arguments (without the program name).
    static std::variant<LaunchOptions, std::string> parse(const std::vector<std::string>& arguments);
    // The usage text, ending with a line break.
    static std::string usage();
};

}  // namespace kestrune
