// The application's zip archives: ZipArchiveTool's work is done by the bundle's module
// (KestruneArchive.so, libarchive under it), loaded at the first run, so that a session that
// installs nothing never maps libarchive. When the module cannot be loaded, every run fails to
// start, as if the tool were missing, and standard error says why once.
#include "Platform/ArchiveTool.hpp"
#include "Platform/BundleModules.hpp"

#include <cstdio>

namespace kestrune {

ArchiveTool::Run ZipArchiveTool::run(const std::vector<std::string>& arguments) {
    using Entry = void (*)(const std::vector<std::string>*, ArchiveTool::Run*);
    auto forward = reinterpret_cast<Entry>(
        BundleModules::entry("KestruneArchive.so", "kestrune_archive_run", [](const std::string& why) {
            std::fprintf(stderr, "kestrune: the archive module cannot be used: %s\n", why.c_str());
        }));
    Run result;
    if (forward) {
        forward(&arguments, &result);
    } else {
        result.startError = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    return result;
}

}  // namespace kestrune
