/*
 * Looks up the decoder in a bundle module and calls it, giving a null image when either step
 * fails.
 */
#include "Kestrune/Support/HeifPictureModule.hpp"

#include "Platform/BundleModules.hpp"
#include "Platform/Logger.hpp"

namespace kestrune {

QImage HeifPictureModule::read(const std::filesystem::path& path) {
    // The cast is unchecked: the exported function must keep the Entry signature.
    auto entry = reinterpret_cast<Entry>(BundleModules::entry(kModuleName, kEntryPoint, [](const std::string& why) {
        Logger("com.kestrune.app", "Support").error("HEIF pictures cannot be read: %{public}s", {why});
    }));
    QImage picture;
    if (!entry || !entry(path.c_str(), &picture)) return {};
    return picture;
}

}  // namespace kestrune
