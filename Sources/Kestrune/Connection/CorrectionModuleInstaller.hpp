#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace kestrune {

// The digest inventory on which every comparison of correction modules rests.
struct CorrectionModuleInstaller {
    // Relative path ("Correction/Init.lua") → SHA-256 of the file's bytes in lower-case hexadecimal.
    using Inventory = std::map<std::string, std::string>;

    // Every regular file below `folder` at any depth, hidden ones included. None when the folder
    // is a link, cannot be walked, holds a link anywhere, has an unreadable file or no file at all.
    // The files are read and digested again only when the folder's tree changed (FileTreeIdentity):
    // the connection checks ask for the same folders every second. Any thread.
    static std::optional<Inventory> inventory(const std::filesystem::path& folder);
};

}  // namespace kestrune
