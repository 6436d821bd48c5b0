// The plug-in's manifest ("KestrunePlugin.json") and its "Info.lua" as an installed copy of any
// version, or a damaged one, holds them. The input is the manifest, then a NUL byte, then
// Info.lua. An accepted manifest survives its own encoding; a plug-in is accepted only with a
// manifest that is and with Lightroom's identifier line in Info.lua.
#include "FuzzSupport.hpp"
#include "Support/BuildPaths.hpp"

#include "Kestrune/Connection/PluginInstaller.hpp"
#include "Kestrune/Connection/UnifiedCorrectionModule.hpp"
#include "Platform/Files.hpp"

#include <cstdint>
#include <string_view>

using namespace kestrune;
namespace fs = std::filesystem;

namespace {

// A copy of the bundled plug-in whose two files each input replaces.
const PluginInstaller& installer() {
    static const PluginInstaller copy = [] {
        auto& sim = fuzz::simulatedPlatform(kestrune::testing::builtBundle());
        PluginInstaller bundled = PluginInstaller::bundled();
        PluginInstaller own{fuzz::workFolder() / "Kestrune.lrplugin", sim.home().library() / "Application Support"};
        fs::copy(bundled.source, own.source, fs::copy_options::recursive);
        return own;
    }();
    return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& plugin = installer();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto split = input.find('\0');
    const std::string manifestBytes(input.substr(0, split));
    const std::string info(split == std::string_view::npos ? std::string_view() : input.substr(split + 1));
    FUZZ_CHECK(Files::writeAtomically(plugin.source / PluginInstaller::kManifestFile, manifestBytes));
    FUZZ_CHECK(Files::writeAtomically(plugin.source / PluginInstaller::kInfoFile, info));

    auto manifest = PluginInstaller::manifest(plugin.source);
    if (manifest) {
        const auto encoded = manifest.value().encoded();
        const auto folder = fuzz::workFolder() / "encoded";
        Files::createDirectory(folder);
        FUZZ_CHECK(Files::writeAtomically(folder / PluginInstaller::kManifestFile, encoded));
        auto again = PluginInstaller::manifest(folder);
        FUZZ_CHECK(again && again.value() == manifest.value());
        FUZZ_CHECK(PluginInstaller::isVersionText(manifest.value().version));
    }
    auto validated = plugin.validateSource();
    if (validated) {
        FUZZ_CHECK(manifest && validated.value() == manifest.value());
        FUZZ_CHECK(info.find(PluginInstaller::kToolkitLine) != std::string::npos);
    }
    if (UnifiedCorrectionModule::validate(KestruneModuleInstallation{plugin})) FUZZ_CHECK(validated.ok());
    return 0;
}
