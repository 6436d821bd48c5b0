/*
 * Holds the editor's draft. The check marks are a set of included ids, while saved settings and
 * presets hold excluded ids; the catalog's included() and exclusionsFromChecks() translate between
 * the two. The constructor derives the marks, the selected preset and the layout, and clicks on
 * boxes then change only the included set, from which isModified() is worked out on demand. Naming
 * runs from a begin call through setPresetName() to submitName() or cancelNaming(), and saving is
 * disabled meanwhile.
 */
#include "Kestrune/Sync/SyncExclusionsEditorModel.hpp"

#include "Kestrune/Sync/SyncExclusionPreferences.hpp"
#include "Platform/IcuText.hpp"
#include "Platform/Unicode.hpp"
#include "Platform/UserDefaults.hpp"

#include <unicode/unistr.h>

#include <algorithm>

namespace kestrune {
namespace {

// Both sides of a comparison pass through here: marks are stripped, then case is folded, so "Café"
// and "CAFE" compare equal.
icu::UnicodeString foldedText(const std::string& text) {
    icu::UnicodeString result =
        IcuText::withoutMarks(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))));
    result.foldCase();
    return result;
}

}  // namespace

const std::array<std::vector<std::string>, 4>& SyncExclusionsEditorModel::columns() {
    static const std::array<std::vector<std::string>, 4> table = {{
        {"Treatment & Profile", "Basic", "Curve"},
        {"Color Mixer", "Color Grading", "Detail", "Lens Corrections", "Transform"},
        {"Lens Blur", "Effects", "Remove", "Crop", "Process Version", "Calibration", "High Dynamic Range"},
        {"Masks"},
    }};
    return table;
}

bool SyncExclusionsEditorModel::sameName(const std::string& a, const std::string& b) { return foldedText(a) == foldedText(b); }

SyncExclusionsEditorModel::SyncExclusionsEditorModel(SyncExclusionCatalog catalog, const IDs& saved,
                                                     std::vector<SyncExclusionPreset> presets)
    : catalog_(std::move(catalog)), presets_(std::move(presets)) {
    included_ = catalog_.included(saved);
    for (const auto& preset : presets_) {
        // Only the preset's side is normalized here, so `saved` has to arrive in normalized form
        // for a preset to match.
        if (catalog_.normalized(preset.exclusions) == saved) {
            selectedPresetID_ = preset.id;
            break;
        }
    }
    // The layout follows the catalog, which never changes.
    for (std::size_t index = 0; index < columns().size(); ++index) {
        Column column;
        if (index == 3) column.fixedWidth = 82;
        for (const auto& name : columns()[index]) {
            Section section;
            section.name = name;
            auto found = catalog_.rootsBySection().find(name);
            const std::vector<SyncExclusionCatalog::Option> none;
            const auto& roots = found == catalog_.rootsBySection().end() ? none : found->second;
            // A single root needs no section box because its own block's box checks the same ids.
            // With several roots, or none, grouped is true.
            section.grouped = roots.size() != 1;
            for (const auto& root : roots) {
                auto ids = selectionIDs(root);
                section.ids.insert(section.ids.end(), ids.begin(), ids.end());
                section.blocks.push_back(block(root));
            }
            column.sections.push_back(std::move(section));
        }
        layout_.push_back(std::move(column));
    }
}

SyncExclusionsEditorModel SyncExclusionsEditorModel::load(const SyncExclusionCatalog& catalog,
                                                          const UserDefaults& defaults) {
    return SyncExclusionsEditorModel(catalog, SyncExclusionPreferences::load(defaults, catalog),
                                     SyncExclusionPresetStore::load(defaults));
}

// A parent stands for its children and its own id is left out: a parent of x and y gives {x, y}, a
// childless option gives just its own id.
std::vector<std::string> SyncExclusionsEditorModel::selectionIDs(const SyncExclusionCatalog::Option& option) const {
    auto children = catalog_.byParent().find(option.id);
    if (children == catalog_.byParent().end() || children->second.empty()) return {option.id};
    std::vector<std::string> ids;
    for (const auto& child : children->second) ids.push_back(child.id);
    return ids;
}

SyncExclusionsEditorModel::Block SyncExclusionsEditorModel::block(const SyncExclusionCatalog::Option& option) const {
    Block result;
    result.id = option.id;
    result.title = option.title;
    result.selection = selectionIDs(option);
    auto children = catalog_.byParent().find(option.id);
    if (children != catalog_.byParent().end()) {
        result.hasChildren = !children->second.empty();
        // The split affects display only: selection holds the hidden children too, so the group
        // box checks them even while they are not disclosed.
        for (const auto& child : children->second) {
            (child.adobeKey.empty() ? result.hidden : result.shown).push_back(Leaf{child.id, child.title});
        }
    }
    return result;
}

void SyncExclusionsEditorModel::setIncluded(const std::string& id, bool included) {
    if (included) {
        included_.insert(id);
    } else {
        included_.erase(id);
    }
}

// With ids a and b and only a included, checked is 1 of 2 and the state is mixed. Zero is tested
// first, so an empty list is off although 0 equals its size.
CheckState SyncExclusionsEditorModel::state(const std::vector<std::string>& ids) const {
    std::size_t checked = 0;
    for (const auto& id : ids) checked += included_.count(id);
    if (checked == 0) return CheckState::off;
    return checked == ids.size() ? CheckState::on : CheckState::mixed;
}

void SyncExclusionsEditorModel::clickGroup(const std::vector<std::string>& ids) {
    // Read once before the loop, since each setIncluded() can change the state; a mixed box ends
    // up fully checked.
    const bool check = state(ids) != CheckState::on;
    for (const auto& id : ids) setIncluded(id, check);
}

void SyncExclusionsEditorModel::checkAll() { included_ = catalog_.selectableIDs(); }

void SyncExclusionsEditorModel::checkNone() { included_.clear(); }

bool SyncExclusionsEditorModel::checkAllEnabled() const { return included_ != catalog_.selectableIDs(); }

bool SyncExclusionsEditorModel::checkNoneEnabled() const { return !included_.empty(); }

void SyncExclusionsEditorModel::toggleDisclosure(const std::string& id) {
    // erase() returns the number of ids removed, so 0 means the group was closed and is now
    // opened.
    if (!disclosed_.erase(id)) disclosed_.insert(id);
}

std::string SyncExclusionsEditorModel::disclosureLabel(const Block& block) const {
    return (isDisclosed(block.id) ? "Hide " : "Show ") + block.title + " controls";
}

// Returns a copy, so callers that change a preset must find its entry in presets_ by id, as
// updatePreset() does.
std::optional<SyncExclusionPreset> SyncExclusionsEditorModel::selectedPreset() const {
    if (!selectedPresetID_) return std::nullopt;
    for (const auto& preset : presets_) {
        if (preset.id == *selectedPresetID_) return preset;
    }
    return std::nullopt;
}

bool SyncExclusionsEditorModel::isModified() const {
    auto preset = selectedPreset();
    return preset && included_ != catalog_.included(preset->exclusions);
}

std::vector<SyncExclusionsEditorModel::PresetItem> SyncExclusionsEditorModel::presetItems() const {
    std::vector<PresetItem> items{{std::nullopt, kCustom}};
    const bool modified = isModified();
    for (const auto& preset : presets_) {
        std::string title = preset.name;
        // The suffix goes on the displayed title only; preset.name stays as it is, so the
        // duplicate check does not see it.
        if (modified && selectedPresetID_ == preset.id) title += kModified;
        items.push_back({preset.id, std::move(title)});
    }
    return items;
}

// Without an id ("Custom") the check marks stay as they are; a preset replaces them, unsaved
// changes included.
void SyncExclusionsEditorModel::choosePreset(const std::optional<Uuid>& id) {
    selectedPresetID_ = id;
    if (auto preset = selectedPreset()) included_ = catalog_.included(preset->exclusions);
}

bool SyncExclusionsEditorModel::presetControlsEnabled() const { return catalogLoaded() && !naming_; }

void SyncExclusionsEditorModel::beginCreatePreset() {
    presetName_.clear();
    naming_ = Naming::create();
}

bool SyncExclusionsEditorModel::updatePresetEnabled() const {
    auto preset = selectedPreset();
    return preset && included_ != catalog_.included(preset->exclusions);
}

void SyncExclusionsEditorModel::updatePreset() {
    auto preset = selectedPreset();
    if (!preset) return;
    for (auto& entry : presets_) {
        if (entry.id == preset->id) {
            entry.exclusions = exclusionsFromChecks();
            return;
        }
    }
}

void SyncExclusionsEditorModel::beginRenamePreset() {
    auto preset = selectedPreset();
    if (!preset) return;
    presetName_ = preset->name;
    naming_ = Naming::rename(preset->id);
}

void SyncExclusionsEditorModel::deletePreset() {
    auto preset = selectedPreset();
    if (!preset) return;
    presets_.erase(std::remove_if(presets_.begin(), presets_.end(),
                                  [&](const SyncExclusionPreset& entry) { return entry.id == preset->id; }),
                   presets_.end());
    // The check marks are left alone, so the editor goes on as "Custom" with the same boxes
    // checked.
    selectedPresetID_.reset();
}

void SyncExclusionsEditorModel::setPresetName(std::string name) { presetName_ = std::move(name); }

std::optional<std::string> SyncExclusionsEditorModel::validName() const {
    std::string trimmed = Unicode::trimmed(presetName_);
    if (trimmed.empty()) return std::nullopt;
    for (const auto& preset : presets_) {
        // A rename skips the preset's own entry, so "Portrait" may become "portrait"; creating
        // "portrait" beside "Portrait" is refused.
        if (naming_ && naming_->kind == Naming::Kind::rename && preset.id == naming_->id) continue;
        if (sameName(preset.name, trimmed)) return std::nullopt;
    }
    return trimmed;
}

std::optional<std::string> SyncExclusionsEditorModel::nameMessage() const {
    // An empty name is invalid too but gets no message. Past that test a duplicate is the only way
    // validName() can fail, so one text is enough.
    if (Unicode::trimmed(presetName_).empty() || validName()) return std::nullopt;
    return std::string(kDuplicateName);
}

std::string SyncExclusionsEditorModel::namingButtonTitle() const {
    return naming_ && naming_->kind == Naming::Kind::rename ? "Rename" : "Create Preset";
}

bool SyncExclusionsEditorModel::submitName() {
    if (!naming_) return false;
    auto name = validName();
    if (!name) return false;
    finishNaming(*naming_, *name);
    return true;
}

void SyncExclusionsEditorModel::finishNaming(const Naming& naming, const std::string& name) {
    if (naming.kind == Naming::Kind::create) {
        SyncExclusionPreset preset{Uuid::random(), name, exclusionsFromChecks()};
        selectedPresetID_ = preset.id;
        presets_.push_back(std::move(preset));
    } else {
        for (auto& entry : presets_) {
            if (entry.id == naming.id) {
                entry.name = name;
                break;
            }
        }
    }
    // Must come last: submitName() passes a reference to the value inside naming_, which the code
    // above still reads.
    naming_.reset();
}

void SyncExclusionsEditorModel::cancelNaming() { naming_.reset(); }

// The complement of the check marks within the selectable ids: with a, b and c selectable and a
// and c checked, excluded is {b} before the catalog normalizes it.
SyncExclusionsEditorModel::IDs SyncExclusionsEditorModel::exclusionsFromChecks() const {
    IDs excluded;
    for (const auto& id : catalog_.selectableIDs()) {
        if (!included_.count(id)) excluded.insert(id);
    }
    return catalog_.normalized(excluded);
}

bool SyncExclusionsEditorModel::saveEnabled() const { return catalogLoaded() && !naming_; }

// Writes the working copy of the presets as well, so creating, updating, renaming or deleting one
// takes lasting effect only here.
void SyncExclusionsEditorModel::save(UserDefaults& defaults) const {
    SyncExclusionPreferences::save(exclusionsFromChecks(), defaults, catalog_);
    SyncExclusionPresetStore::save(presets_, defaults);
}

}  // namespace kestrune
