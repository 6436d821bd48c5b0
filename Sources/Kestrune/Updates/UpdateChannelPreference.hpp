#pragma once

#include "Kestrune/Updates/KestruneReleaseChannel.hpp"

namespace kestrune {

class UserDefaults;

// The channel whose updates the user chose, stored under "KestruneUpdateChannel".
struct UpdateChannelPreference {
    static constexpr const char* kKey = "KestruneUpdateChannel";
    // The stored channel; the installed one when nothing, or anything but "stable" or "beta", is stored.
    static KestruneReleaseChannel load(const UserDefaults& defaults, KestruneReleaseChannel installed);
};

}  // namespace kestrune
