#pragma once

#include "Platform/PlistValue.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// An application bundle laid out as <name>.app/Contents/{MacOS, Info.plist, Resources, PlugIns,
// Helpers}.
class Bundle {
public:
    // Reads Contents/Info.plist of `bundlePath`; a missing or unreadable one gives an empty dictionary.
    explicit Bundle(std::filesystem::path bundlePath);
    // The bundle that contains the running executable (…/Contents/MacOS/<exe>).
    static Bundle forExecutable(const std::filesystem::path& executable);

    const std::filesystem::path& bundlePath() const { return path_; }
    std::filesystem::path resourcesPath() const { return path_ / "Contents" / "Resources"; }
    // Where the bundle keeps a module its code loads when a task first needs it
    // (Contents/PlugIns/<name>), and a helper program it starts (Contents/Helpers/<name>).
    std::filesystem::path plugInPath(const std::string& name) const { return path_ / "Contents" / "PlugIns" / name; }
    std::filesystem::path helperPath(const std::string& name) const { return path_ / "Contents" / "Helpers" / name; }
    std::filesystem::path executablePath() const;
    const PlistValue::Dictionary& infoDictionary() const { return *info_; }
    // Reads Contents/Info.plist again (after it was replaced on disk).
    void reload();
    std::optional<std::string> infoString(const std::string& key) const;
    std::optional<std::string> bundleIdentifier() const { return infoString("CFBundleIdentifier"); }
    std::string shortVersion() const { return infoString("CFBundleShortVersionString").value_or(""); }
    std::string buildVersion() const { return infoString("CFBundleVersion").value_or(""); }
    // The path of a resource when it exists.
    std::optional<std::filesystem::path> resource(const std::string& name, const std::string& extension) const;
    // resourcesPath() when it is a folder; none otherwise.
    std::optional<std::filesystem::path> resourcesFolder() const;
    // The names of the bundle's localizations: its Resources/<name>.lproj folders, sorted.
    std::vector<std::string> localizations() const;

private:
    std::filesystem::path path_;
    std::shared_ptr<const PlistValue::Dictionary> info_;  // never null
};

}  // namespace kestrune
