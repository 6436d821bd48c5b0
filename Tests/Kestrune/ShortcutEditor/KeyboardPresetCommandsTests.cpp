/*
 * Exercises the preset menu's commands: select, duplicate, create, rename, delete, import and
 * export. They act on the shared preset controller and report to the page through its dialog, its
 * hint and its undo history. Switching to another preset replaces the keys in force and so
 * restarts the history, while creating and renaming keep it. Work is finished with sim().settle()
 * before results are read, and file commands wait until the test answers the simulated panel.
 */
#include "Kestrune/ShortcutEditor/KeyboardPresetCommands.hpp"

#include "Kestrune/Keyboard/KeyboardAssignments.hpp"
#include "Kestrune/Keyboard/KeyboardPresetController.hpp"
#include "Kestrune/Keyboard/KeyboardTestSupport.hpp"
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"
#include "Platform/Files.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace kestrune {
namespace {

using testing::kCommand;
using testing::key;

// The version is JSON text and is parsed, so "1" ends up as a number in the file. Passing "2"
// gives a preset from a newer format.
std::string presetFile(const std::string& name, const std::string& version = "1",
                       const std::string& format = "Kestrune Keyboard Preset") {
    return nlohmann::json{{"format", format}, {"version", nlohmann::json::parse(version)}, {"name", name},
                          {"content", nlohmann::json::object()}}
        .dump();
}

class PresetCommandsTest : public testing::KeyboardTest {
protected:
    // The crop key is saved before the presets load, and both are settled before the page is made,
    // so the page opens on a finished state.
    PresetCommandsTest() {
        KeyboardAssignments::save(key(8, kCommand, "C"), "crop", defaults());
        presets().load();
        sim().settle();
        page = KeyboardAssignmentsModel::make("", true);
        page->pageShown();
        sim().settle();
        commands = std::make_unique<KeyboardPresetCommands>(page);
    }
    KeyboardPresetController& presets() { return KeyboardPresetController::shared(); }
    // A failed write is reported, but the path is still returned, so the test goes on.
    std::filesystem::path write(const std::string& name, const std::string& text) {
        auto path = sim().root() / name;
        EXPECT_TRUE(Files::writeAtomically(path, text));
        return path;
    }
    // An edit the page's undo history has recorded.
    void editAndRecord() {
        // A key not used before, so that every call is a change.
        const std::uint16_t code = edits_++ % 2 == 0 ? 37 : 38;
        KeyboardAssignments::save(key(code, kCommand, code == 37 ? "L" : "J"), "dust", defaults());
        sim().settle();
        // Comes after the save has settled, so that the page reads the new key and its history
        // gains a step.
        page->refreshAssignments();
        // Filled by hand so that a test can see whether a command empties the list.
        page->recent = std::vector<RecentShortcut>{RecentShortcut::command("dust")};
        // In a helper ASSERT_TRUE leaves only the helper; the calling test fails but keeps
        // running.
        ASSERT_TRUE(page->undo().canUndo.get());
    }
    std::shared_ptr<KeyboardAssignmentsModel> page;
    std::unique_ptr<KeyboardPresetCommands> commands;

private:
    int edits_ = 0;
};

TEST_F(PresetCommandsTest, SelectingDuplicatingAndDeletingRestartTheHistoryAndReloadThePage) {
    const std::string first = presets().activeID;
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"select", [this] { commands->select("builtin.default"); }},
        {"duplicate", [this] { commands->duplicate("builtin.two-hands"); }},
        {"delete",
         [this] {
             // The new copy is the preset in force, so deleting it forces a switch to another one.
             // Deleting a preset not in use would leave the keys alone.
             auto copy = presets().createFromCurrent("Spare");
             sim().settle();
             auto question = commands->deletePresetDialog(copy);
             question.confirm();
         }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // The case before has left another preset in force, so each one first returns to the same
        // preset.
        presets().apply(first);
        sim().settle();
        editAndRecord();
        each.run();
        sim().settle();
        EXPECT_FALSE(page->undo().canUndo.get());
        EXPECT_FALSE(page->undo().canRedo.get());
        EXPECT_FALSE(page->presetApplyPending.get());
        EXPECT_TRUE(page->recent.get().empty()) << "a preset change lists no recent changes";
        // Compares the page with a fresh read of the defaults, which fails if the page still shows
        // the keys of the preset it left.
        EXPECT_EQ(page->bindings.get(), KeyboardAssignments::configured(defaults(), false)) << "the page shows what is in force";
    }
    // The selected built-in is in force, and the edit before it was kept in the first preset.
    presets().apply(first);
    EXPECT_TRUE(presets().preset(first)->content.store.commands.count("dust"));
}

TEST_F(PresetCommandsTest, CreatingAndRenamingKeepTheHistory) {
    editAndRecord();
    commands->createFromCurrent("Evening");
    sim().settle();
    const auto made = presets().userPresets.get().back();
    EXPECT_EQ(made.name, "Evening");
    // The blanks around the name are trimmed away before it is stored, which leaves "Night".
    commands->rename(made.id, "  Night  ");
    sim().settle();
    EXPECT_EQ(presets().preset(made.id)->name, "Night");
    EXPECT_TRUE(page->undo().canUndo.get());
    EXPECT_FALSE(page->presetApplyPending.get());
    // The single entry is the one editAndRecord put there.
    EXPECT_EQ(page->recent.get().size(), 1u);
}

TEST_F(PresetCommandsTest, TheDeleteQuestionSaysWhatHappensAndCancellingKeepsThePreset) {
    auto spare = presets().createFromCurrent("Spare");
    auto other = presets().createFromCurrent("Other");  // in force now
    sim().settle();
    // confirmDelete opens the question on the page, while deletePresetDialog, used further down,
    // only returns it.
    commands->confirmDelete(spare);
    ASSERT_TRUE(page->dialog.get());
    auto question = *page->dialog.get();
    EXPECT_EQ(question.title, "Delete \u201cSpare\u201d?");
    EXPECT_EQ(question.detail, "The preset is removed. The shortcuts in force now stay as they are.");
    EXPECT_EQ(question.confirmLabel, "Delete");
    EXPECT_EQ(question.cancelTitle(), "Cancel");
    EXPECT_TRUE(question.destructive);
    EXPECT_TRUE(question.keys.empty());
    EXPECT_FALSE(question.answeredByCaller);
    EXPECT_FALSE(question.alternative || question.picker || question.secondary);
    // Cancelling runs nothing: the preset stays.
    EXPECT_FALSE(question.consequence(ShortcutDialog::Outcome::dismiss()));
    EXPECT_TRUE(presets().preset(spare.id));

    auto inForce = commands->deletePresetDialog(other);
    EXPECT_EQ(inForce.detail, "The preset is removed and your first preset is switched on.");
    inForce.confirm();
    sim().settle();
    EXPECT_FALSE(presets().preset(other.id));
    // The deleted preset was in force, so the first user preset takes its place.
    EXPECT_EQ(presets().activeID.get(), presets().userPresets.get().front().id);
}

TEST_F(PresetCommandsTest, ImportChecksTheFileAndReportsEveryOutcome) {
    auto& panels = sim().filePanels();
    // Only opens the panel and returns. The import itself goes on inside answerOpen, which is why
    // the hint can be checked right after it.
    commands->importFile();
    auto request = panels.pendingOpen();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->allowedContentTypes,
              (std::vector<FileContentType>{KeyboardPresetCommands::presetFileType(), KeyboardPresetCommands::jsonFileType()}));
    EXPECT_FALSE(request->allowsMultipleSelection);
    EXPECT_FALSE(request->canChooseDirectories);
    EXPECT_TRUE(request->canChooseFiles);
    page->showHint("Before");
    EXPECT_TRUE(panels.answerOpen({}));
    EXPECT_EQ(page->activeHint(), "Before") << "cancelling changes nothing";

    const std::string notAPreset = "This is not a Kestrune keyboard preset.";
    std::filesystem::create_directory(sim().root() / "folder.kestrunepreset");
    std::string oversized = presetFile("Big");
    // The blanks go in before the closing brace, so the text is still a valid preset. It is
    // refused for its size alone, being kMaxBytes longer than the small preset it started from.
    oversized.insert(oversized.size() - 1, std::string(KeyboardPresetController::PresetFile::kMaxBytes, ' '));
    const auto good = write("good.kestrunepreset", presetFile("My preset"));
    // Points to a preset that imports well by its own path, so the refusal below is due to the
    // link and not to the content.
    std::filesystem::create_symlink(good, sim().root() / "link.kestrunepreset");
    struct Case {
        std::filesystem::path file;
        std::string hint;
    };
    // Only the newer version gets a message of its own. Wrong format, plain text, excess size, a
    // folder, a link and a missing file share the other one.
    const std::vector<Case> failures = {
        {write("newer.kestrunepreset", presetFile("N", "2")), "This preset comes from a newer Kestrune. Update Kestrune and try again."},
        {write("other.json", presetFile("O", "1", "Something Else")), notAPreset},
        {write("text.kestrunepreset", "hello"), notAPreset},
        {write("big.kestrunepreset", oversized), notAPreset},
        {sim().root() / "folder.kestrunepreset", notAPreset},
        {sim().root() / "link.kestrunepreset", notAPreset},
        {sim().root() / "missing.kestrunepreset", notAPreset},
    };
    // Taken once before the loop, so a preset stored by any of the failures would show up in every
    // later comparison too.
    const auto before = presets().userPresets.get();
    for (const auto& each : failures) {
        SCOPED_TRACE(each.file.filename().string());
        commands->importFile();
        ASSERT_TRUE(panels.answerOpen({each.file}));
        EXPECT_EQ(page->activeHint(), each.hint);
        EXPECT_EQ(presets().userPresets.get(), before) << "nothing stored";
    }

    const std::string active = presets().activeID;
    // The file says "My preset", a name already taken although the failed imports stored nothing,
    // so it belongs to a preset that was there before. The import adds the 2 to tell them apart.
    commands->importFile();
    ASSERT_TRUE(panels.answerOpen({good}));
    EXPECT_EQ(page->activeHint(), "Imported \u201cMy preset 2\u201d. Choose it in the Preset menu.") << "a taken name gets its variant";
    EXPECT_EQ(presets().userPresets.get().back().name, "My preset 2");
    EXPECT_EQ(presets().activeID.get(), active) << "importing switches nothing on";
}

TEST_F(PresetCommandsTest, ExportProposesASafeNameAndWritesThePresetAsItWas) {
    // Slashes and colons become dashes, leading dots go, and control characters are dropped,
    // including the two-byte \xc2\x85. Accented letters stay, and 80 letters are not cut. A blank
    // or empty name falls back to "Preset".
    const std::vector<std::pair<std::string, std::string>> names = {
        {"Travel", "Travel.kestrunepreset"},
        {"a/b:c", "a-b-c.kestrunepreset"},
        {"..hidden", "hidden.kestrunepreset"},
        {"   ", "Preset.kestrunepreset"},
        {"", "Preset.kestrunepreset"},
        {"/", "-.kestrunepreset"},
        {"tab\there\x7f\xc2\x85", "tabhere.kestrunepreset"},
        {"Caf\xc3\xa9", "Caf\xc3\xa9.kestrunepreset"},
        {std::string(80, 'x'), std::string(80, 'x') + ".kestrunepreset"},
    };
    for (const auto& [name, file] : names) EXPECT_EQ(KeyboardPresetCommands::exportFileName(name), file) << name;

    auto& panels = sim().filePanels();
    commands->exportFile("user.unknown");
    EXPECT_FALSE(panels.pendingSave()) << "an unknown preset opens no panel";

    auto travel = presets().createFromCurrent("Trips/2024");
    sim().settle();
    page->showHint("Before");
    commands->exportFile(travel.id);
    auto request = panels.pendingSave();
    ASSERT_TRUE(request);
    // Only the proposed file name is changed. The preset keeps its slash, as the exported name
    // below shows.
    EXPECT_EQ(request->suggestedName, "Trips-2024.kestrunepreset");
    EXPECT_EQ(request->allowedContentTypes, std::vector<FileContentType>{KeyboardPresetCommands::presetFileType()});
    EXPECT_TRUE(request->canCreateDirectories);
    EXPECT_TRUE(panels.answerSave(std::nullopt));
    EXPECT_EQ(page->activeHint(), "Before") << "cancelling leaves the hint";

    commands->exportFile(travel.id);
    // A change after the panel opened is not in the file.
    presets().rename(travel.id, "Renamed");
    const auto target = sim().root() / "out.kestrunepreset";
    ASSERT_TRUE(panels.answerSave(target));
    // The name is the one from when the panel opened, in the message as well as in the file,
    // although the preset is called "Renamed" by now.
    EXPECT_EQ(page->activeHint(), "Exported \u201cTrips/2024\u201d.");
    // Reads at most 1 << 20 bytes, which is 1 MiB.
    auto text = Files::readRegularFile(target, 1 << 20);
    ASSERT_TRUE(text);
    EXPECT_EQ(nlohmann::json::parse(*text).at("name"), "Trips/2024");

    commands->exportFile(travel.id);
    ASSERT_TRUE(panels.answerSave(sim().root() / "no such folder" / "x.kestrunepreset"));
    EXPECT_EQ(page->activeHint(), "Could not save the file.");
    // A missing folder makes the export fail with a hint. The folder is not created on the way,
    // although the panel itself lets the user make new ones.
    EXPECT_FALSE(std::filesystem::exists(sim().root() / "no such folder"));
}

}  // namespace
}  // namespace kestrune
