#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrune {

// Whether a home folder can carry the application before anything starts on it: a folder
// (made when missing) that can be read, with a preferences folder and the simulated session's
// folder that can be made, read and written in. Checked by doing exactly that, so that
// permissions count as they do for the running application.
struct HomeFolderCheck {
    // The problem in a few words, or none.
    static std::optional<std::string> problem(const std::filesystem::path& home);
};

}  // namespace kestrune
