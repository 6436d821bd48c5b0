#pragma once

#include "Kestrune/Connection/InstallError.hpp"

#include <string>
#include <variant>

namespace kestrune {

// Setup's own refusal: the earlier plug-in could not be moved out of Lightroom's Modules folder.
enum class FirstRunError { legacyNotMoved };

// The user-facing sentence of setup's own refusal.
std::string description(FirstRunError error);

// What an installation step of setup fails with: the installer's and the correction module's
// refusals and file errors, or setup's own.
using SetupError = std::variant<InstallError, FirstRunError>;

// The sentence a caller shows for any of them.
std::string description(const SetupError& error);

}  // namespace kestrune
