/*
 * Drives the editor's model without any widgets: check marks, the tri-state groups over them,
 * presets, naming and saving. A model is built from a catalog, the saved exclusions and a preset
 * list, and holds the ids that are included, from which group states and the exclusions to save
 * are worked out. Exclusions are normalized on the way, so a root id stands for all its children.
 * Edits stay inside the model until save writes exclusions and presets to the defaults, and saving
 * is blocked while a name is being entered.
 */
#include "Kestrune/Sync/SyncExclusionPreferences.hpp"
#include "Kestrune/Sync/SyncExclusionsEditorModel.hpp"

#include "Support/PlatformTest.hpp"

namespace kestrune {
namespace {

using IDs = SyncExclusionsEditorModel::IDs;
using Model = SyncExclusionsEditorModel;

// "basic" has two children Lightroom knows and one it does not ("auto"); "Color Mixer" has two
// roots; "Crop" one root with children; "other" lies in a section no column names; "Curve" is
// named by a column and missing here.
SyncExclusionCatalog editorModelCatalog() {
    // The fifth field decides whether a child is shown at once: auto has no k and goes behind the
    // disclosure. The root basic has none either, which does not hide it.
    return SyncExclusionCatalog(
        "Basic\tbasic\t\tBasic\t\tExposure2012,Contrast2012,Auto*\n"
        "Basic\texposure\tbasic\tExposure\tk\tExposure2012\n"
        "Basic\tcontrast\tbasic\tContrast\tk\tContrast2012\n"
        "Basic\tauto\tbasic\tAuto\t\tAuto*\n"
        "Color Mixer\tcolor\t\tColor\tk\tHue*,Sat*\n"
        "Color Mixer\thue\tcolor\tHue\tk\tHue*\n"
        "Color Mixer\tsat\tcolor\tSaturation\tk\tSat*\n"
        "Color Mixer\tmixer\t\tB&W\tk\tGrayMixer*\n"
        "Crop\tcrop\t\tCrop\tk\tCrop*\n"
        "Crop\tangle\tcrop\tAngle\tk\tCropAngle\n"
        "Crop\tratio\tcrop\tRatio\tk\tCropRatio\n"
        "Masks\tmasks\t\tMasks\tk\tMask*\n"
        "Elsewhere\tother\t\tOther\tk\tOther*\n");
}

SyncExclusionPreset preset(const char* id, const char* name, IDs exclusions) {
    return SyncExclusionPreset{*Uuid::parse(id), name, std::move(exclusions)};
}
const char* const kFirst = "00000000-0000-4000-8000-000000000001";
const char* const kSecond = "00000000-0000-4000-8000-000000000002";
const char* const kThird = "00000000-0000-4000-8000-000000000003";

// The reference points into the model's own layout, so the model must outlive it. An unknown name
// throws, which fails the test.
const Model::Section& section(const Model& model, const std::string& name) {
    for (const auto& column : model.layout()) {
        for (const auto& s : column.sections) {
            if (s.name == name) return s;
        }
    }
    throw std::runtime_error("no section " + name);
}

TEST(SyncExclusionsEditorModelTest, OpensOnTheFirstPresetThatMatchesTheSavedExclusions) {
    struct Case {
        IDs saved;
        std::vector<SyncExclusionPreset> presets;
        std::optional<const char*> selected;
    };
    const Case cases[] = {
        // The second preset's exclusions normalize to the saved ones; the third's do too, later.
        {{"crop", "masks"},
         {preset(kFirst, "A", {"masks"}), preset(kSecond, "B", {"angle", "ratio", "masks"}),
          preset(kThird, "C", {"crop", "masks"})},
         kSecond},
        {{"crop"}, {preset(kFirst, "A", {"masks"})}, std::nullopt},
        {{}, {preset(kFirst, "A", {"ghost"})}, kFirst},  // unknown ids normalize away
    };
    // In the first case angle and ratio are all of crop's children, so B comes down to crop and
    // masks, while A lacks crop. In the last case ghost is dropped, which leaves A equal to the
    // empty saved set.
    for (const auto& c : cases) {
        Model model(editorModelCatalog(), c.saved, c.presets);
        EXPECT_EQ(model.selectedPresetID(), c.selected ? Uuid::parse(*c.selected) : std::nullopt);
        EXPECT_EQ(model.presetItems().front().title, "Custom");
        EXPECT_EQ(model.included(), editorModelCatalog().included(c.saved));
    }
}

TEST(SyncExclusionsEditorModelTest, GroupBoxesAreTriStateAndAClickChecksOrUnchecksAll) {
    Model model(editorModelCatalog(), {}, {});
    const std::vector<std::string> basic = {"exposure", "contrast", "auto"};
    struct Step {
        const char* action;  // "uncheck" an id, or "click" the group
        const char* id;
        CheckState after;
    };
    // The steps share one model, so their order matters. Counting checked ids out of three: 2 is
    // mixed, a click gives 3, the next click 0, checking auto gives 1, and the last click 3 again.
    const Step steps[] = {
        {"uncheck", "contrast", CheckState::mixed},
        {"click", nullptr, CheckState::on},     // mixed: checks all
        {"click", nullptr, CheckState::off},    // on: unchecks all
        {"check", "auto", CheckState::mixed},
        {"click", nullptr, CheckState::on},
    };
    EXPECT_EQ(model.state(basic), CheckState::on);
    for (const auto& step : steps) {
        if (std::string(step.action) == "click") {
            model.clickGroup(basic);
        } else {
            model.setIncluded(step.id, std::string(step.action) == "check");
        }
        EXPECT_EQ(model.state(basic), step.after) << step.action;
    }
    // Zero of zero ids could pass for all checked; off is the rule that lets a section without
    // options show an empty box.
    EXPECT_EQ(model.state({}), CheckState::off) << "a group over no ids";
}

TEST(SyncExclusionsEditorModelTest, LaysOutSectionsByTheirRoots) {
    Model model(editorModelCatalog(), {}, {});
    // The layout is fixed by the model, not built from the catalog, so Curve counts as a section
    // although it has no rows here. The assertion comes first because the next lines index up to
    // 3.
    ASSERT_EQ(model.layout().size(), 4u);
    EXPECT_EQ(model.layout()[3].fixedWidth, std::optional<double>(82));
    EXPECT_EQ(model.layout()[1].sections.size(), 5u);

    const auto& basic = section(model, "Basic");  // one root: its block alone
    EXPECT_FALSE(basic.grouped);
    ASSERT_EQ(basic.blocks.size(), 1u);
    EXPECT_TRUE(basic.blocks[0].hasChildren);
    // selection lists the children in catalog order and leaves out basic itself. It takes in the
    // hidden auto, so the group box also covers a row that is not in view.
    EXPECT_EQ(basic.blocks[0].selection, (std::vector<std::string>{"exposure", "contrast", "auto"}));
    ASSERT_EQ(basic.blocks[0].shown.size(), 2u);
    ASSERT_EQ(basic.blocks[0].hidden.size(), 1u);
    EXPECT_EQ(basic.blocks[0].hidden[0].id, "auto");

    const auto& mixer = section(model, "Color Mixer");  // two roots: a section box over both
    EXPECT_TRUE(mixer.grouped);
    // The section's ids join the leaves of both roots: hue and sat stand in for color, and mixer,
    // having no children, stands for itself.
    EXPECT_EQ(mixer.ids, (std::vector<std::string>{"hue", "sat", "mixer"}));
    ASSERT_EQ(mixer.blocks.size(), 2u);
    EXPECT_FALSE(mixer.blocks[1].hasChildren);
    EXPECT_EQ(mixer.blocks[1].selection, (std::vector<std::string>{"mixer"}));
    EXPECT_TRUE(mixer.blocks[0].hidden.empty()) << "all children known to Lightroom: nothing to disclose";

    // A section the catalog lacks: an unchecked box that changes nothing.
    const auto& curve = section(model, "Curve");
    EXPECT_TRUE(curve.grouped);
    EXPECT_TRUE(curve.blocks.empty());
    EXPECT_EQ(model.state(curve.ids), CheckState::off);
    IDs before = model.included();
    model.clickGroup(curve.ids);
    EXPECT_EQ(model.included(), before);

    for (const auto& column : model.layout()) {
        for (const auto& s : column.sections) EXPECT_NE(s.name, "Elsewhere");
    }
}

TEST(SyncExclusionsEditorModelTest, DisclosureTogglesAndNamesItself) {
    Model model(editorModelCatalog(), {}, {});
    // One block reference serves both labels, because the open or closed state belongs to the
    // model under the root's id and not to the block.
    const auto& block = section(model, "Basic").blocks[0];
    EXPECT_FALSE(model.isDisclosed("basic"));
    EXPECT_EQ(model.disclosureLabel(block), "Show Basic controls");
    model.toggleDisclosure("basic");
    EXPECT_TRUE(model.isDisclosed("basic"));
    EXPECT_EQ(model.disclosureLabel(block), "Hide Basic controls");
    model.toggleDisclosure("basic");
    EXPECT_FALSE(model.isDisclosed("basic"));
}

TEST(SyncExclusionsEditorModelTest, CheckAllAndCheckNoneIncludeUnshownOptions) {
    Model model(editorModelCatalog(), {"crop", "other"}, {});
    EXPECT_FALSE(model.isIncluded("other"));
    model.checkAll();
    EXPECT_TRUE(model.isIncluded("other"));
    EXPECT_FALSE(model.checkAllEnabled());
    EXPECT_TRUE(model.exclusionsFromChecks().empty());
    model.checkNone();
    EXPECT_FALSE(model.checkNoneEnabled());
    // Ten leaves are unchecked and six ids come back: basic stands for three children, color and
    // crop for two each, and the other three stand for themselves.
    EXPECT_EQ(model.exclusionsFromChecks(), (IDs{"basic", "color", "mixer", "crop", "masks", "other"}));
}

TEST(SyncExclusionsEditorModelTest, PresetsMarkModificationsAndUpdate) {
    Model model(editorModelCatalog(), {}, {preset(kFirst, "Portraits", {"masks"}), preset(kSecond, "Landscapes", {"crop"})});
    EXPECT_FALSE(model.selectedPresetID());
    model.setIncluded("masks", false);
    model.choosePreset(Uuid::parse(kSecond));
    EXPECT_FALSE(model.isIncluded("angle")) << "choosing a preset replaces the check marks";
    EXPECT_TRUE(model.isIncluded("masks"));
    EXPECT_FALSE(model.updatePresetEnabled());

    // Landscapes excludes crop alone; with hue off too the check marks differ from it, so it reads
    // as modified. hue stays a single id after the update because sat is still checked and color
    // can't stand for both.
    model.setIncluded("hue", false);
    EXPECT_EQ(model.presetItems()[2].title, "Landscapes (Modified)");
    EXPECT_EQ(model.presetItems()[1].title, "Portraits");
    EXPECT_TRUE(model.updatePresetEnabled());
    model.updatePreset();
    EXPECT_EQ(model.presets()[1].exclusions, (IDs{"crop", "hue"}));
    EXPECT_EQ(model.presetItems()[2].title, "Landscapes");
    EXPECT_FALSE(model.updatePresetEnabled());

    model.choosePreset(std::nullopt);  // "Custom" keeps the check marks
    EXPECT_FALSE(model.isIncluded("hue"));
    // Without a selected preset there is nothing to differ from, so the marks left over from
    // Landscapes don't count as modified.
    EXPECT_FALSE(model.isModified());

    model.choosePreset(Uuid::parse(kFirst));
    model.setIncluded("exposure", false);
    // Only the preset goes. The unchecked exposure was never stored in Portraits, yet it stays, as
    // the check marks belong to the model.
    model.deletePreset();
    EXPECT_FALSE(model.selectedPresetID());
    EXPECT_FALSE(model.isIncluded("exposure")) << "deleting keeps the check marks";
    ASSERT_EQ(model.presets().size(), 1u);
    EXPECT_EQ(model.presets()[0].name, "Landscapes");
}

TEST(SyncExclusionsEditorModelTest, NamesAreTrimmedAndMustDifferBeyondCaseAndAccents) {
    // valid is the trimmed name, or nothing when it is refused. message is true only for a name
    // already in use: a blank one is refused silently.
    struct Case {
        bool rename;  // rename "Café" (else create)
        const char* typed;
        std::optional<std::string> valid;
        bool message;
    };
    const Case cases[] = {
        {false, "  Night  ", "Night", false},
        {false, "   ", std::nullopt, false},
        {false, "", std::nullopt, false},
        {false, " cafe ", std::nullopt, true},
        {false, "CAFÉ", std::nullopt, true},
        {false, "Portraits", std::nullopt, true},
        {false, "Cafés", "Cafés", false},
        {true, "CAFE", "CAFE", false},  // its own name in other letters
        {true, "portraits", std::nullopt, true},
    };
    for (const auto& c : cases) {
        Model model(editorModelCatalog(), {}, {preset(kFirst, "Café", {}), preset(kSecond, "Portraits", {})});
        if (c.rename) {
            model.choosePreset(Uuid::parse(kFirst));
            // Renaming works on the selected preset and starts from its name. That preset is left
            // out of the comparison, which is why CAFE is accepted here while cafe is refused for
            // a new preset.
            model.beginRenamePreset();
            EXPECT_EQ(model.presetName(), "Café");
            EXPECT_EQ(model.namingButtonTitle(), "Rename");
        } else {
            model.beginCreatePreset();
            EXPECT_EQ(model.namingButtonTitle(), "Create Preset");
        }
        model.setPresetName(c.typed);
        EXPECT_EQ(model.validName(), c.valid) << c.typed;
        EXPECT_EQ(model.nameMessage().has_value(), c.message) << c.typed;
        if (c.message) {
            EXPECT_EQ(*model.nameMessage(), "A preset already uses this name.");
        }
        EXPECT_EQ(model.submitName(), c.valid.has_value()) << c.typed;
        EXPECT_EQ(model.naming().has_value(), !c.valid.has_value()) << "a refused name keeps the row";
    }
}

TEST(SyncExclusionsEditorModelTest, NamingBlocksSaveAndCreatesOrRenames) {
    Model model(editorModelCatalog(), {}, {preset(kFirst, "Portraits", {"masks"})});
    // The new preset takes over the current check marks. ratio is still checked, so angle is
    // stored by itself and not as crop.
    model.setIncluded("angle", false);
    model.beginCreatePreset();
    EXPECT_FALSE(model.saveEnabled());
    EXPECT_FALSE(model.presetControlsEnabled());
    model.setPresetName("  Night ");
    ASSERT_TRUE(model.submitName());
    EXPECT_TRUE(model.saveEnabled());
    ASSERT_EQ(model.presets().size(), 2u);
    EXPECT_EQ(model.presets()[1].name, "Night");
    EXPECT_EQ(model.presets()[1].exclusions, (IDs{"angle"}));
    EXPECT_EQ(model.selectedPresetID(), model.presets()[1].id);

    // Creating also selected the new preset, so this renames Night and not Portraits.
    model.beginRenamePreset();
    model.setPresetName("Evening");
    model.cancelNaming();
    EXPECT_EQ(model.presets()[1].name, "Night");
    EXPECT_EQ(model.presetName(), "Evening") << "cancelling keeps the typed text";
    model.beginRenamePreset();
    model.setPresetName("Evening");
    ASSERT_TRUE(model.submitName());
    EXPECT_EQ(model.presets()[1].name, "Evening");
}

class SyncExclusionsEditorSaveTest : public testing::PlatformTest {};

TEST_F(SyncExclusionsEditorSaveTest, OnlySaveStoresExclusionsAndEveryPresetChange) {
    SyncExclusionPresetStore::save({preset(kFirst, "Portraits", {"masks"})}, defaults());
    // Each call reads the defaults afresh, like opening the window again, so what a dropped model
    // had changed can't leak in.
    auto opened = [&] { return Model::load(editorModelCatalog(), defaults()); };
    {
        Model model = opened();
        model.setIncluded("masks", false);
        model.beginCreatePreset();
        model.setPresetName("New");
        model.submitName();
        model.choosePreset(Uuid::parse(kFirst));
        model.deletePreset();
        // Cancel: the model is dropped unsaved.
    }
    EXPECT_EQ(SyncExclusionPresetStore::load(defaults()).size(), 1u);
    EXPECT_EQ(SyncExclusionPresetStore::load(defaults())[0].name, "Portraits");

    Model model = opened();
    // This catalog has no transform or remove row, so of the three legacy ids only crop has an
    // effect.
    EXPECT_EQ(model.included(), editorModelCatalog().included({"crop"})) << "fresh defaults exclude the legacy groups";
    model.setIncluded("masks", false);
    model.beginCreatePreset();
    model.setPresetName("New");
    model.submitName();
    model.choosePreset(Uuid::parse(kFirst));
    model.deletePreset();
    model.save(defaults());
    auto stored = SyncExclusionPresetStore::load(defaults());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "New");
    // Choosing "Portraits" took its check marks (only masks excluded); deleting it kept them.
    EXPECT_EQ(SyncExclusionPreferences::load(defaults(), editorModelCatalog()), (IDs{"masks"}));

    Model all = opened();
    all.checkAll();
    all.save(defaults());
    // An empty result needs the legacy Booleans written as false: if save left them absent, crop
    // would load as excluded.
    EXPECT_TRUE(SyncExclusionPreferences::load(defaults(), editorModelCatalog()).empty());
}

TEST(SyncExclusionsEditorModelTest, WithoutACatalogOnlyCancelWorks) {
    // A preset is passed in, yet its controls stay off as well: without the catalog no id can be
    // resolved to an option.
    Model model(SyncExclusionCatalog(), {"crop"}, {preset(kFirst, "Portraits", {})});
    EXPECT_FALSE(model.catalogLoaded());
    EXPECT_FALSE(model.checkAllEnabled());
    EXPECT_FALSE(model.checkNoneEnabled());
    EXPECT_FALSE(model.presetControlsEnabled());
    EXPECT_FALSE(model.saveEnabled());
    for (const auto& column : model.layout()) {
        for (const auto& s : column.sections) EXPECT_TRUE(s.blocks.empty());
    }
}

}  // namespace
}  // namespace kestrune
