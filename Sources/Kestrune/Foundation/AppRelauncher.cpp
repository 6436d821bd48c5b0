/*
 * Restarts the application by handing a delayed open command to a detached shell and then
 * terminating. The shell outlives this process, so it can do the opening.
 */
#include "Kestrune/Foundation/AppRelauncher.hpp"

#include "Platform/Logger.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {

// The text it's becomes 'it'\''s': close the quotes, add an escaped quote, open them again.
std::string AppRelauncher::quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string AppRelauncher::command(const std::filesystem::path& bundle, const std::string& openTool) {
    return "sleep 1; " + quoted(openTool) + " -n " + quoted(bundle.string());
}

bool AppRelauncher::relaunch() {
    auto& platform = Platform::current();
    bool started = platform.processes.launch("/bin/sh", {"-c", command(platform.mainBundle.bundlePath(), platform.launch.openTool)});
    if (!started) {
        Logger("com.kestrune.app", "Shell").error("relaunch: the helper did not start; Kestrune keeps running");
        return false;
    }
    // Terminates only after the helper has started; otherwise nothing would reopen the
    // application.
    platform.application.terminate();
    return true;
}

}  // namespace kestrune
