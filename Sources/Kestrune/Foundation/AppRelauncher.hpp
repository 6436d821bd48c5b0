#pragma once

#include <filesystem>
#include <string>

namespace kestrune {

// Restarts the application: after a settings import and when the Accessibility permission is
// granted again.
struct AppRelauncher {
    // Starts "/bin/sh" to open a new instance of the bundle one second later, then asks this one
    // to terminate. When the helper cannot be started this instance keeps running (the failure is
    // logged); answers whether the restart is under way.
    static bool relaunch();
    // The shell command that opens the bundle again with the `openTool`: the tool's path and the
    // bundle's inside single quotes, each of their quotes written as '\''.
    static std::string command(const std::filesystem::path& bundle, const std::string& openTool);
    // A text inside single quotes for the shell, each of its quotes written as '\''.
    static std::string quoted(const std::string& text);
};

}  // namespace kestrune
