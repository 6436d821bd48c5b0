/*
 * Checks how a menu path turns into an id, a command and stored JSON, and which paths are accepted
 * at all. Most tests work on plain values built by pathEntry and need no platform. The last group
 * writes raw text to the simulated defaults and reads it back through saved(), which joins the
 * JSON form with the path filter.
 */
#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"

#include "Support/PlatformTest.hpp"

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

using Path = std::vector<std::string>;
using testing::PlatformTest;

NativeKeyboardMenuEntry pathEntry(Path path, std::optional<RecordedShortcut> shortcut = std::nullopt, bool enabled = true) {
    return NativeKeyboardMenuEntry{std::move(path), std::move(shortcut), enabled};
}

// The id is a hash of the normalized path parts. The literal pins the whole result, so any change
// to the normalization or the hash shows up here.
TEST(NativeKeyboardMenuEntryTest, IdsHashTheIdFormsOfThePath) {
    EXPECT_EQ(pathEntry({"Edit", "Undo Crop"}).id(), "menu.3df28aa5e9303ea719bd1392b7afeb9248ead38e587adfa39f7f9d01e28dbf73");
    // The title of the Undo item changes with the last action, so the action is dropped and both
    // titles share one id. The German title below is cut in the same way.
    EXPECT_EQ(pathEntry({"Edit", "Undo Exposure"}).id(), pathEntry({"Edit", "Undo Crop"}).id());
    // A leading space and the two ways of writing an ellipsis make no difference, but having an
    // ellipsis at all does, as the next check shows.
    EXPECT_EQ(pathEntry({"File", "Export…"}).id(), pathEntry({"File", " Export..."}).id());
    EXPECT_NE(pathEntry({"File", "Export"}).id(), pathEntry({"File", "Export..."}).id());
    EXPECT_EQ(NativeKeyboardMenuEntry::idForPath({"Edit", "Undo Crop"}), pathEntry({"Edit", "Undo Crop"}).id());
    EXPECT_EQ(NativeKeyboardMenuEntry::normalized("Rückgängig Freistellen"), "Rückgängig");
    // Even an empty path gets a full id: 5 characters of "menu." and 64 hex digits make 69.
    EXPECT_EQ(pathEntry({}).id().size(), 69u);
}

TEST(NativeKeyboardMenuEntryTest, CommandForm) {
    auto command = pathEntry({"Photo", "Rotate Left (CCW)"}, RecordedShortcut{33, 0x100000, "["}).command();
    EXPECT_EQ(command.id, pathEntry({"Photo", "Rotate Left (CCW)"}).id());
    EXPECT_EQ(command.title, "Rotate Left (CCW)");
    EXPECT_EQ(command.category, "Lightroom menu · Photo");
    EXPECT_FALSE(command.native);
    EXPECT_TRUE(command.modules.empty());
    EXPECT_FALSE(command.requiredTool || command.unavailableReason);
    EXPECT_EQ(command.documentedShortcut, (RecordedShortcut{33, 0x100000, "["}));
    EXPECT_EQ(command.menuPath, (Path{"Photo", "Rotate Left (CCW)"}));
    // Title and category come from the last and first path parts. With no parts both must fall
    // back to empty text, as front() and back() are undefined on an empty vector.
    auto empty = pathEntry({}).command();
    EXPECT_EQ(empty.title, "");
    EXPECT_EQ(empty.category, "Lightroom menu · ");
}

TEST(NativeKeyboardMenuEntryTest, LightroomPaths) {
    // A path needs at least a menu and an item. Beyond that the item decides, not the menu:
    // "Services" is refused and "Settings..." accepted under the same menu. Account items, system
    // items and catalog file names are refused, some in other languages too, and so is an item
    // made only of dots.
    const std::pair<Path, bool> cases[] = {
        {{"File"}, false},
        {{}, false},
        {{"File", "Export..."}, true},
        {{"File", "Sign in as me@example.com"}, false},
        {{"Help", "Provide Feedback"}, false},
        {{"Help", "None defined"}, false},
        {{"Lightroom Classic", "Sign Out"}, false},
        {{"Help", "Войти"}, false},
        {{"Apple", "About This Mac"}, false},
        {{"Edit", "Emoji & Symbols"}, false},
        {{"Bearbeiten", "Automatisch ausfüllen"}, false},
        {{"Edit", "Undo Crop"}, true},
        {{"Window", "Move & Resize"}, false},
        {{"Window", "My Catalog.LRCAT"}, false},
        {{"Window", "Secondary Display", "Show"}, true},
        {{"Lightroom Classic", "Services"}, false},
        {{"Lightroom Classic", "Settings..."}, true},
        {{"File", "..."}, false},
    };
    for (const auto& [path, expected] : cases) {
        // The guard is needed because the table holds an empty path, on which back() is undefined.
        EXPECT_EQ(NativeKeyboardMenuEntry::isLightroomPath(path), expected) << (path.empty() ? "" : path.back());
    }
}

TEST(NativeKeyboardMenuEntryTest, SelectablePaths) {
    // Here parent parts count too: "Open Recent" rules out the catalogs below it. A title ending
    // in a colon is a label, not a command. Spaces and tabs after the colon are ignored, but a
    // line break is not, so that title counts as selectable.
    const std::pair<Path, bool> cases[] = {
        {{"File", "Export..."}, true},
        {{"Apple", "About This Mac"}, false},
        {{"Develop", "Mask Overlay Mode:"}, false},
        {{"Develop", "Mask Overlay Mode: \t"}, false},
        {{"Develop", "Mask Overlay Mode:\n"}, true},
        {{"File", "Open Recent", "Catalog"}, false},
        {{"Lightroom Classic", "Services", "Anything"}, false},
        {{"File", "Services"}, true},  // the last part itself is not compared
        {{"Window", "Minimize"}, false},
        {{"Window", "Secondary Display", "Show"}, true},
        {{"Lightroom Classic", "Hide Others"}, false},
        {{"Lightroom Classic", "Settings..."}, true},
    };
    // Calls back() without a guard, so an empty path must not be added to this table.
    for (const auto& [path, expected] : cases) EXPECT_EQ(NativeKeyboardMenuEntry::isSelectablePath(path), expected) << path.back();
}

TEST(NativeKeyboardMenuEntryTest, StoredForm) {
    nlohmann::json json = pathEntry({"File", "Export..."});
    EXPECT_FALSE(json.contains("shortcut"));
    EXPECT_EQ(json.get<NativeKeyboardMenuEntry>(), pathEntry({"File", "Export..."}));
    // A null shortcut reads the same as a missing one, and unknown keys are ignored.
    json["shortcut"] = nullptr;
    json["other"] = 1;
    EXPECT_EQ(json.get<NativeKeyboardMenuEntry>(), pathEntry({"File", "Export..."}));
    nlohmann::json withKey = pathEntry({"File", "Export..."}, RecordedShortcut{14, 0x120000, "E"}, false);
    EXPECT_EQ(withKey.at("shortcut").at("keyCode"), 14);
    EXPECT_EQ(withKey.get<NativeKeyboardMenuEntry>(), pathEntry({"File", "Export..."}, RecordedShortcut{14, 0x120000, "E"}, false));
}

class SavedMenuEntriesTest : public PlatformTest {
protected:
    // Takes raw text, not entries, so that tests can store JSON no entry would produce.
    void save(const std::string& text) {
        defaults().set(NativeKeyboardMenuEntry::kSavedKey, PlistValue(PlistValue::Data(text.begin(), text.end())));
    }
};

TEST_F(SavedMenuEntriesTest, KeepsLightroomPathsInStoredOrder) {
    EXPECT_TRUE(NativeKeyboardMenuEntry::saved(defaults()).empty());
    // Four entries go in. The lone "Photo" and the Apple path are dropped, and "Photo" still comes
    // before "File", so reading does not sort, unlike the catalog's merged list.
    save(nlohmann::json(std::vector<NativeKeyboardMenuEntry>{
                            pathEntry({"Photo", "Rotate Left (CCW)"}), pathEntry({"Photo"}), pathEntry({"Apple", "About This Mac"}),
                            pathEntry({"File", "Export..."}, RecordedShortcut{14, 0x120000, "E"})})
             .dump());
    EXPECT_EQ(NativeKeyboardMenuEntry::saved(defaults()),
              (std::vector<NativeKeyboardMenuEntry>{pathEntry({"Photo", "Rotate Left (CCW)"}),
                                                    pathEntry({"File", "Export..."}, RecordedShortcut{14, 0x120000, "E"})}));
}

TEST_F(SavedMenuEntriesTest, AnythingUnreadableGivesAnEmptyList) {
    // One bad element empties the whole list: the first case loses its valid "Export..." because
    // the second entry lacks "enabled". The others are an object in place of an array, a number as
    // a path part, key code 70000, which is above the 16-bit limit of 65535, and text that is not
    // JSON.
    const char* cases[] = {
        R"([{"path":["File","Export..."],"enabled":true},{"path":["File","Open"]}])",
        R"({"path":["File","Export..."],"enabled":true})",
        R"([{"path":["File",3],"enabled":true}])",
        R"([{"path":["File","Export..."],"enabled":true,"shortcut":{"keyCode":70000,"modifiers":0,"keyName":"E"}}])",
        "not json",
    };
    for (const char* text : cases) {
        save(text);
        EXPECT_TRUE(NativeKeyboardMenuEntry::saved(defaults()).empty()) << text;
    }
    // The value is a string here, not data, and that too reads as an empty list.
    defaults().set(NativeKeyboardMenuEntry::kSavedKey, PlistValue("[]"));
    EXPECT_TRUE(NativeKeyboardMenuEntry::saved(defaults()).empty());
}

}  // namespace
}  // namespace kestrune
