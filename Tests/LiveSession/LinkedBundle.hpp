#pragma once

#include "Platform/Files.hpp"
#include "Support/BuildPaths.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace kestrune::testing {

// A copy of the built application's bundle at `bundle` (…/Kestrune.app), its files hard links to
// the build's (copies where the file system links none), except those `replaced` names by their
// path inside the bundle: left out where mapped to none, else written with the text given and
// made executable. False when the copy cannot be made.
inline bool linkBuiltBundle(const std::filesystem::path& bundle,
                            const std::map<std::filesystem::path, std::optional<std::string>>& replaced = {}) {
    namespace fs = std::filesystem;
    const fs::path built = builtBundle();
    std::error_code error;
    for (fs::recursive_directory_iterator it(built, error), end; !error && it != end; it.increment(error)) {
        const auto relative = it->path().lexically_relative(built);
        const auto target = bundle / relative;
        if (const auto found = replaced.find(relative); found != replaced.end()) {
            if (found->second && !Files::writeAtomically(target, *found->second, 0755)) return false;
            continue;
        }
        if (it->is_directory()) {
            fs::create_directories(target);
        } else {
            std::error_code linkError;
            fs::create_hard_link(it->path(), target, linkError);
            if (linkError) fs::copy(it->path(), target, fs::copy_options::copy_symlinks, linkError);
            if (linkError) return false;
        }
    }
    return !error;
}

}  // namespace kestrune::testing
