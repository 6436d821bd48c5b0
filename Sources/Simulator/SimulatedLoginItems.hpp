#pragma once

#include "Platform/LoginItems.hpp"

#include <mutex>
#include <optional>
#include <string>

namespace kestrune {

// The simulated session's login item: registering makes it enabled (or waiting for approval when
// the session asks for approval), unregistering makes it not registered. Tests script the status
// and make either request fail with an error text; every request is counted.
class SimulatedLoginItems final : public LoginItems {
public:
    LoginItemStatus status() const override;
    std::optional<std::string> registerMainApplication() override;
    std::optional<std::string> unregisterMainApplication() override;
    void openSystemSettingsLoginItems() override;

    void setStatus(LoginItemStatus status);
    // A registration leaves the item waiting for the user's approval.
    void setRequiresApproval(bool needed);
    // The next requests of that kind fail with `error` (none: they succeed again).
    void failRegister(std::optional<std::string> error);
    void failUnregister(std::optional<std::string> error);

    int registerRequests() const;
    int unregisterRequests() const;
    int settingsOpened() const;

private:
    mutable std::mutex mutex_;
    LoginItemStatus status_ = LoginItemStatus::notRegistered;
    bool requiresApproval_ = false;
    std::optional<std::string> registerError_;
    std::optional<std::string> unregisterError_;
    int registers_ = 0;
    int unregisters_ = 0;
    int settingsOpened_ = 0;
};

}  // namespace kestrune
