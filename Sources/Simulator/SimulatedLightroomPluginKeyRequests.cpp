// The key requests the simulated plug-in takes from the application: "v2", the plug-in's
// generation, the time, the action word and the photo, five lines each ended by a line feed.

#include "Simulator/SimulatedLightroomPlugin.hpp"

#include "Platform/Unicode.hpp"

#include <algorithm>
#include <set>
#include <system_error>

namespace kestrune {
namespace {

// These actions need no photo. carryOut hands the word itself to setModule and compares it with
// module(), so the spelling here must be the module's own.
const std::set<std::string>& moduleWords() {
    static const std::set<std::string> words = {"library", "develop", "map", "book", "slideshow", "print", "web"};
    return words;
}

// These actions are accepted only with a photo. A word added here also needs a branch in carryOut,
// or it is recorded and then does nothing.
const std::set<std::string>& photoWords() {
    static const std::set<std::string> words = {
        "next",      "previous",   "autoTone",  "autoWB",  "selectAll", "selectNone", "ratingUp",      "ratingDown",
        "rating0",   "rating1",    "rating2",   "rating3", "rating4",   "rating5",    "loupe",         "cropToggle",
        "dustToggle", "maskingToggle"};
    return words;
}

}  // namespace

// Moves the request aside, reads and removes it, then checks it step by step. An accepted request
// is recorded in keyRequests_ even when the plug-in does not follow Lightroom; only a following
// one carries it out.
void SimulatedLightroomPlugin::takeKeyRequest() {
    // With leave the file stays where it is; with drop, further down, it is taken out of the
    // folder but not acted on.
    if (tracking_.keyRequests == Tracking::KeyRequests::leave) return;
    const auto file = exchangeFile(kKeyRequestFile);
    std::error_code error;
    // The link itself is looked at, not its target, so a dangling link also counts as a file to be
    // taken.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) return;
    // Taken out of the folder before it is read: a request the application writes meanwhile is
    // the next one, never lost under this one's removal.
    const auto taken = exchangeFile(".Kestrune.tracked-keyboard-request.taken");
    std::filesystem::rename(file, taken, error);
    if (error) return;
    const auto text = Files::readRegularFile(taken, kMaximumInput);
    std::filesystem::remove(taken, error);
    if (!text || *text == lastKeyRequest_ || tracking_.keyRequests == Tracking::KeyRequests::drop) return;
    // Remembered before the checks below, so a malformed or refused text is not examined again
    // either. Two presses of the same key count as two only if their texts differ, for instance in
    // the time.
    lastKeyRequest_ = *text;
    // Five lines that each end in a line feed split into six pieces, the last one empty; text
    // after the fifth line feed fails the check on piece 5.
    const auto lines = Unicode::exactLines<6>(*text);
    if (!lines || (*lines)[0] != "v2" || (*lines)[1] != generation_ || !(*lines)[5].empty()) return;
    if (!Unicode::parseDecimal((*lines)[2])) return;
    KeyRequest request{std::string((*lines)[3]), std::string((*lines)[4])};
    if (!acceptsKeyRequest(request)) return;
    keyRequests_.push_back(request);
    if (!followsLightroom_) return;
    carryOut(request);
    // What the action changed (the current photo, the selection, the module) is reported at once.
    followLightroom();
    if (timer_) writeRecords();
}

// A module word passes whatever the photo line holds. A photo word needs a photo, and while
// Lightroom is followed that photo must be the owner of one of its photos; otherwise any non-empty
// text will do.
bool SimulatedLightroomPlugin::acceptsKeyRequest(const KeyRequest& request) const {
    if (moduleWords().count(request.action)) return true;
    if (!photoWords().count(request.action) || request.photo.empty()) return false;
    if (!followsLightroom_) return true;
    const auto& photos = lightroom_.develop().photos();
    return std::any_of(photos.begin(), photos.end(), [&](const auto& photo) { return photo.owner == request.photo; });
}

// Works on the photo the request names, which need not be the current one. Nothing happens when
// Lightroom is not running or the photo is gone.
void SimulatedLightroomPlugin::carryOut(const KeyRequest& request) {
    if (!lightroom_.isRunning()) return;
    const std::string& action = request.action;
    if (moduleWords().count(action)) {
        if (lightroom_.module() != action) lightroom_.setModule(action);
        return;
    }
    auto& develop = lightroom_.develop();
    auto& photos = develop.photos();
    const auto found = std::find_if(photos.begin(), photos.end(), [&](const auto& photo) { return photo.owner == request.photo; });
    if (found == photos.end()) return;
    const auto index = static_cast<std::size_t>(found - photos.begin());
    auto& filmstrip = lightroom_.filmstrip();
    // Clamping keeps ratingUp at 5 and ratingDown at 0; changed() is called even when the number
    // stays the same.
    auto rate = [&](int stars) {
        found->rating = std::clamp(stars, 0, 5);
        develop.changed();
    };
    // Choosing the tool that is already open closes it. The Develop module comes first, and the
    // tool is compared only after that switch.
    auto toggle = [this](const std::string& tool) {
        if (lightroom_.module() != "develop") lightroom_.setModule("develop");
        lightroom_.setTool(lightroom_.tool() == tool ? std::string() : tool);
    };
    if (action == "next") {
        // The last photo has no next one and stays selected: with 3 photos, index 2 stays 2.
        filmstrip.selectOnly(index + 1 < photos.size() ? index + 1 : index);
    } else if (action == "previous") {
        filmstrip.selectOnly(index > 0 ? index - 1 : index);
    } else if (action == "ratingUp") {
        rate(found->rating + 1);
    } else if (action == "ratingDown") {
        rate(found->rating - 1);
    } else if (action.rfind("rating", 0) == 0) {
        // Takes the star count from the last character: "rating3" gives 3. ratingUp and ratingDown
        // must be tested before this branch, because they share the prefix and their last letters
        // would be clamped to 5.
        rate(action.back() - '0');
    } else if (action == "autoTone") {
        develop.autoTone(index);
    } else if (action == "autoWB") {
        develop.autoWhiteBalance(index);
    } else if (action == "selectAll") {
        filmstrip.selectAll();
    } else if (action == "selectNone") {
        filmstrip.selectNone();
    } else if (action == "loupe") {
        if (lightroom_.module() != "library") lightroom_.setModule("library");
        lightroom_.setLibraryView("loupe");
    } else if (action == "cropToggle") {
        toggle("crop");
    } else if (action == "dustToggle") {
        toggle("dust");
    } else if (action == "maskingToggle") {
        toggle("masking");
    }
}

}  // namespace kestrune
