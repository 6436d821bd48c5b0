/*
 * Holds a scripted login item status behind one mutex, which every method takes for its whole
 * body. Requests move the status unless a scripted error is set, and counters record each request
 * whatever its outcome.
 */
#include "Simulator/SimulatedLoginItems.hpp"

namespace kestrune {

LoginItemStatus SimulatedLoginItems::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::optional<std::string> SimulatedLoginItems::registerMainApplication() {
    std::lock_guard lock(mutex_);
    ++registers_;
    // The request is already counted here. The error is returned as a copy and stays set, so each
    // later registration fails too until failRegister is called with none; the status keeps its
    // previous value.
    if (registerError_) return registerError_;
    status_ = requiresApproval_ ? LoginItemStatus::requiresApproval : LoginItemStatus::enabled;
    return std::nullopt;
}

std::optional<std::string> SimulatedLoginItems::unregisterMainApplication() {
    std::lock_guard lock(mutex_);
    ++unregisters_;
    if (unregisterError_) return unregisterError_;
    status_ = LoginItemStatus::notRegistered;
    return std::nullopt;
}

void SimulatedLoginItems::openSystemSettingsLoginItems() {
    std::lock_guard lock(mutex_);
    ++settingsOpened_;
}

// Replaces the status directly, without counting a request or consulting the scripted errors.
void SimulatedLoginItems::setStatus(LoginItemStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void SimulatedLoginItems::setRequiresApproval(bool needed) {
    std::lock_guard lock(mutex_);
    requiresApproval_ = needed;
}

void SimulatedLoginItems::failRegister(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    registerError_ = std::move(error);
}

void SimulatedLoginItems::failUnregister(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    unregisterError_ = std::move(error);
}

int SimulatedLoginItems::registerRequests() const {
    std::lock_guard lock(mutex_);
    return registers_;
}

int SimulatedLoginItems::unregisterRequests() const {
    std::lock_guard lock(mutex_);
    return unregisters_;
}

int SimulatedLoginItems::settingsOpened() const {
    std::lock_guard lock(mutex_);
    return settingsOpened_;
}

}  // namespace kestrune
