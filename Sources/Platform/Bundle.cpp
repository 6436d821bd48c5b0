#include "Platform/Bundle.hpp"

#include "Platform/Files.hpp"

#include <algorithm>

namespace kestrune {

Bundle::Bundle(std::filesystem::path bundlePath) : path_(std::move(bundlePath)) { reload(); }

void Bundle::reload() {
    info_.clear();
    auto bytes = Files::readRegularFile(path_ / "Contents" / "Info.plist", 4u * 1024u * 1024u);
    if (!bytes) return;
    if (auto parsed = PlistValue::parse(*bytes); parsed && parsed->isDictionary()) info_ = *parsed->dictionaryValue();
}

Bundle Bundle::forExecutable(const std::filesystem::path& executable) {
    return Bundle(executable.parent_path().parent_path().parent_path());
}

std::filesystem::path Bundle::executablePath() const {
    return path_ / "Contents" / "MacOS" / infoString("CFBundleExecutable").value_or("kestrune");
}

std::optional<std::string> Bundle::infoString(const std::string& key) const {
    auto found = info_.find(key);
    if (found == info_.end() || !found->second.isString()) return std::nullopt;
    return *found->second.stringValue();
}

std::optional<std::filesystem::path> Bundle::resource(const std::string& name, const std::string& extension) const {
    auto path = resourcesPath() / (extension.empty() ? name : name + "." + extension);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return std::nullopt;
    return path;
}

std::vector<std::string> Bundle::localizations() const {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(resourcesPath(), error);
    if (error) return names;
    for (const auto& entry : entries) {
        const auto& path = entry.path();
        if (path.extension() == ".lproj" && entry.is_directory(error)) names.push_back(path.stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kestrune
