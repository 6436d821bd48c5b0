/*
 * Carries out the preset menu's actions: choosing, copying, creating, renaming, deleting,
 * importing and exporting presets. The page is held weakly and locked for each action, so an
 * action that outlives it mostly does nothing. Choosing, duplicating and deleting go through
 * `changeInForce`, which wraps the change in undo bookkeeping; the other actions call the page's
 * preset controller directly. File panels answer later through callbacks that carry their own
 * copies of what they need.
 */
#include "Kestrune/ShortcutEditor/KeyboardPresetCommands.hpp"

#include "Kestrune/Keyboard/KeyboardPresetController.hpp"
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"
#include "Platform/Files.hpp"
#include "Platform/Platform.hpp"

#include <variant>

namespace kestrune {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string quoted(const std::string& name) { return "\u201c" + name + "\u201d"; }

}  // namespace

FileContentType KeyboardPresetCommands::presetFileType() { return {"com.kestrune.keyboard-preset", {kFileExtension}}; }

FileContentType KeyboardPresetCommands::jsonFileType() { return {"public.json", {"json"}}; }

// Turns a preset name into a file name. For example, " ..My/Set " becomes "My-Set" plus the
// extension, and a name of dots alone becomes "Preset". Dots are dropped only at the start; at the
// end only white space goes.
std::string KeyboardPresetCommands::exportFileName(std::string_view presetName) {
    std::string name;
    for (std::size_t i = 0; i < presetName.size(); ++i) {
        const auto byte = static_cast<unsigned char>(presetName[i]);
        // C0 controls, DEL, and the C1 controls (U+0080–U+009F, two bytes in UTF-8).
        if (byte < 0x20 || byte == 0x7F) continue;
        // Both bytes of a C1 control are skipped together, as dropping one would leave broken
        // UTF-8. C2 85 disappears, while C2 A0, a no-break space, lies outside the range and is
        // kept.
        if (byte == 0xC2 && i + 1 < presetName.size()) {
            const auto next = static_cast<unsigned char>(presetName[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        name += (presetName[i] == '/' || presetName[i] == ':') ? '-' : presetName[i];
    }
    // Leading dots (a hidden file) and the white space around them go.
    std::size_t start = 0;
    while (start < name.size() && (name[start] == '.' || isSpace(name[start]))) ++start;
    std::size_t end = name.size();
    while (end > start && isSpace(name[end - 1])) --end;
    name = name.substr(start, end - start);
    if (name.empty()) name = "Preset";
    return name + "." + kFileExtension;
}

// Wraps a change that can alter the shortcuts in force. The order matters: the pending flag and
// the undo check come before the change, while the old shortcuts still apply, and the undo state
// is reset after it, so earlier steps are not replayed over a different preset.
template <typename Call>
void KeyboardPresetCommands::changeInForce(Call call) const {
    auto page = page_.lock();
    if (!page) return;
    page->presetApplyPending = true;
    auto& undo = page->undo();
    undo.checkNow();
    call(page->presets());
    undo.reset();
    undo.revision = undo.revision.get() + 1;
}

void KeyboardPresetCommands::select(const std::string& id) const {
    changeInForce([&id](KeyboardPresetController& presets) {
        // Has to come before `apply`, while the live shortcuts are still those from before the
        // switch.
        presets.syncWithLive();
        presets.apply(id);
    });
}

void KeyboardPresetCommands::duplicate(const std::string& id) const {
    changeInForce([&id](KeyboardPresetController& presets) { presets.duplicate(id); });
}

void KeyboardPresetCommands::createFromCurrent(const std::string& name) const {
    // Does not go through `changeInForce`, so the undo state and the pending flag are left alone.
    if (auto page = page_.lock()) page->presets().createFromCurrent(name);
}

void KeyboardPresetCommands::rename(const std::string& id, const std::string& name) const {
    if (auto page = page_.lock()) page->presets().rename(id, name);
}

ShortcutDialog KeyboardPresetCommands::deletePresetDialog(const KeyboardPreset& preset) const {
    ShortcutDialog question;
    question.title = "Delete " + quoted(preset.name) + "?";
    auto page = page_.lock();
    // Decided when the dialog is built, and only for its wording. If the page is gone, the preset
    // counts as not in force.
    const bool inForce = page && page->presets().activeID.get() == preset.id;
    question.detail = inForce ? "The preset is removed and your first preset is switched on."
                              : "The preset is removed. The shortcuts in force now stay as they are.";
    question.confirmLabel = "Delete";
    question.cancelLabel = "Cancel";
    question.destructive = true;
    // Copies this object and the id, since the dialog may outlast both this object and the
    // `preset` reference.
    question.confirm = [commands = *this, id = preset.id] {
        commands.changeInForce([&id](KeyboardPresetController& presets) { presets.remove(id); });
    };
    return question;
}

void KeyboardPresetCommands::confirmDelete(const KeyboardPreset& preset) const {
    if (auto page = page_.lock()) page->showDialog(deletePresetDialog(preset));
}

void KeyboardPresetCommands::importFile() const {
    OpenPanelOptions options;
    options.allowedContentTypes = {presetFileType(), jsonFileType()};
    options.allowsMultipleSelection = false;
    options.canChooseDirectories = false;
    options.canChooseFiles = true;
    Platform::current().filePanels.beginOpen(options, [commands = *this](std::vector<std::filesystem::path> locations) {
        // The list is empty when no file was chosen, and then nothing happens.
        if (!locations.empty()) commands.importFrom(locations.front());
    });
}

void KeyboardPresetCommands::importFrom(const std::filesystem::path& location) const {
    auto page = page_.lock();
    if (!page) return;
    // The kind and size of the file are checked before anything is read.
    auto bytes = Files::readRegularFile(location, KeyboardPresetController::PresetFile::kMaxBytes);
    if (!bytes) {
        page->setActiveHint(std::string(kNotAPreset));
        return;
    }
    // Adds the preset without switching to it, which is why the hint below tells the user to
    // choose it in the menu.
    auto outcome = page->presets().importPreset(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
    if (auto* failure = std::get_if<KeyboardPresetController::ImportFailure>(&outcome)) {
        page->setActiveHint(std::string(KeyboardPresetController::message(*failure)));
    } else {
        const auto& preset = std::get<KeyboardPreset>(outcome);
        page->setActiveHint("Imported " + quoted(preset.name) + ". Choose it in the Preset menu.");
    }
}

void KeyboardPresetCommands::exportFile(const std::string& id) const {
    auto page = page_.lock();
    if (!page) return;
    // The bytes and the name are taken before the panel opens, so the file holds the preset as it
    // was when the export began, even if it is edited or deleted while the panel is up.
    auto data = page->presets().exportData(id);
    auto preset = page->presets().preset(id);
    if (!data || !preset) return;
    SavePanelOptions options;
    options.suggestedName = exportFileName(preset->name);
    options.allowedContentTypes = {presetFileType()};
    options.canCreateDirectories = true;
    Platform::current().filePanels.beginSave(
        options, [weak = page_, bytes = std::string(data->begin(), data->end()), name = preset->name](
                     std::optional<std::filesystem::path> location) {
            auto page = weak.lock();
            // No location means that the user cancelled, so neither a file nor a hint results.
            if (!location) return;
            // The file is written even if the page has closed by now; only the hint needs the
            // page.
            const bool saved = Files::writeAtomically(*location, bytes);
            if (page) page->setActiveHint(saved ? "Exported " + quoted(name) + "." : std::string(kSaveFailed));
        });
}

}  // namespace kestrune
