/*
 * Keeps one optional text behind a mutex; clearing and each accepted write advance the change
 * count, and the readers return copies.
 */
#include "Simulator/SimulatedPasteboard.hpp"

namespace kestrune {

void SimulatedPasteboard::clearContents() {
    std::lock_guard lock(mutex_);
    text_.reset();
    ++changes_;
}

bool SimulatedPasteboard::setString(const std::string& text) {
    std::lock_guard lock(mutex_);
    // A refused write leaves the text, the count and the log as they were. Clearing does not look
    // at this switch.
    if (refuses_) return false;
    text_ = text;
    ++changes_;
    writes_.push_back(text);
    return true;
}

std::optional<std::string> SimulatedPasteboard::string() const {
    std::lock_guard lock(mutex_);
    return text_;
}

int SimulatedPasteboard::changeCount() const {
    std::lock_guard lock(mutex_);
    return changes_;
}

std::vector<std::string> SimulatedPasteboard::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

void SimulatedPasteboard::setRefuses(bool refuses) {
    std::lock_guard lock(mutex_);
    refuses_ = refuses;
}

}  // namespace kestrune
