#pragma once

#include "CorrectionCore/ObservableObject.hpp"
#include "CorrectionCore/PublishedValue.hpp"
#include "Platform/RunLoop.hpp"

#include <optional>
#include <string>

namespace kestrune {

// A page of the settings window and, optionally, the one control on it that fixes the current
// connection problem.
struct SettingsDestination {
    enum class Target { plugin, connectionBanner };

    std::string tab;
    std::optional<Target> target;

    bool operator==(const SettingsDestination&) const = default;

    // Where "Kestrune.selectConnection" sends the user now: setup until it is completed; the
    // plug-in card's action while setup asks for action about the plug-in; else the About page,
    // with its problem banner pointed at while setup asks for action.
    static SettingsDestination current(bool setupCompleted);
};

// The one pointer that outlines a control of the settings window for 20 s. Main thread.
class SettingsPointer final : public ObservableObject {
public:
    static constexpr double kDuration = 20;

    static SettingsPointer& shared();
    ~SettingsPointer() override;

    PublishedValue<std::optional<SettingsDestination::Target>> target{*this, std::nullopt};
    // The page of the current target.
    const std::optional<std::string>& tab() const { return tab_; }

    // Points at the destination's target for 20 s from now (renewed by each call); without a
    // target it ends any pointing.
    void point(const SettingsDestination& destination);
    void clear();

private:
    void cancelExpiry();

    std::optional<std::string> tab_;
    TimerHandle expiry_;
};

}  // namespace kestrune
