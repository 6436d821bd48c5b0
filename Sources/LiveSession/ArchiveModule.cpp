// The application's zip archives: ZipArchiveTool's work is done by the bundle's module
// (Contents/PlugIns/KestruneArchive.so, libarchive under it), loaded at the first run, so that a
// session that installs nothing never maps libarchive. When the module cannot be loaded, every
// run fails to start, as if the tool were missing, and standard error says why once.
#include "Platform/ArchiveTool.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <mutex>

namespace kestrune {
namespace {

using Entry = void (*)(const std::vector<std::string>*, ArchiveTool::Run*);

// The module beside the executable: Contents/MacOS/kestrune → Contents/PlugIns/KestruneArchive.so.
Entry entry() {
    static Entry loaded = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string path = "KestruneArchive.so";
        char executable[PATH_MAX];
        if (const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1); length > 0) {
            path.assign(executable, static_cast<std::size_t>(length));
            for (int up = 0; up < 2; ++up) path.erase(path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
            path += "/PlugIns/KestruneArchive.so";
        }
        if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            loaded = reinterpret_cast<Entry>(::dlsym(handle, "kestrune_archive_run"));
        }
        if (!loaded) {
            const char* error = ::dlerror();
            std::fprintf(stderr, "kestrune: the archive module cannot be used: %s\n", error ? error : path.c_str());
        }
    });
    return loaded;
}

}  // namespace

ArchiveTool::Run ZipArchiveTool::run(const std::vector<std::string>& arguments) {
    Run result;
    if (Entry forward = entry()) {
        forward(&arguments, &result);
    } else {
        result.startError = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    return result;
}

}  // namespace kestrune
