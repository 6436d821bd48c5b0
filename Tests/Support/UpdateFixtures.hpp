#pragma once

#include "Kestrune/Updates/KestruneUpdater.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/UpdateFeedFixtures.hpp"
#include "Platform/Files.hpp"
#include "Platform/PlistValue.hpp"
#include "Simulator/SimulatedPlatform.hpp"
#include "Support/BuildPaths.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace kestrune::testing {

// The update host the tests configure ("updates.test"), for the life of this object.
class ScopedUpdateHost {
public:
    explicit ScopedUpdateHost(std::string host = "updates.test") { KestruneUpdater::overrideUpdateHost(std::move(host)); }
    ~ScopedUpdateHost() { KestruneUpdater::overrideUpdateHost(std::nullopt); }
    ScopedUpdateHost(const ScopedUpdateHost&) = delete;
    ScopedUpdateHost& operator=(const ScopedUpdateHost&) = delete;
};

// Rewrites the main bundle's information property list with `changes` (a value of none removes
// the entry) and reads it again.
inline void editInfo(SimulatedPlatform& sim, const std::map<std::string, std::optional<PlistValue>>& changes) {
    auto& bundle = sim.platform().mainBundle;
    auto info = bundle.infoDictionary();
    for (const auto& [key, value] : changes) {
        if (value) {
            info[key] = *value;
        } else {
            info.erase(key);
        }
    }
    Files::writeAtomically(bundle.bundlePath() / "Contents" / "Info.plist", PlistValue(info).toXml());
    bundle.reload();
}

// Makes the main bundle a configured one: updates enabled, the stable feed of the test host and `key`.
inline void configureUpdates(SimulatedPlatform& sim, const std::string& publicKeyBase64,
                             const std::string& channel = "stable") {
    editInfo(sim, {{KestruneUpdater::kEnabledKey, PlistValue(true)},
                   {UpdateFrameworkKeys::kFeedURL, PlistValue(KestruneUpdater::feedURL(KestruneReleaseChannel::stable))},
                   {UpdateFrameworkKeys::kPublicKey, PlistValue(publicKeyBase64)},
                   {KestruneUpdater::kReleaseChannelKey, PlistValue(channel)}});
}

// A copy of the built application's bundle (its resources and information list, a stand-in
// executable) in a temporary folder of its own, for tests that change or replace the bundle; the
// folder goes with the object.
class BuiltBundleCopy {
public:
    BuiltBundleCopy() : path_(make(folder() / "installed")) {}
    BuiltBundleCopy(const BuiltBundleCopy&) = delete;
    BuiltBundleCopy& operator=(const BuiltBundleCopy&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& folder() const { return temporary_.path(); }
    // Another copy under `name` in the same folder.
    std::filesystem::path another(const std::string& name) const { return make(folder() / name); }

private:
    static std::filesystem::path make(const std::filesystem::path& into) {
        const std::filesystem::path source = kestrune::testing::builtBundle();
        const auto copy = into / "Kestrune.app";
        std::filesystem::create_directories(copy / "Contents" / "MacOS");
        std::filesystem::copy(source / "Contents" / "Resources", copy / "Contents" / "Resources",
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(source / "Contents" / "Info.plist", copy / "Contents" / "Info.plist");
        Files::writeAtomically(copy / "Contents" / "MacOS" / "kestrune", "#!/bin/sh\n", 0755);
        return copy;
    }
    TemporaryFolder temporary_{"kestrune-bundle"};
    std::filesystem::path path_;
};

}  // namespace kestrune::testing
