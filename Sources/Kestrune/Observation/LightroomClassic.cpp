/*
 * Answers which running application is Lightroom Classic. The workspace supplies the running list
 * by bundle identifier, while both identity tests are passed on to the correction feature's
 * labels, so the two features agree on what counts as Lightroom.
 */
#include "Kestrune/Observation/LightroomClassic.hpp"

#include "CorrectionFeature/FrontmostTracker.hpp"
#include "Platform/Bundle.hpp"
#include "Platform/Platform.hpp"

namespace kestrune {

std::vector<RunningApplicationPtr> LightroomClassic::runningApplications() {
    return Platform::current().workspace.runningApplications(kBundleIdentifier);
}

bool LightroomClassic::isRunning() { return !runningApplications().empty(); }

std::optional<std::string> LightroomClassic::version(const std::filesystem::path& bundle) {
    auto text = Bundle(bundle).infoString("CFBundleShortVersionString");
    if (!text) return std::nullopt;
    // Without a space, `find` gives `npos` and the whole text is kept; "14.2 [build]" becomes
    // "14.2".
    return text->substr(0, text->find(' '));
}

bool LightroomClassic::isLightroom(const RunningApplicationPtr& application) {
    return correction::LightroomLabels::isLightroom(application);
}

bool LightroomClassic::isLightroomIdentifier(const std::optional<std::string>& bundleIdentifier) {
    return correction::LightroomLabels::isLightroomIdentifier(bundleIdentifier);
}

bool LightroomClassic::Recognizer::operator()(const RunningApplicationPtr& application) {
    if (!application) return false;
    // An expired weak pointer locks to null, which never equals the non-null application here, so
    // a new object at a reused address is asked about afresh.
    if (asked_.lock() != application) {
        asked_ = application;
        askedIsLightroom_ = isLightroom(application);
    }
    return askedIsLightroom_;
}

RunningApplicationPtr LightroomClassic::frontmost() {
    auto front = FrontmostTracker::shared().application();
    return isLightroom(front) ? front : nullptr;
}

}  // namespace kestrune
