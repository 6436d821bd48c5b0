#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// What the harnesses share: a check that ends the run as a finding, and a working folder.

// An invariant that must hold for every input; a broken one is a finding like a crash.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace kestrune::fuzz {

// A folder of the harness's own below the temporary folder, removed when the process ends.
inline const std::filesystem::path& workFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrune-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(workFolder(), error);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

}  // namespace kestrune::fuzz
