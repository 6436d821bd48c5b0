#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

namespace kestrune {

class UserDefaults;

// Keeps the update framework's skipped-version values across a user-initiated check, which may
// clear them: noted before the check, written back at the end of the cycle where they went missing.
struct SkippedUpdateKeeper {
    static const std::array<const char*, 3> keys;

    explicit SkippedUpdateKeeper(UserDefaults& defaults) : defaults(&defaults) {}

    // Holds the texts now stored under `keys` (possibly none of them).
    void noteBeforeManualCheck();
    // Stores the held text again under every key that lost its value; keys holding any text are
    // left alone. Then holds nothing.
    void restoreIfCleared();

    UserDefaults* defaults;
    std::optional<std::map<std::string, std::string>> saved;
};

}  // namespace kestrune
