// What the simulated plug-in does with Lightroom's own photos while it follows Lightroom: it records
// the edits of the current photo and carries out syncs and copies on the selected photos.

#include "Simulator/SimulatedLightroomPlugin.hpp"

#include "Platform/Uuid.hpp"
#include "Simulator/SimulatedDevelopSettings.hpp"

#include <algorithm>
#include <utility>

namespace kestrune {
namespace {

// Splits at each bar and keeps empty fields, so positions hold: "syncAll|1||0" gives "syncAll",
// "1", "" and "0". An empty command gives one empty field.
std::vector<std::string> fieldsOf(const std::string& command) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = command.find('|', start);
        fields.push_back(command.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

bool startsWithAny(const std::string& id, std::initializer_list<const char*> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [&id](const char* prefix) { return id.rfind(prefix, 0) == 0; });
}

}  // namespace

// Finds edits by comparing the current photo's settings with those seen at the last call. The
// first call for a photo only takes the settings as a baseline.
void SimulatedLightroomPlugin::recordEdits() {
    auto& develop = lightroom_.develop();
    if (develop.photos().empty()) return;
    const auto& photo = develop.current();
    std::map<std::string, double> settings;
    for (const auto& setting : SimulatedDevelopSettings::all()) settings[setting.key] = photo.value(setting.key);
    if (photo.owner != owner_) {
        // Another photo is the first selected: its own list, and its settings as they are now.
        editsByPhoto_[owner_] = edits_;
        // The old list has to be stored under the old owner before this line. A photo not met
        // before starts with an empty list, and the early return keeps differences between two
        // photos from being recorded as edits.
        owner_ = photo.owner;
        setRecordedEdits(editsByPhoto_[owner_]);
        seenSettings_ = std::move(settings);
        return;
    }
    // While paused, changes are not recorded, but the settings seen are still updated at the end,
    // so those changes do not turn up as edits after the pause.
    if (!trackedState_.paused && !seenSettings_.empty()) {
        std::vector<RecordedEdit> edits = edits_;
        for (const auto& [key, value] : settings) {
            auto seen = seenSettings_.find(key);
            if (seen != seenSettings_.end() && seen->second == value) continue;
            const auto* setting = SimulatedDevelopSettings::find(key);
            RecordedEdit edit{key, setting->name, setting->text(value)};
            // One entry for each setting: a further change replaces the entry in place and keeps
            // its position in the list.
            auto held = std::find_if(edits.begin(), edits.end(), [&id = key](const RecordedEdit& e) { return e.id == id; });
            if (held == edits.end()) {
                edits.push_back(std::move(edit));
            } else {
                *held = std::move(edit);
            }
        }
        if (edits != edits_) setRecordedEdits(std::move(edits));
    }
    seenSettings_ = std::move(settings);
}

// The sync is carried out only in the Develop module; in another module the command has no effect.
void SimulatedLightroomPlugin::carryOutSync(const std::string& target) {
    if (lightroom_.module() != "develop") return;
    lightroom_.develop().copyToSelected(SimulatedDevelopSettings::covered(target));
}

// Copies the recorded edits less the excluded ones. Fields 1 to 3 exclude the transform, crop and
// retouch groups when they are "1", and field 5 lists single ids; a missing field excludes
// nothing.
void SimulatedLightroomPlugin::copyRecorded(const std::string& command) {
    const auto fields = fieldsOf(command);
    auto flag = [&fields](std::size_t index) { return fields.size() > index && fields[index] == "1"; };
    std::vector<std::string> others;
    if (fields.size() > 5) {
        // The end is held to the field's size, so the last name needs no comma: "A,B" gives "A" at
        // 0 and "B" at 2, then start is 4 and the loop ends.
        for (std::size_t start = 0; start <= fields[5].size();) {
            const std::size_t end = std::min(fields[5].find(',', start), fields[5].size());
            others.push_back(fields[5].substr(start, end - start));
            start = end + 1;
        }
    }
    std::vector<std::string> keys;
    for (const auto& edit : edits_) {
        const std::string& id = edit.id;
        if (flag(1) && startsWithAny(id, {"Perspective", "Upright"})) continue;
        if (flag(2) && (startsWithAny(id, {"Crop"}) || id == "HasCrop" || id == "Orientation")) continue;
        if (flag(3) && startsWithAny(id, {"Retouch", "SpotRemoval", "Healing"})) continue;
        if (std::find(others.begin(), others.end(), id) != others.end()) continue;
        keys.push_back(id);
    }
    lightroom_.develop().copyToSelected(keys);
}

// Turns a copy command into a native-sync request. Missing flags read as "0". For example
// "syncAll|1|0|0|1" becomes a v5 request with the mode allWithoutMasks and the flags 1, 0 and 0; a
// sixth field makes it v8 with that field as the last line.
void SimulatedLightroomPlugin::requestNativeCopy(const std::string& nonce, const std::string& command) {
    const auto fields = fieldsOf(command);
    auto field = [&fields](std::size_t index) { return fields.size() > index ? fields[index] : std::string("0"); };
    const std::string mode = field(4) == "1" ? "allWithoutMasks" : "all";
    const std::string flags = field(1) + "\n" + field(2) + "\n" + field(3);
    const std::string token = Uuid::random().string();
    // Further exclusions travel in the newest format; the others in the one that knows the mode.
    const std::string request = fields.size() > 5 ? "v8\n" + token + "\n" + mode + "\nno-masks\n" + flags + "\n" + fields[5]
                                                  : "v5\n" + token + "\n" + mode + "\nno-masks\n" + flags;
    // The request carries its own token, not the copy's nonce, so the nonce is kept here for
    // finishNativeCopy.
    nativeCopy_ = nonce;
    requestNativeSync(request);
}

// Closes the copy that started the native sync. A sync requested directly has no nonce, and a copy
// that is no longer the running one is left alone. Only a reply beginning with "failed:" counts as
// rejected, so "cancelled:" completes the copy.
void SimulatedLightroomPlugin::finishNativeCopy(bool failed) {
    const auto nonce = std::exchange(nativeCopy_, std::nullopt);
    if (!nonce || copying_ != nonce) return;
    copying_.reset();
    answered_.push_back(*nonce);
    (failed ? trackedState_.rejectedRequest : trackedState_.completedRequest) = *nonce;
}

}  // namespace kestrune
