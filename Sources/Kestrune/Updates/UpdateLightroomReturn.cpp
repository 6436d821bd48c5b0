/*
 * Carries one approval across a relaunch as a dictionary in the user defaults: prepare writes it,
 * authorized judges it, and resumeAfterPluginUpdate uses it up to open Lightroom. There is a
 * single key, so a newer approval replaces the older one. Malformed or out-of-time records are
 * deleted when read, while a mere mismatch of version or channel leaves the record in place.
 */
#include "Kestrune/Updates/UpdateLightroomReturn.hpp"
#include "Kestrune/Observation/LightroomClassic.hpp"

#include "Kestrune/Connection/PluginInstaller.hpp"
#include "Kestrune/Connection/UnifiedCorrectionModule.hpp"
#include "Platform/Platform.hpp"
#include "Platform/SharedInstances.hpp"

namespace kestrune {
namespace {


}  // namespace

UpdateLightroomReturn& UpdateLightroomReturn::shared() {
    static SharedInstance<UpdateLightroomReturn> instance;
    return instance.get([] { return std::make_shared<UpdateLightroomReturn>(UserDefaults::standard()); });
}

void UpdateLightroomReturn::prepare(const std::string& version, const std::optional<std::string>& channel, double now) {
    if (version.empty()) return;
    PlistValue::Dictionary record{{"version", version}, {"created", now}};
    // Any other channel text is left out, and authorized then accepts the record for whichever
    // channel it is asked about.
    if (channel && (*channel == "stable" || *channel == "beta")) record["channel"] = *channel;
    defaults->set(kKey, PlistValue(std::move(record)));
}

bool UpdateLightroomReturn::authorized(const std::string& version, const std::optional<std::string>& channel,
                                       double now) {
    const auto record = defaults->dictionary(kKey);
    if (!record) return false;
    const auto field = [&](const char* key) -> const PlistValue* {
        auto found = record->find(key);
        return found == record->end() ? nullptr : &found->second;
    };
    const PlistValue* recordedVersion = field("version");
    const PlistValue* created = field("created");
    if (!recordedVersion || !recordedVersion->stringValue() || !created || !created->numberValue()) {
        forget();
        return false;
    }
    const double time = *created->numberValue();
    // With a record created at 1000, now may lie from 998 to 87400, both ends included. A NaN time
    // fails the comparisons and is dropped as well.
    if (!(time - kMaximumLead <= now && now - time <= kMaximumAge)) {
        forget();
        return false;
    }
    if (*recordedVersion->stringValue() != version) return false;
    // A text must equal the caller's channel; a channel field of another type matches only a
    // caller that passes none.
    if (const PlistValue* recordedChannel = field("channel")) {
        if (const std::string* text = recordedChannel->stringValue()) return channel && *channel == *text;
        return !channel;
    }
    return true;
}

void UpdateLightroomReturn::forget() { defaults->remove(kKey); }

void UpdateLightroomReturn::resumeAfterPluginUpdate() {
    auto& platform = Platform::current();
    // The record holds the feed item's version, which is the build: compare it with the build of
    // the relaunched application, not with its display version.
    const std::string version = platform.mainBundle.buildVersion();
    const bool ready = UnifiedCorrectionModule::ready(KestruneModuleInstallation{PluginInstaller::bundled()});
    const bool running = !platform.workspace.runningApplications(LightroomClassic::kBundleIdentifier).empty();
    std::string channel = "stable";
    if (auto found = platform.mainBundle.infoDictionary().find("KestruneReleaseChannel");
        found != platform.mainBundle.infoDictionary().end() && found->second.stringValue()) {
        channel = *found->second.stringValue();
    }
    // The call to authorized comes first, so a stale record is removed even when the module is not
    // ready. A valid record survives an unready module and can still serve a later launch within
    // its age limit.
    if (!authorized(version, channel, platform.clock.now()) || !ready) return;
    // Removed before Lightroom is opened, so one approval opens it at most once; it is also used
    // up when Lightroom already runs or no application is found.
    forget();
    if (!running && platform.workspace.urlForApplication(LightroomClassic::kBundleIdentifier)) {
        platform.workspace.openApplication(LightroomClassic::kBundleIdentifier, true);
    }
}

}  // namespace kestrune
