#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kestrune {

// The state of the main application's login item as the system reports it.
enum class LoginItemStatus { enabled, requiresApproval, notRegistered, notFound };

// The main application's login item: its status, registering and unregistering it, and the
// system's Login Items settings. `status` is safe from any thread; the rest is main thread.
class LoginItems {
public:
    virtual ~LoginItems() = default;
    virtual LoginItemStatus status() const = 0;
    // Each answers none on success, or the error's description.
    virtual std::optional<std::string> registerMainApplication() = 0;
    virtual std::optional<std::string> unregisterMainApplication() = 0;
    // Opens the Login Items pane of the system's settings.
    virtual void openSystemSettingsLoginItems() = 0;
};

// The address that opens the Login Items pane.
inline constexpr const char* kLoginItemsSettingsURL = "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";

// The Linux form: a desktop entry in ".config/autostart" of the home folder in use, which starts
// `executable` at login. Opening the settings hands the pane's address to `open`.
class AutostartLoginItems final : public LoginItems {
public:
    AutostartLoginItems(std::filesystem::path home, std::filesystem::path executable,
                        std::function<void(const std::string&)> open);
    LoginItemStatus status() const override;
    std::optional<std::string> registerMainApplication() override;
    std::optional<std::string> unregisterMainApplication() override;
    void openSystemSettingsLoginItems() override;

    std::filesystem::path entryPath() const;

private:
    std::filesystem::path home_;
    std::filesystem::path executable_;
    std::function<void(const std::string&)> open_;
};

}  // namespace kestrune
