#include "Kestrune/Setup/FirstRunEnvironment.hpp"

#include "Kestrune/Connection/LightroomPluginEnabler.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {

FirstRunEnvironment FirstRunEnvironment::live() {
    FirstRunEnvironment environment;
    environment.now = [] { return Platform::current().clock.now(); };
    environment.quitLightroom = [] {
        for (auto& app : Platform::current().workspace.runningApplications("com.adobe.LightroomClassicCC7")) app->terminate();
    };
    environment.enablePlugin = [](std::function<void(PluginManagerDriver::Result)> completion) {
        LightroomPluginEnabler::run(std::move(completion));
    };
    environment.pluginFolder = [] {
        auto modules = Platform::current().home.pluginExchange() / "Modules";
        auto bundle = modules / "Kestrune.lrplugin";
        std::error_code error;
        return std::filesystem::exists(bundle, error) ? bundle : modules;
    };
    environment.reveal = [](const std::filesystem::path& path) { Platform::current().workspace.selectInFileViewer(path); };
    return environment;
}

}  // namespace kestrune
