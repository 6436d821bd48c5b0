/*
 * Turns the command line, without the program name, into LaunchOptions or an error text, and holds
 * the usage text. Parsing runs left to right and stops at the first error.
 */
#include "Kestrune/Shell/LaunchOptions.hpp"

#include <utility>

namespace kestrune {

std::variant<LaunchOptions, std::string> LaunchOptions::parse(const std::vector<std::string>& arguments) {
    LaunchOptions options;
    bool backgroundSeen = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Takes the next argument and moves the index past it, so the loop doesn't read it as an
        // option. Whatever follows is taken: "--home --background" gives a folder named
        // "--background".
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        if (option == "--help" || option == "-h") {
            // Parsing goes on after help, so a later unknown option still returns an error.
            options.help = true;
        } else if (option == "--background") {
            // exchange returns the old value while setting the flag, so the first use passes and
            // the second fails.
            if (std::exchange(backgroundSeen, true)) return "option --background given twice";
            options.background = true;
        } else if (option == "--home") {
            // The optional itself records that the option was seen, which works because an empty
            // path is refused below.
            if (options.home) return "option --home given twice";
            auto path = value();
            if (!path || path->empty()) return "option --home needs a folder";
            options.home = *path;
        } else if (option == "--launched-as") {
            if (options.launchedAs) return "option --launched-as given twice";
            auto kind = value();
            if (!kind) return "option --launched-as needs login or service";
            if (*kind != "login" && *kind != "service") return "option --launched-as takes login or service, not '" + *kind + "'";
            options.launchedAs = *kind;
        } else {
            // Plain words end here too, and so does "--home=/tmp/k", since a value has to be a
            // separate argument.
            return "unknown option '" + option + "'";
        }
    }
    return options;
}

std::string LaunchOptions::usage() {
    return "Usage: kestrune [--background] [--home PATH] [--launched-as login|service]\n"
           "\n"
           "  --background              start without the settings window, as a login item would\n"
           "  --home PATH               the simulated home folder (else $KESTRUNE_HOME, else\n"
           "                            ~/.local/share/Kestrune/SimulatedSession/home)\n"
           "  --launched-as login|service\n"
           "                            start as if macOS had opened Kestrune as a login or service item\n"
           "  --help                    show this text\n";
}

}  // namespace kestrune
