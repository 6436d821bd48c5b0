/*
 * Holds the reset state of the settings and brings a defaults store to it. apply works in three
 * steps: it removes old keys, writes an empty assignment state, then writes values(). The cleared
 * keys have no entry in values(), so a reader such as the brush scrubs' falls back to its own
 * default afterwards, while "keyboard.assignments.v2" is removed and then written afresh. The
 * remaining two methods serve single settings and do not depend on a reset having run.
 */
#include "Kestrune/Keyboard/KestruneDefaultSettings.hpp"

#include "CorrectionCore/ScrubDoubleTapPreference.hpp"
#include "Kestrune/Keyboard/KeyboardCommand.hpp"
#include "Kestrune/Keyboard/ShortcutStore.hpp"
#include "Kestrune/Foundation/ShortcutAction.hpp"
#include "Platform/UserDefaults.hpp"

namespace kestrune {

// The type of a value matters: CorrectionPreferencePolicy treats a key code of another type as
// missing, so the codes must stay whole numbers. 13, 14 and 7 differ from one another, so no
// correction key has to give way after a reset.
PlistValue::Dictionary KestruneDefaultSettings::values() {
    return {
        {"highlightParameters", true},
        {"showRelativeHint", true},
        {"showAutoSyncHint", false},
        {"commandAutoSyncEnabled", true},
        {"commandDoubleTapAutoSyncEnabled", true},
        {ScrubDoubleTapPreference::exposureKey, false},
        {ScrubDoubleTapPreference::whiteBalanceKey, false},
        {"shiftParameterSyncEnabled", true},
        {"showMenuBarIcon", true},
        {"rememberLightroomInputSource", false},
        {"brushSizeScrubEnabled", false},
        {"brushFeatherScrubEnabled", false},
        {"brushSizeScrubSensitivity", 260.0},
        {"brushFeatherScrubSensitivity", 260.0},
        {"widgetDarkBackground", true},
        {"widgetTransparency", 0.04},
        {"widgetEditingFadeEnabled", false},
        {"widgetEditingFadeDelay", 2.0},
        {"widgetEditingFadeTransparency", 0.8},
        {"widgetPrimaryRecorded", true},
        {"widgetPositionLocked", false},
        {"widgetHidden", false},
        {"syncExcludeTransform", true},
        {"syncExcludeCrop", true},
        {"syncExcludeRetouch", true},
        {"correctionExposureEnabled", false},
        {"correctionWBEnabled", false},
        {"correctionCropEnabled", false},
        {"correctionCropKey", 7},
        {"correctionCropToggleKey", false},
        {"correctionWBKey", 14},
        {"correctionWBSensitivity", 200.0},
        {"correctionWBCross", false},
        {"correctionExposureSensitivity", 200.0},
        {"correctionActivationKeyCode", 13},
        {"removeQueueShortcut", "optionRight"},
    };
}

const std::vector<std::string>& KestruneDefaultSettings::clearedKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> list;
        for (const auto& command : KeyboardCommand::builtIn()) {
            // Ids that name a ShortcutAction stay out of this list; apply still removes their
            // "keyboard.command." keys with its prefix sweep.
            if (shortcutActionFromString(command.id)) continue;
            list.push_back("keyboard.command." + command.id);
        }
        for (const char* key : {
                 "syncExclusionOptions", "syncExclusionPresets", "LightroomPreferredInputSourceID",
                 "brushSizeScrubKey", "brushSizeScrubLabel", "brushFeatherScrubKey", "brushFeatherScrubLabel",
                 "correctionActivationKeyCaption", "correctionWBLabel", "correctionCropLabel", "keyboard.remaps.v1",
                 "keyboard.disabledCommands.v1", "keyboard.cropCommitOnRepeat", "keyboard.assignments.v2",
                 "shortcut.widget", "shortcut.uprightAuto", "shortcut.uprightOff", "shortcut.autoExposure",
                 "modifier.autoSync", "modifier.relative", "modifier.parameterSync", "modifier.fullSync",
                 "commandAutoSyncDigitsEnabled", "controlRelativeEnabled", "optionWidgetActionEnabled",
                 "relativeAdjustmentEnabled", "fullSyncModifierEnabled", "keyboard.presets.v1",
                 "keyboard.presets.active"}) {
            list.emplace_back(key);
        }
        return list;
    }();
    return keys;
}

void KestruneDefaultSettings::apply(UserDefaults& defaults) {
    for (const auto& [key, value] : defaults.dictionaryRepresentation()) {
        // rfind from position 0 can match only at the start, so this tests for the prefix; it also
        // catches ids that no built-in command has.
        if (key.rfind("keyboard.command.", 0) == 0) defaults.remove(key);
    }
    for (const auto& key : clearedKeys()) defaults.remove(key);
    // Must follow the removal, which includes this same key. If encoding fails, the key stays
    // absent rather than keeping the old assignments.
    if (auto encoded = ShortcutStore::encode(ShortcutStoreState::empty())) {
        defaults.set("keyboard.assignments.v2", PlistValue::Data(encoded->begin(), encoded->end()));
    }
    for (const auto& [key, value] : values()) defaults.set(key, value);
}

void KestruneDefaultSettings::registerExclusionDefaults(UserDefaults& defaults) {
    defaults.registerDefaults({{"syncExcludeTransform", true}, {"syncExcludeCrop", true}, {"syncExcludeRetouch", true}});
}

bool KestruneDefaultSettings::commandDoubleTapEnabled(const UserDefaults& defaults) {
    auto value = defaults.object("commandDoubleTapAutoSyncEnabled");
    if (!value) return true;
    if (auto b = value->boolValue()) return *b;
    // A number counts only as exactly 0 or 1: integer 0 gives false and 1.0 gives true, while 2 or
    // 0.5 ends at true, the same answer as for a missing value.
    if (auto i = value->integerValue(); i && (*i == 0 || *i == 1)) return *i == 1;
    if (auto r = value->realValue(); r && (*r == 0 || *r == 1)) return *r == 1;
    return true;
}

}  // namespace kestrune
