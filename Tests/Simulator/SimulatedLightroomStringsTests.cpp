#include "Simulator/SimulatedLightroomStrings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kestrune {
namespace {

std::map<std::string, std::string> asMap(const SimulatedLightroomStrings::Table& table) {
    return std::map<std::string, std::string>(table.begin(), table.end());
}

// Every text the simulated Lightroom shows in English it shows in each of its other languages,
// and nothing more: a key missing there would show its English text in the middle of a German or
// Russian interface, where an application reading Lightroom's table in that language finds nothing.
TEST(SimulatedLightroomStringsTest, EachLanguageHasATextForEveryKeyEnglishHas) {
    const auto english = asMap(SimulatedLightroomStrings::table("en"));
    ASSERT_EQ(SimulatedLightroomStrings::languages().front(), "en");
    for (const auto& language : SimulatedLightroomStrings::languages()) {
        SCOPED_TRACE(language);
        const auto translated = asMap(SimulatedLightroomStrings::table(language));
        std::vector<std::string> missing, extra, empty;
        for (const auto& [key, text] : english) {
            if (!translated.count(key)) missing.push_back(key);
        }
        for (const auto& [key, text] : translated) {
            if (!english.count(key)) extra.push_back(key);
            if (text.empty()) empty.push_back(key);
        }
        EXPECT_EQ(missing, std::vector<std::string>{});
        EXPECT_EQ(extra, std::vector<std::string>{});
        EXPECT_EQ(empty, std::vector<std::string>{});
        // One text per key: a second entry would make the file's meaning depend on its reader.
        std::set<std::string> keys;
        for (const auto& entry : SimulatedLightroomStrings::table(language)) {
            EXPECT_TRUE(keys.insert(entry.first).second) << entry.first << " is listed twice";
        }
    }
}

// The texts an application reads back from Lightroom, grouped by where it finds them: in each
// language Lightroom shows them in that language, not in English (a German or Russian Lightroom
// whose panel foot still said "Previous" would not be recognised as ready).
TEST(SimulatedLightroomStringsTest, TheTextsReadBackAreTranslatedInEachLanguage) {
    struct Group {
        const char* where;
        std::vector<const char*> keys;
    };
    const std::vector<Group> groups = {
        {"the Develop panels' captions",
         {"AgCameraRawNamedSettings/SaveNamedDialog/Basic", "AgDevelop/ColorAdjustments/ColorMixer/Title",
          "AgCameraRawNamedSettings/SaveNamedDialog/Detail", "AgCameraRawNamedSettings/SaveNamedDialog/LensCorrections",
          "AgCameraRawNamedSettings/SaveNamedDialog/Transform", "AgCameraRawNamedSettings/SaveNamedDialog/Effects",
          "AgDevelop/CameraRawPanel/Basic/Tone", "AgDevelop/CameraRawPanel/Basic/Presence"}},
        {"the Develop sliders' labels",
         {"AgCameraRawUI/Exposure", "AgCameraRawUI/Contrast", "AgCameraRawUI/Temp", "AgCameraRawUI/Tint",
          "AgCameraRawUI/WhiteBalance/Short", "AgCameraRawUI/Texture"}},
        {"the panel foot's buttons",
         {"AgDevelop/Panel/ResetButton", "AgDevelop/Panel/CopyFromPreviousButton", "AgDevelop/Panel/SynchronizeButton",
          "AgDevelop/Panel/SynchronizeButton/WithDialog", "AgDevelop/Panel/SynchronizeButton/Auto"}},
        {"the Auto Sync switch", {"AgDevelop/AutoSyncSwitch/Enable/Tooltip", "AgDevelop/AutoSyncSwitch/Disable/Tooltip"}},
        {"the menus pressed",
         {"AgDevelop/Menu/Settings", "AgDevelop/Menu/Photo/ResetCrop", "AgDevelop/Menu/Develop/SyncSettingsWithDialog",
          "AgDevelop/Menu/Photo/AutoSync", "AgDevelop/Menu/Tools", "AgDevelop/Menu/View/Crop",
          "AgDevelop/Menu/View/ToolOverlay/AlwaysShow"}},
        {"Synchronize Settings",
         {"AgLibrary/Develop/SynchronizeTitle", "AgLibrary/Develop/SynchronizeAction", "AgAppController/Cancel",
          "AgCameraRawNamedSettings/NamedSettingsControls/CheckAll", "AgCameraRawNamedSettings/SaveNamedDialog/WhiteBalance",
          "AgDevelop/PasteSettings/Dialogs/Masks/Title"}},
        {"the brush panels", {"AgDevelop/Toolbar/Localized/BrushSize", "AgDevelop/Toolbar/Localized/BrushFeather",
                              "AgDevelop/Spot/Feather"}},
        {"the masks", {"AgDevelop/Localized/MaskGroup/Panel/Title", "AgDevelop/Panel/BasicAdjustments"}},
    };
    const auto english = asMap(SimulatedLightroomStrings::table("en"));
    for (const auto& language : SimulatedLightroomStrings::languages()) {
        if (language == "en") continue;
        const auto translated = asMap(SimulatedLightroomStrings::table(language));
        for (const auto& group : groups) {
            for (const char* key : group.keys) {
                SCOPED_TRACE(language + ", " + group.where + ": " + key);
                ASSERT_TRUE(english.count(key));
                ASSERT_TRUE(translated.count(key));
                EXPECT_NE(translated.at(key), english.at(key));
            }
        }
    }
}

}  // namespace
}  // namespace kestrune
