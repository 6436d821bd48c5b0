/*
 * Answers questions about an application bundle on disk: its Info.plist texts, executable,
 * resources and localizations. A Bundle takes its Info.plist from a cache shared by the process
 * and keeps that dictionary until reload() is called, while resources and localizations are looked
 * up on disk at each call.
 */
#include "Platform/Bundle.hpp"

#include "Platform/FileSnapshotCache.hpp"
#include "Platform/SharedInstances.hpp"

#include <algorithm>
#include <map>
#include <mutex>

namespace kestrune {
namespace {

// Some bundles are looked at again and again (the connection status reads Lightroom's version
// every 2 s while a page shows it): an Info.plist is read from the disk again only when it
// changed, and parsed again only when its bytes did.
class InfoFiles {
public:
    std::shared_ptr<const PlistValue::Dictionary> read(const std::filesystem::path& file) {
        auto bytes = files_.read(file.native(), 4u * 1024u * 1024u);
        if (!bytes) return nullptr;
        std::lock_guard lock(mutex_);
        // A new path that finds the cache full empties it completely; this bounds the memory, and
        // dropped files are parsed again when next asked for.
        if (parsed_.size() >= kKept && !parsed_.contains(file.native())) parsed_.clear();
        auto& entry = parsed_[file.native()];
        // Compares pointers, not text. The entry holds on to its bytes, so their address cannot be
        // reused for other content while it is compared.
        if (entry.bytes != bytes) {
            entry.bytes = bytes;
            // Cleared before parsing, so bytes that are no dictionary are remembered as null and
            // not parsed again at each call.
            entry.info = nullptr;
            if (auto parsed = PlistValue::parse(*bytes); parsed && parsed->isDictionary()) {
                entry.info = std::make_shared<const PlistValue::Dictionary>(*parsed->dictionaryValue());
            }
        }
        return entry.info;
    }

    static InfoFiles& shared() {
        static SharedInstance<InfoFiles> instance;
        return instance.get([] { return std::make_shared<InfoFiles>(); });
    }

private:
    static constexpr std::size_t kKept = 64;
    struct Parsed {
        std::shared_ptr<const std::string> bytes;
        std::shared_ptr<const PlistValue::Dictionary> info;
    };
    FileSnapshotCache files_{kKept};
    std::mutex mutex_;
    std::map<std::string, Parsed> parsed_;
};

// Stands in for an Info.plist that is missing or unreadable, so `info_` is not null after reload()
// and infoString can use it unchecked.
const std::shared_ptr<const PlistValue::Dictionary>& emptyInfo() {
    static const auto empty = std::make_shared<const PlistValue::Dictionary>();
    return empty;
}

}  // namespace

Bundle::Bundle(std::filesystem::path bundlePath) : path_(std::move(bundlePath)) { reload(); }

void Bundle::reload() {
    info_ = InfoFiles::shared().read(path_ / "Contents" / "Info.plist");
    if (!info_) info_ = emptyInfo();
}

Bundle Bundle::forExecutable(const std::filesystem::path& executable) {
    // Goes up three levels: from X.app/Contents/MacOS/tool to X.app.
    return Bundle(executable.parent_path().parent_path().parent_path());
}

std::filesystem::path Bundle::executablePath() const {
    return path_ / "Contents" / "MacOS" / infoString("CFBundleExecutable").value_or("kestrune");
}

std::optional<std::string> Bundle::infoString(const std::string& key) const {
    auto found = info_->find(key);
    if (found == info_->end() || !found->second.isString()) return std::nullopt;
    return *found->second.stringValue();
}

std::optional<std::filesystem::path> Bundle::resource(const std::string& name, const std::string& extension) const {
    auto path = resourcesPath() / (extension.empty() ? name : name + "." + extension);
    // With an error code the check does not throw; a path that cannot be examined counts as
    // absent.
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> Bundle::resourcesFolder() const {
    auto folder = resourcesPath();
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
    return folder;
}

std::vector<std::string> Bundle::localizations() const {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(resourcesPath(), error);
    if (error) return names;
    for (const auto& entry : entries) {
        const auto& path = entry.path();
        // Only folders count, and the name loses its extension: "en.lproj" gives "en".
        if (path.extension() == ".lproj" && entry.is_directory(error)) names.push_back(path.stem().string());
    }
    // Directory order is unspecified, so sorting gives callers a stable list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kestrune
