/*
 * Replaces the text of a named file in the folder, making a writer at a name's first use and
 * reusing it afterwards.
 */
#include "CorrectionFeature/ModeFolderFiles.hpp"

namespace kestrune {

bool ModeFolderFiles::write(std::string_view name, const std::string& text) {
    for (const auto& [known, file] : files_) {
        if (known == name) return file.replace(text);
    }
    const auto& file = files_.emplace_back(std::string(name), Files::FrequentlyWrittenFile(folder_.parent_path(), folder_ / name, "Kestrune")).second;
    return file.replace(text);
}

}  // namespace kestrune
