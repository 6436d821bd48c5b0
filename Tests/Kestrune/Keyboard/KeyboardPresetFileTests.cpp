/*
 * Checks how the preset controller turns a preset into file bytes and back. Exported files are
 * parsed again and compared as JSON and as text, because parsing loses the order of members.
 * Import answers with a variant that holds either the new preset or the reason for refusal, so the
 * tests check the alternative before they read it. The import tests also look at the state around
 * the call: the active preset, the configured keys and the stored preset data must stay as they
 * were.
 */
#include "Kestrune/Keyboard/KeyboardPresetController.hpp"

#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "KeyboardTestSupport.hpp"

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

using testing::key;
using testing::kCommand;
using ImportFailure = KeyboardPresetController::ImportFailure;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Only the name is escaped. Content, version and format go into the text as raw JSON, so a caller
// can plant a value of the wrong type: "1.5" becomes a fraction, while a version or format meant
// as text has to bring its own quotes.
std::string fileText(const std::string& name, const std::string& content = "{}", const std::string& version = "1",
                     const std::string& format = "\"Kestrune Keyboard Preset\"") {
    return R"({"format": )" + format + R"(, "version": )" + version + R"(, "name": )" + nlohmann::json(name).dump() +
           R"(, "content": )" + content + "}";
}

class KeyboardPresetFileTest : public testing::KeyboardTest {};

TEST_F(KeyboardPresetFileTest, ExportsAPrettySortedFileWithoutIdOrSummary) {
    KeyboardPresetController controller(defaults(), {}, false);
    auto data = controller.exportData("builtin.default");
    ASSERT_TRUE(data);
    std::string text(data->begin(), data->end());
    EXPECT_NE(text.find('\n'), std::string::npos);
    auto json = nlohmann::json::parse(text);
    // Equality over the whole object also proves that no id or summary member is written, since an
    // extra member would make the two sides differ.
    EXPECT_EQ(json, (nlohmann::json{{"content", {{"hold", nlohmann::json::object()},
                                                 {"menuPaths", nlohmann::json::object()},
                                                 {"store", {{"commands", nlohmann::json::object()},
                                                            {"disabled", nlohmann::json::array()},
                                                            {"remaps", nlohmann::json::array()},
                                                            {"version", 2}}}}},
                                     {"format", "Kestrune Keyboard Preset"},
                                     {"name", "Default"},
                                     {"version", 1}}));
    // Members in sorted order at the top and inside.
    EXPECT_LT(text.find("\"content\""), text.find("\"format\""));
    // The JSON comparison cannot see order, so positions in the text are compared. A missing
    // member would give npos and could slip through here, but the comparison above already fails
    // on it.
    EXPECT_LT(text.find("\"format\""), text.find("\"name\""));
    EXPECT_LT(text.find("\"hold\""), text.find("\"menuPaths\""));

    // Content exactly as held: the menu paths of "Kestrune Two Hands" are exported unresolved.
    auto twoHands = nlohmann::json::parse(*controller.exportData("builtin.two-hands"));
    EXPECT_EQ(twoHands.at("content").at("menuPaths").size(), 2u);
    EXPECT_FALSE(controller.exportData("user.unknown"));
}

TEST_F(KeyboardPresetFileTest, ImportsAsANewUserPresetAndLeavesTheActivePresetAlone) {
    KeyboardAssignments::save(key(8, kCommand, "C"), "crop", defaults());
    KeyboardPresetController controller(defaults());
    auto travel = controller.createFromCurrent("Travel");
    auto exported = *controller.exportData(travel.id);
    controller.apply("builtin.default");
    // Taken after the switch to the default preset, so the crop key saved at the start is no
    // longer part of the expected state. If the import applied its content, that key would show up
    // as a difference.
    auto before = KeyboardAssignments::configured(defaults(), true);

    auto result = controller.importPreset(exported);
    ASSERT_TRUE(std::holds_alternative<KeyboardPreset>(result));
    const auto& imported = std::get<KeyboardPreset>(result);
    EXPECT_EQ(imported.name, "Travel 2");
    EXPECT_NE(imported.id, travel.id);
    // With a start position of 0, rfind can match at index 0 and nowhere else, which makes this a
    // prefix test.
    EXPECT_EQ(imported.id.rfind("user.", 0), 0u);
    EXPECT_EQ(imported.content, travel.content);
    EXPECT_EQ(controller.userPresets->back(), imported);
    EXPECT_EQ(controller.activeID.get(), "builtin.default");
    EXPECT_FALSE(controller.notice.get());
    EXPECT_EQ(KeyboardAssignments::configured(defaults(), true), before);
    // Work that is still pending gets to run before the second look, so a switch of the active
    // preset that happens late would be caught too.
    sim().settle();
    EXPECT_EQ(controller.activeID.get(), "builtin.default");
}

TEST_F(KeyboardPresetFileTest, ImportedNamesAreCleanedAndKeysKeepOnlyTheModifierKeys) {
    KeyboardPresetController controller(defaults(), {}, false);
    struct Case {
        std::string name;
        std::string expected;
    };
    // A name of blanks falls back to "Preset", 80 letters are cut to 60, and a name that a
    // built-in preset already bears gets a number.
    const Case names[] = {{"  ", "Preset"}, {std::string(80, 'n'), std::string(60, 'n')}, {"Default", "Default 2"}};
    for (const auto& [name, expected] : names) {
        auto result = controller.importPreset(bytes(fileText(name)));
        ASSERT_TRUE(std::holds_alternative<KeyboardPreset>(result)) << name;
        EXPECT_EQ(std::get<KeyboardPreset>(result).name, expected);
    }

    const std::string content = R"({"store": {"version": 2, "disabled": [],
        "commands": {"crop": {"keyCode": 8, "modifiers": 1179904, "keyName": "C"}},
        "remaps": [{"id": "99CE50A3-88E7-4097-BFE2-5B77D2A665EB", "enabled": true,
                    "source": {"keyCode": 14, "modifiers": 8388608, "keyName": "E"},
                    "target": {"keyCode": 42, "modifiers": 131328, "keyName": "\\"}}]}})";
    // The content has neither "hold" nor "menuPaths" and is still accepted, so a file may leave
    // these members out.
    auto result = controller.importPreset(bytes(fileText("Keys", content)));
    ASSERT_TRUE(std::holds_alternative<KeyboardPreset>(result));
    const auto& store = std::get<KeyboardPreset>(result).content.store;
    // The file's 1179904 is 0x120100 and its 131328 is 0x20100. The 0x100 bit in both is gone
    // after the import, and 8388608 (0x800000) holds no modifier key that is kept, so it becomes
    // 0.
    EXPECT_EQ(store.commands.at("crop").modifiers, kCommand | RecordedShortcut::kShift);
    EXPECT_EQ(store.remaps[0].source.modifiers, 0u);
    EXPECT_EQ(store.remaps[0].target.modifiers, RecordedShortcut::kShift);
}

TEST_F(KeyboardPresetFileTest, RefusesWhatIsNoPresetFileAndStoresNothing) {
    KeyboardPresetController controller(defaults(), {}, false);
    auto storedBefore = defaults().data(KeyboardPresetController::kPresetsKey);
    // Well formed apart from its length: the label alone fills 1 MiB and the members around it
    // push the file over the limit.
    std::string tooLarge = fileText("Big", R"({"hold": {"correctionWBLabel": ")" + std::string(1024 * 1024, 'x') + R"("}})");
    struct Case {
        const char* name;
        std::string text;
        ImportFailure expected;
    };
    // The format is judged before the version: version 9 under another format is no preset file,
    // while version 2 under the right format is a newer one. The key code 70000 is out of range
    // because it does not fit in 16 bits.
    const Case cases[] = {
        {"not JSON", "{", ImportFailure::notAPresetFile},
        {"an array", "[]", ImportFailure::notAPresetFile},
        {"no content", R"({"format": "Kestrune Keyboard Preset", "version": 1, "name": "x"})", ImportFailure::notAPresetFile},
        {"null content", fileText("x", "null"), ImportFailure::notAPresetFile},
        {"no name", R"({"format": "Kestrune Keyboard Preset", "version": 1, "content": {}})", ImportFailure::notAPresetFile},
        {"name of the wrong type", R"({"format": "Kestrune Keyboard Preset", "version": 1, "name": 3, "content": {}})",
         ImportFailure::notAPresetFile},
        {"version as text", fileText("x", "{}", "\"1\""), ImportFailure::notAPresetFile},
        {"version with a fraction", fileText("x", "{}", "1.5"), ImportFailure::notAPresetFile},
        {"format in other letter case", fileText("x", "{}", "1", "\"kestrune keyboard preset\""), ImportFailure::notAPresetFile},
        {"another format, newer version", fileText("x", "{}", "9", "\"Kestrune Settings\""), ImportFailure::notAPresetFile},
        {"content of the wrong form", fileText("x", R"({"hold": []})"), ImportFailure::notAPresetFile},
        {"a bad key code", fileText("x", R"({"store": {"version": 2, "disabled": [], "remaps": [],
            "commands": {"crop": {"keyCode": 70000, "modifiers": 0, "keyName": "C"}}}})"),
         ImportFailure::notAPresetFile},
        {"values nested too deep", fileText("x", R"({"hold": {"correctionWBKey": {"a":{"a":{"a":{"a":{"a":{"a":{"a":{"a":{"a":1}}}}}}}}}}})"),
         ImportFailure::notAPresetFile},
        {"over 1 MiB", tooLarge, ImportFailure::notAPresetFile},
        {"a newer version", fileText("x", "{}", "2"), ImportFailure::newerFormat},
    };
    for (const auto& [name, text, expected] : cases) {
        auto result = controller.importPreset(bytes(text));
        ASSERT_TRUE(std::holds_alternative<ImportFailure>(result)) << name;
        EXPECT_EQ(std::get<ImportFailure>(result), expected) << name;
    }
    // The comparison value was read after the controller was built, so whatever construction
    // writes does not count as a change made by an import.
    EXPECT_EQ(defaults().data(KeyboardPresetController::kPresetsKey), storedBefore);
    EXPECT_EQ(controller.userPresets->size(), 1u);

    EXPECT_EQ(KeyboardPresetController::message(ImportFailure::notAPresetFile), "This is not a Kestrune keyboard preset.");
    EXPECT_EQ(KeyboardPresetController::message(ImportFailure::newerFormat),
              "This preset comes from a newer Kestrune. Update Kestrune and try again.");

    // Older versions are welcome.
    for (const char* version : {"0", "-3", "1.0"}) {
        // "1.0" passes although "1.5" is refused above: what counts is that the number is whole,
        // not how it is written. Zero and negative versions count as older ones.
        EXPECT_TRUE(std::holds_alternative<KeyboardPreset>(controller.importPreset(bytes(fileText("Old", "{}", version)))))
            << version;
    }
}

}  // namespace
}  // namespace kestrune
