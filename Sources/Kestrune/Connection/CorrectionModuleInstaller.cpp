#include "Kestrune/Connection/CorrectionModuleInstaller.hpp"

#include "Kestrune/Connection/PluginFiles.hpp"
#include "Platform/Digest.hpp"
#include "Platform/FileTreeIdentity.hpp"

#include <mutex>

namespace kestrune {

namespace {

std::optional<CorrectionModuleInstaller::Inventory> digested(const std::filesystem::path& folder) {
    using Inventory = CorrectionModuleInstaller::Inventory;
    if (auto link = PluginFiles::isSymbolicLink(folder); link && link.value()) return std::nullopt;
    auto items = PluginFiles::walk(folder);
    if (!items) return std::nullopt;
    Inventory inventory;
    for (const auto& item : items.value()) {
        if (item.isSymbolicLink) return std::nullopt;
        if (!item.isRegularFile) continue;
        auto bytes = PluginFiles::read(folder / item.relativePath, PluginFiles::kMaximumDigestedSize);
        if (!bytes) return std::nullopt;
        inventory[item.relativePath] = Digest::sha256Hex(bytes.value());
    }
    if (inventory.empty()) return std::nullopt;
    return inventory;
}

struct Remembered {
    std::string identity;
    std::optional<CorrectionModuleInstaller::Inventory> inventory;
};

}  // namespace

std::optional<CorrectionModuleInstaller::Inventory> CorrectionModuleInstaller::inventory(
    const std::filesystem::path& folder) {
    // The identity is taken before the files are read: a change meanwhile gives the next call
    // another identity, and the files are read again then. A tree that changed within the last
    // second has no identity and is always read.
    static std::mutex lock;
    static std::map<std::filesystem::path, Remembered> remembered;
    const auto identity = FileTreeIdentity::of({folder});
    if (identity) {
        std::lock_guard guard(lock);
        if (auto found = remembered.find(folder); found != remembered.end() && found->second.identity == *identity) {
            return found->second.inventory;
        }
    }
    auto result = digested(folder);
    if (identity) {
        std::lock_guard guard(lock);
        // A handful of folders are asked for; any others only replace them.
        if (remembered.size() >= 8 && !remembered.contains(folder)) remembered.clear();
        remembered[folder] = Remembered{*identity, result};
    }
    return result;
}

}  // namespace kestrune
