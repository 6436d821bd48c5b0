#pragma once

#include "Simulator/SimulatedPlatform.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

// What the harnesses share: a check that ends the run as a finding, a working folder and a
// simulated session.

// An invariant that must hold for every input; a broken one is a finding like a crash.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace kestrune::fuzz {

// The next part of an input made of parts separated by NUL bytes: up to the next NUL (or the end);
// moves past it.
inline std::string_view nextPart(std::string_view& input) {
    const auto end = input.find('\0');
    const auto part = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    return part;
}

// A folder of the harness's own below the temporary folder, removed when the process ends. Its
// path is never destroyed: the handler that removes it is given to atexit while the path is being
// made, so a path held by value would be destroyed before the handler runs.
inline const std::filesystem::path& workFolder() {
    static const std::filesystem::path* const folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrune-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        auto* made = new std::filesystem::path(pattern);
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(workFolder(), error);
        });
        return made;
    }();
    return *folder;
}

// The simulated session of the whole run, its temporary folder inside the work folder, its log not
// kept; `bundle`, when given, is the application bundle it runs (taken at the first call).
inline SimulatedPlatform& simulatedPlatform(const char* bundle = nullptr) {
    static SimulatedPlatform* sim = [bundle] {
        setenv("TMPDIR", workFolder().c_str(), 1);
        SimulatedPlatform::Options options;
        options.captureLog = false;
        if (bundle) options.bundle = bundle;
        return new SimulatedPlatform(options);
    }();
    return *sim;
}

}  // namespace kestrune::fuzz
