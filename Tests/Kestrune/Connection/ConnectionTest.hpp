#pragma once

#include "Support/PlatformTest.hpp"
#include "Support/BuildPaths.hpp"

#include "Kestrune/Connection/PluginFiles.hpp"
#include "Kestrune/Connection/PluginInstaller.hpp"
#include "Kestrune/Connection/UnifiedCorrectionModule.hpp"
#include "Platform/Files.hpp"
#include "Simulator/SimulatedLightroomPlugin.hpp"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrune::testing {

namespace fs = std::filesystem;

// A simulated platform whose application bundle carries a fresh copy of the bundled plug-in
// (so that a test may damage it), with helpers for the Modules and backups folders.
class ConnectionTest : public PlatformTest {
protected:
    ConnectionTest() {
        fs::copy(fs::path(kestrune::testing::builtBundle()) / "Contents" / "Resources" / "Kestrune.lrplugin", carried(),
                 fs::copy_options::recursive);
    }

    PluginInstaller installer() { return PluginInstaller::bundled(); }
    KestruneModuleInstallation installation() { return KestruneModuleInstallation{installer()}; }
    fs::path carried() { return platform().mainBundle.resourcesPath() / "Kestrune.lrplugin"; }
    fs::path destination() { return installer().destination(); }
    fs::path modules() { return installer().modulesFolder(); }
    fs::path backups() { return installer().backupsFolder(); }
    fs::path legacy() { return modules() / "Quorvale.lrplugin"; }
    fs::path previous() { return modules() / "Quillmarsh.lrplugin"; }

    static void write(const fs::path& path, const std::string& text) {
        Files::createDirectory(path.parent_path());
        ASSERT_TRUE(Files::writeAtomically(path, text));
    }
    static std::string read(const fs::path& path) { return Files::readRegularFile(path, 1 << 20).value_or("<none>"); }
    static std::string manifestText(const std::string& version, int schema = 1) {
        return "{\"schema\": " + std::to_string(schema) +
               ", \"identifier\": \"com.kestrune.lightroom\", \"version\": \"" + version +
               "\", \"minimumLightroom\": \"13.3\"}";
    }
    void setCarriedVersion(const std::string& version) { write(carried() / "KestrunePlugin.json", manifestText(version)); }

    // The carried plug-in installed as it is, optionally with another version in its manifest.
    void installCopy(const std::string& version = "") {
        Files::createDirectory(modules());
        fs::copy(carried(), destination(), fs::copy_options::recursive);
        if (!version.empty()) write(destination() / "KestrunePlugin.json", manifestText(version));
    }
    // An accepted release of the legacy correction module ("2.3" or "2.4").
    void installLegacy(const std::string& release = "2.4") {
        Files::createDirectory(modules());
        fs::copy(fs::path(kestrune::testing::legacyCorrectionReleases()) / ("Quorvale-" + release) / "Quorvale.lrplugin", legacy(),
                 fs::copy_options::recursive);
    }
    // The maker's earlier plug-in.
    void installPrevious(const std::string& toolkit = "com.corvanel.quillmarsh") {
        write(previous() / "Info.lua", "return {\n\tLrToolkitIdentifier = \"" + toolkit + "\",\n}\n");
        write(previous() / "Quillmarsh.lua", "return {}\n");
    }

    // The names in a folder, sorted; empty when it does not exist.
    static std::vector<std::string> names(const fs::path& folder) {
        std::vector<std::string> found;
        std::error_code error;
        for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator(); it.increment(error)) {
            found.push_back(it->path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    // How many names in a folder start with `prefix` and end with `suffix`.
    static int count(const fs::path& folder, const std::string& prefix, const std::string& suffix) {
        int n = 0;
        for (const auto& name : names(folder)) {
            if (name.rfind(prefix, 0) == 0 && name.size() >= suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                ++n;
            }
        }
        return n;
    }
    // The plug-in backups "<UUID>.lrplugin" (neither earlier plug-ins nor legacy archives).
    int pluginBackups() {
        int n = 0;
        for (const auto& name : names(backups())) {
            if (name.size() == 36 + 9 && name.ends_with(".lrplugin")) ++n;
        }
        return n;
    }

    static std::function<bool()> never() {
        return [] { return false; };
    }
    // A running predicate that answers the given answers in turn (then the last one again).
    static std::function<bool()> answers(std::vector<bool> values, std::shared_ptr<int> calls = std::make_shared<int>()) {
        return [values, calls] {
            std::size_t index = static_cast<std::size_t>((*calls)++);
            return values[std::min(index, values.size() - 1)];
        };
    }

    SimulatedLightroomPlugin& plugin() {
        if (!plugin_) {
            plugin_ = std::make_unique<SimulatedLightroomPlugin>(sim().lightroom(), sim().home(), sim().runLoop(),
                                                                 sim().clock());
        }
        return *plugin_;
    }

private:
    std::unique_ptr<SimulatedLightroomPlugin> plugin_;
};

// The failure an outcome carries, for comparisons in tests.
template <class T>
std::optional<InstallError> failureOf(const Outcome<T>& outcome) {
    if (outcome.ok()) return std::nullopt;
    return outcome.error();
}

}  // namespace kestrune::testing
