#pragma once

#include "Platform/Pasteboard.hpp"

#include <mutex>
#include <vector>

namespace kestrune {

// The simulated general pasteboard: plain text, a change count, a log of the texts put on it.
class SimulatedPasteboard final : public Pasteboard {
public:
    void clearContents() override;
    bool setString(const std::string& text) override;
    std::optional<std::string> string() const override;
    int changeCount() const override;

    // Every text put on it, in order (what the user had there before is not listed).
    std::vector<std::string> writes() const;
    // While set, `setString` refuses.
    void setRefuses(bool refuses);

private:
    mutable std::mutex mutex_;
    std::optional<std::string> text_;
    int changes_ = 0;
    std::vector<std::string> writes_;
    bool refuses_ = false;
};

}  // namespace kestrune
