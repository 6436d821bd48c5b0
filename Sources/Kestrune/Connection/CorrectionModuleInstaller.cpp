#include "Kestrune/Connection/CorrectionModuleInstaller.hpp"

#include "Kestrune/Connection/PluginFiles.hpp"
#include "Platform/Digest.hpp"

namespace kestrune {

std::optional<CorrectionModuleInstaller::Inventory> CorrectionModuleInstaller::inventory(
    const std::filesystem::path& folder) {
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

}  // namespace kestrune
