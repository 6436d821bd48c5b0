/*
 * Turns the argument list into a LaunchOptions value or a message, and supplies the usage text.
 * The parser makes one pass from left to right, and the first argument it cannot accept ends it
 * with the message, so the caller gets no half-filled options.
 */
#include "Kestrune/App/LaunchOptions.hpp"

#include <utility>

namespace kestrune {

std::variant<LaunchOptions, std::string> LaunchOptions::parse(const std::vector<std::string>& arguments) {
    LaunchOptions options;
    bool backgroundSeen = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Takes the argument after the option and moves the loop's index onto it, so that it is
        // not read again as an option. With "--home", "/tmp/h", "--background", the call at i = 0
        // returns "/tmp/h" and leaves i at 1; the loop then goes on with "--background" at 2. At
        // the end of the list it returns nothing and i stays.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        if (option == "--help" || option == "-h") {
            // Parsing goes on, so a wrong option after this one still yields an error.
            options.help = true;
        } else if (option == "--background") {
            // The exchange sets the flag and returns its earlier value: false the first time, true
            // on a repeat. The text becomes the variant's string alternative, as do the other
            // messages.
            if (std::exchange(backgroundSeen, true)) return "option --background given twice";
            options.background = true;
        } else if (option == "--home") {
            if (options.home) return "option --home given twice";
            auto path = value();
            // A missing value and an empty one are refused alike.
            if (!path || path->empty()) return "option --home needs a folder";
            options.home = *path;
        } else if (option == "--launched-as") {
            if (options.launchedAs) return "option --launched-as given twice";
            auto kind = value();
            if (!kind) return "option --launched-as needs login or service";
            if (*kind != "login" && *kind != "service") return "option --launched-as takes login or service, not '" + *kind + "'";
            options.launchedAs = *kind;
        } else if (option == "--no-lightroom-window") {
            // The field starts as true and only this branch clears it, so false here means the
            // option was seen before.
            if (!options.lightroomWindow) return "option --no-lightroom-window given twice";
            options.lightroomWindow = false;
        } else if (option == "--lightroom-language") {
            if (options.lightroomLanguage) return "option --lightroom-language given twice";
            auto language = value();
            if (!language) return "option --lightroom-language needs en, de or ru";
            if (*language != "en" && *language != "de" && *language != "ru") {
                return "option --lightroom-language takes en, de or ru, not '" + *language + "'";
            }
            options.lightroomLanguage = *language;
        } else {
            return "unknown option '" + option + "'";
        }
    }
    return options;
}

std::string LaunchOptions::usage() {
    return "Usage: kestrune [--background] [--home PATH] [--launched-as login|service]\n"
           "                [--no-lightroom-window] [--lightroom-language en|de|ru]\n"
           "\n"
           "  --background              start without the settings window, as a login item would\n"
           "  --home PATH               the simulated home folder (else $KESTRUNE_HOME, else\n"
           "                            ~/.local/share/Kestrune/SimulatedSession/home)\n"
           "  --launched-as login|service\n"
           "                            start as if macOS had opened Kestrune as a login or service item\n"
           "  --no-lightroom-window     do not show the simulated Lightroom's window (nor start it)\n"
           "  --lightroom-language en|de|ru\n"
           "                            the language the simulated Lightroom shows\n"
           "  --help                    show this text\n";
}

}  // namespace kestrune
