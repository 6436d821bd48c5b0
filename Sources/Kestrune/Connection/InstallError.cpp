/*
 * Turns the installer's failures into sentences for the user. InstallError holds one of several
 * kinds of failure and passes the request on to the kind it holds: plain enumerations go through
 * the free functions, the other kinds through their own method.
 */
#include "Kestrune/Connection/InstallError.hpp"

namespace kestrune {

std::string description(PluginInstallerFailure failure) {
    switch (failure) {
    case PluginInstallerFailure::invalidBundle: return "The bundled plug-in is missing or damaged.";
    case PluginInstallerFailure::foreignDestination:
        return "The destination contains a different plug-in. Replacement canceled.";
    case PluginInstallerFailure::downgrade: return "A newer plug-in is installed. Downgrade canceled.";
    case PluginInstallerFailure::lightroomRunning: return "Close Lightroom before installing.";
    case PluginInstallerFailure::unsupportedLightroom:
        return "This version of Kestrune requires Lightroom Classic 13.3 or later.";
    }
    return {};
}

std::string description(CorrectionModuleFailure failure) {
    switch (failure) {
    case CorrectionModuleFailure::incomplete: return "The Kestrune bundle with correction is damaged or missing.";
    case CorrectionModuleFailure::unknownLegacy:
        return "A modified or unknown legacy correction module was found. Automatic replacement was canceled.";
    case CorrectionModuleFailure::backup: return "Could not verify the old module backup. Removal was canceled.";
    }
    return {};
}

// The operation must be a past participle to fit the sentence, as in “Info.lua” couldn’t be read.
// A path ending in a slash has an empty file name, so the whole path is shown instead.
std::string FileSystemError::description() const {
    std::string name = path.filename().string();
    if (name.empty()) name = path.string();
    return "\u201C" + name + "\u201D couldn\u2019t be " + operation + ". " + code.message() + ".";
}

std::string DecodingError::description() const {
    return "The data couldn\u2019t be read because it isn\u2019t in the correct format.";
}

std::string InstallError::description() const {
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_enum_v<T>) {
                // The qualification is needed: inside the class the plain name would find the
                // member function, which hides the free overloads.
                return kestrune::description(value);
            } else {
                return value.description();
            }
        },
        value_);
}

}  // namespace kestrune
