#pragma once

#include "Kestrune/Sync/SyncExclusionCatalog.hpp"
#include "Kestrune/Sync/SyncExclusionPresetStore.hpp"
#include "Platform/Uuid.hpp"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kestrune {

class UserDefaults;

// A check box's state: the AppKit values off 0, on 1, mixed −1.
enum class CheckState { off = 0, on = 1, mixed = -1 };

// What the exclusions editor shows and does, without any view: the check marks (a check means
// the setting may be copied), disclosed groups, the working copy of the presets and the naming
// of one. Nothing is stored until `save`. Main thread only.
class SyncExclusionsEditorModel {
public:
    using IDs = std::set<std::string>;

    // A preset being named: a new one, or a rename of the preset with `id`.
    struct Naming {
        enum class Kind { create, rename };
        Kind kind = Kind::create;
        Uuid id;
        static Naming create() { return Naming{}; }
        static Naming rename(Uuid preset) { return Naming{Kind::rename, preset}; }
        bool operator==(const Naming& other) const {
            return kind == other.kind && (kind == Kind::create || id == other.id);
        }
    };

    struct Leaf {
        std::string id;
        std::string title;
    };
    // One option's block: its own check box (a group box when it has children), the children Lightroom
    // knows (always shown) and those it does not (shown only while disclosed).
    struct Block {
        std::string id;
        std::string title;
        bool hasChildren = false;
        std::vector<std::string> selection;  // the ids its box checks: its children, or itself
        std::vector<Leaf> shown;
        std::vector<Leaf> hidden;
    };
    // One section of a column: without a box of its own when it has exactly one root.
    struct Section {
        std::string name;
        bool grouped = false;          // a section box above the blocks, which are indented
        std::vector<std::string> ids;  // what the section box checks
        std::vector<Block> blocks;
    };
    struct Column {
        std::vector<Section> sections;
        std::optional<double> fixedWidth;
    };
    struct PresetItem {
        std::optional<Uuid> id;  // none: "Custom"
        std::string title;
    };

    static constexpr double kIndent = 18;
    static constexpr double kMinimumWidth = 780;
    static constexpr double kMinimumHeight = 360;
    static constexpr const char* kHeader =
        "These exclusions apply only when you sync with the Kestrune button. Checked settings can be copied.";
    static constexpr const char* kNotLoaded = "Could not load the list of settings.";
    static constexpr const char* kCustom = "Custom";
    static constexpr const char* kModified = " (Modified)";
    static constexpr const char* kDuplicateName = "A preset already uses this name.";

    // The four columns of section names, left to right.
    static const std::array<std::vector<std::string>, 4>& columns();

    // The editor as it opens: check marks from the saved exclusions, the first preset whose
    // normalized exclusions equal them selected (else "Custom").
    SyncExclusionsEditorModel(SyncExclusionCatalog catalog, const IDs& saved, std::vector<SyncExclusionPreset> presets);
    // The same from the stored exclusions and presets.
    static SyncExclusionsEditorModel load(const SyncExclusionCatalog& catalog, const UserDefaults& defaults);

    const SyncExclusionCatalog& catalog() const { return catalog_; }
    bool catalogLoaded() const { return !catalog_.options().empty(); }
    const std::vector<Column>& layout() const { return layout_; }

    // Check marks.
    const IDs& included() const { return included_; }
    bool isIncluded(const std::string& id) const { return included_.count(id) > 0; }
    void setIncluded(const std::string& id, bool included);
    CheckState state(const std::vector<std::string>& ids) const;
    // A click on a group box: one that is on unchecks all its ids, any other checks them all.
    void clickGroup(const std::vector<std::string>& ids);
    void checkAll();
    void checkNone();
    bool checkAllEnabled() const;
    bool checkNoneEnabled() const;

    // Disclosure of the controls Lightroom does not list.
    bool isDisclosed(const std::string& id) const { return disclosed_.count(id) > 0; }
    void toggleDisclosure(const std::string& id);
    std::string disclosureLabel(const Block& block) const;

    // Presets.
    const std::vector<SyncExclusionPreset>& presets() const { return presets_; }
    const std::optional<Uuid>& selectedPresetID() const { return selectedPresetID_; }
    std::optional<SyncExclusionPreset> selectedPreset() const;
    std::vector<PresetItem> presetItems() const;
    bool isModified() const;
    void choosePreset(const std::optional<Uuid>& id);
    bool presetControlsEnabled() const;
    void beginCreatePreset();
    bool updatePresetEnabled() const;
    void updatePreset();
    void beginRenamePreset();
    void deletePreset();

    // Naming a preset.
    const std::optional<Naming>& naming() const { return naming_; }
    const std::string& presetName() const { return presetName_; }
    void setPresetName(std::string name);
    std::optional<std::string> validName() const;
    std::optional<std::string> nameMessage() const;
    std::string namingButtonTitle() const;
    // Return in the name field or the create/rename button: false when there is no valid name.
    bool submitName();
    void cancelNaming();

    // What Save stores.
    IDs exclusionsFromChecks() const;
    bool saveEnabled() const;
    void save(UserDefaults& defaults) const;

    // Case- and diacritic-insensitive equality of two names, as the duplicate check uses it.
    static bool sameName(const std::string& a, const std::string& b);

private:
    Block block(const SyncExclusionCatalog::Option& option) const;
    std::vector<std::string> selectionIDs(const SyncExclusionCatalog::Option& option) const;
    void finishNaming(const Naming& naming, const std::string& name);

    SyncExclusionCatalog catalog_;
    std::vector<Column> layout_;
    IDs included_;
    IDs disclosed_;
    std::vector<SyncExclusionPreset> presets_;
    std::optional<Uuid> selectedPresetID_;
    std::optional<Naming> naming_;
    std::string presetName_;
};

}  // namespace kestrune
