#pragma once

#include <optional>
#include <string>

namespace kestrune {

class UserDefaults;

// The user's approval to close Lightroom for an update, kept so that the relaunched application
// opens Lightroom again once its plug-in is up to date.
class UpdateLightroomReturn {
public:
    static constexpr const char* kKey = "kestruneApprovedLightroomReturn";
    static constexpr double kMaximumAge = 86400;
    static constexpr double kMaximumLead = 2;

    static UpdateLightroomReturn& shared();
    explicit UpdateLightroomReturn(UserDefaults& defaults) : defaults(&defaults) {}

    // Records the approval for `version` (the feed item's version: the build) at `now` (Unix
    // seconds); "channel" is kept only when it is "stable" or "beta". An empty version records nothing.
    void prepare(const std::string& version, const std::optional<std::string>& channel, double now);
    // Whether a record approves reopening Lightroom for this version and channel now. A record
    // with fields of the wrong types, or from more than 2 s ahead or more than a day ago, is removed.
    bool authorized(const std::string& version, const std::optional<std::string>& channel, double now);
    // At launch, after the plug-in update coordinator started: with a valid record for the
    // running build and channel and a ready correction module, removes the record and opens
    // Lightroom unless it runs.
    void resumeAfterPluginUpdate();
    // Removes the record (an aborted update cycle).
    void forget();

    UserDefaults* defaults;
};

}  // namespace kestrune
