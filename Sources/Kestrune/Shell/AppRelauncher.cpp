/*
 * Restarts the application by handing a detached shell command to the system and then asking the
 * running instance to terminate. The command sleeps for a second before it opens the bundle again,
 * which leaves this instance time to quit.
 */
#include "Kestrune/Shell/AppRelauncher.hpp"

#include "Platform/Logger.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {

std::string AppRelauncher::command(const std::filesystem::path& bundle, const std::string& openTool) {
    std::string escaped;
    for (char c : bundle.string()) {
        if (c == '\'') {
            // Inside single quotes a quote can't be escaped, so it closes the string, adds an
            // escaped quote and reopens it: it's becomes 'it'\''s'.
            escaped += "'\\''";
        } else {
            escaped += c;
        }
    }
    return "sleep 1; " + openTool + " -n '" + escaped + "'";
}

bool AppRelauncher::relaunch() {
    auto& platform = Platform::current();
    bool started = platform.processes.launch("/bin/sh", {"-c", command(platform.mainBundle.bundlePath(), platform.launch.openTool)});
    if (!started) {
        Logger("com.kestrune.app", "Shell").error("relaunch: the helper did not start; Kestrune keeps running");
        return false;
    }
    // Terminating comes after the launch result is known, because quitting without a started
    // helper would leave the user with no running application.
    platform.application.terminate();
    return true;
}

}  // namespace kestrune
