// Zip archives as the archive tool extracts them (backups of the legacy module, plug-ins):
// whatever the archive holds, nothing is written outside the destination, no link in it leads
// out, and a refused archive leaves the destination empty. Runs in a folder of its own.
#include "FuzzSupport.hpp"

#include "Platform/ArchiveTool.hpp"
#include "Platform/Files.hpp"

#include <cstdint>

using namespace kestrune;
namespace fs = std::filesystem;

namespace {

bool inside(const fs::path& path, const fs::path& folder) {
    auto relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path root = fuzz::workFolder() / "run";
    fs::remove_all(root);
    Files::createDirectory(root);
    const fs::path archive = root / "input.zip";
    const fs::path destination = root / "out";
    FUZZ_CHECK(Files::writeAtomically(archive, std::string(reinterpret_cast<const char*>(data), size)));

    ZipArchiveTool tool;
    const auto run = tool.run({"-x", "-k", archive.string(), destination.string()});
    FUZZ_CHECK(!run.startError && (run.exitStatus == 0 || run.exitStatus == 1));

    // Nothing but the archive and the destination beside them.
    for (const auto& entry : fs::directory_iterator(root)) {
        FUZZ_CHECK(entry.path() == archive || entry.path() == destination);
    }
    if (run.exitStatus != 0) {
        FUZZ_CHECK(!fs::exists(fs::symlink_status(destination)));
        return 0;
    }
    const fs::path realDestination = fs::canonical(destination);
    std::error_code error;
    for (fs::recursive_directory_iterator it(destination, fs::directory_options::none, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_symlink()) continue;
        // Every link resolves inside the destination (or to nothing there yet).
        const fs::path resolved = fs::weakly_canonical(it->path(), error);
        FUZZ_CHECK(!error);
        FUZZ_CHECK(resolved == realDestination || inside(resolved, realDestination));
    }
    FUZZ_CHECK(!error);
    return 0;
}
