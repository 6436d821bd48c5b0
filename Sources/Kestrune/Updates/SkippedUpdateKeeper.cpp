/*
 * Takes a snapshot of the skipped-version texts before a check and afterwards fills only the gaps,
 * so a skip newly stored during the check wins over the held one.
 */
#include "Kestrune/Updates/SkippedUpdateKeeper.hpp"

#include "Platform/UpdateFramework.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {

const std::array<const char*, 3> SkippedUpdateKeeper::keys{UpdateFrameworkKeys::kSkippedVersion,
                                                           UpdateFrameworkKeys::kSkippedMajorVersion,
                                                           UpdateFrameworkKeys::kSkippedMajorSubreleaseVersion};

void SkippedUpdateKeeper::noteBeforeManualCheck() {
    std::map<std::string, std::string> map;
    for (const char* key : keys) {
        if (auto text = defaults->object(key); text && text->stringValue()) map[key] = *text->stringValue();
    }
    // Replaces any earlier snapshot; an empty map still counts as one, and restoring it writes
    // nothing.
    saved = std::move(map);
}

void SkippedUpdateKeeper::restoreIfCleared() {
    if (!saved) return;
    for (const auto& [key, text] : *saved) {
        const auto now = defaults->object(key);
        if (!now || !now->stringValue()) defaults->set(key, PlistValue(text));
    }
    // Dropping the snapshot makes a second call do nothing until the next note.
    saved.reset();
}

}  // namespace kestrune
