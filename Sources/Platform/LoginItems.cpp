/*
 * Starts the application at login by keeping a desktop entry in the home folder's autostart
 * folder. That file is the only record: registering writes it, unregistering deletes it, and the
 * status looks at the disk anew on each call, so no call depends on an earlier one.
 */
#include "Platform/LoginItems.hpp"

#include "Platform/Files.hpp"

#include <sys/stat.h>

namespace kestrune {
namespace {

constexpr const char* kEntryName = "com.kestrune.app.desktop";

// The Exec line of a desktop entry quotes its argument; backslashes, quotes, dollars and
// backquotes are escaped inside the quotes.
std::string quotedExec(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        // The entry format unescapes a value once as a string and again as a quoted argument, so a
        // dollar takes two backslashes: a$b is written as a\\$b.
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += "\\\\";
        out += c;
    }
    return out + "\"";
}

}  // namespace

AutostartLoginItems::AutostartLoginItems(std::filesystem::path home, std::filesystem::path executable,
                                         std::function<void(const std::string&)> open)
    : home_(std::move(home)), executable_(std::move(executable)), open_(std::move(open)) {}

std::filesystem::path AutostartLoginItems::entryPath() const { return home_ / ".config" / "autostart" / kEntryName; }

LoginItemStatus AutostartLoginItems::status() const {
    struct stat info {};
    // lstat does not follow links, so a symbolic link under this name counts as not registered, as
    // does a failed lookup.
    if (::lstat(entryPath().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return LoginItemStatus::notRegistered;
    return LoginItemStatus::enabled;
}

std::optional<std::string> AutostartLoginItems::registerMainApplication() {
    const auto folder = entryPath().parent_path();
    if (!Files::createDirectory(folder, 0700)) {
        return "The autostart folder could not be created.";
    }
    std::string entry = "[Desktop Entry]\nType=Application\nName=Kestrune\nExec=" + quotedExec(executable_.string()) +
                        " --launched-as login\nX-GNOME-Autostart-enabled=true\n";
    if (!Files::writeAtomically(entryPath(), entry, 0644)) return "The autostart entry could not be written.";
    return std::nullopt;
}

std::optional<std::string> AutostartLoginItems::unregisterMainApplication() {
    std::error_code error;
    // Removing an entry that does not exist sets no error, so unregistering twice succeeds.
    std::filesystem::remove(entryPath(), error);
    if (error) return "The autostart entry could not be removed.";
    return std::nullopt;
}

void AutostartLoginItems::openSystemSettingsLoginItems() {
    if (open_) open_(kLoginItemsSettingsURL);
}

}  // namespace kestrune
