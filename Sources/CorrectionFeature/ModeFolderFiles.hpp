#pragma once

#include "Platform/Files.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

// The files a companion writes into its mode folder. Its client file is rewritten ten times a
// second, its requests with every tick of a hold: each goes through a twin kept beside the
// exchange folder (Files::replaceFrequentlyWritten), and the paths of a file and of its twin are
// worked out at its first write and kept. Main thread, like the companions.
class ModeFolderFiles {
public:
    explicit ModeFolderFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Replaces the file `name` of the folder whole with `text`; false when that failed.
    bool write(std::string_view name, const std::string& text);

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::vector<std::pair<std::string, Files::FrequentlyWrittenFile>> files_;
};

}  // namespace kestrune
