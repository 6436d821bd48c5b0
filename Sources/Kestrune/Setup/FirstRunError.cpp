/*
 * Turns a setup error into the sentence shown to the user; the variant overload hands each
 * alternative to its own description.
 */
#include "Kestrune/Setup/FirstRunError.hpp"

namespace kestrune {

std::string description(FirstRunError error) {
    switch (error) {
    case FirstRunError::legacyNotMoved:
        return "The old Kestrune plug-in could not be moved to a backup. Show the plug-in folder and move the old "
               "plug-in out of it yourself.";
    }
    return {};
}

std::string description(const SetupError& error) {
    if (const auto* own = std::get_if<FirstRunError>(&error)) return description(*own);
    // With two alternatives, whatever is not a FirstRunError is an InstallError; std::get would
    // throw for a third.
    return std::get<InstallError>(error).description();
}

}  // namespace kestrune
