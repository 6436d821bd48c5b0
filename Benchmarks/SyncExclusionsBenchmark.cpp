// Budget: parsing a catalog of 300 rows ≤ 1 ms; loading the exclusions ≤ 50 µs (every copy request
// does) and saving them unchanged ≤ 50 µs; an editor click with every tri-state and the
// " (Modified)" mark computed again ≤ 1 ms. A save that changes the exclusions also writes the
// defaults file whole and atomically (with its flush to disk): reported beside, not budgeted.
#include "Kestrune/Sync/SyncExclusionCatalog.hpp"
#include "Kestrune/Sync/SyncExclusionPreferences.hpp"
#include "Kestrune/Sync/SyncExclusionsEditorModel.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <benchmark/benchmark.h>

namespace kestrune {
namespace {

// 30 roots of 9 children each, in the editor's sections: 300 rows.
std::string catalogText() {
    // The section names come from the editor's own columns, flattened into one list, so the
    // generated rows use sections the editor lays out.
    const auto& columns = SyncExclusionsEditorModel::columns();
    std::vector<std::string> sections;
    for (const auto& column : columns) sections.insert(sections.end(), column.begin(), column.end());
    std::string text = "# section\tid\tparent\ttitle\tadobeKey\tfields\n";
    for (int root = 0; root < 30; ++root) {
        // Roots are dealt out to the sections in turn; with 7 sections, root 8 would land in
        // section 1. The list must not be empty, or the remainder divides by zero.
        const std::string section = sections[static_cast<std::size_t>(root) % sections.size()];
        const std::string id = "group" + std::to_string(root);
        // The two tabs in a row leave the parent column empty, which sets a root apart from its
        // children. Root 2 gets the id group2, the title "Group 2", the key "Ag/Key/group2" and
        // the field pattern "Group2*".
        text += section + "\t" + id + "\t\tGroup " + std::to_string(root) + "\tAg/Key/" + id + "\tGroup" +
                std::to_string(root) + "*\n";
        for (int child = 0; child < 9; ++child) {
            const std::string childID = id + "child" + std::to_string(child);
            // Each row needs its five tabs even where a value is empty, to stay in line with the
            // header. Children 0, 3 and 6 have no adobeKey; the fields column holds two entries
            // split by a comma, for example "Settinggroup2child1,*group2child1Amount".
            text += section + "\t" + childID + "\t" + id + "\tSetting " + std::to_string(child) + "\t" +
                    (child % 3 == 0 ? "" : "Ag/Key/" + childID) + "\tSetting" + childID + ",*" + childID + "Amount\n";
        }
    }
    return text;
}

void BM_ParseCatalogOf300Rows(benchmark::State& state) {
    const std::string text = catalogText();
    for (auto _ : state) benchmark::DoNotOptimize(SyncExclusionCatalog(text));
}
BENCHMARK(BM_ParseCatalogOf300Rows)->Unit(benchmark::kMicrosecond);

// Starting point for the load and save benchmarks: defaults that already hold a mix of whole
// groups and single children. The members are built in the order declared, before the constructor
// body, which needs both of them.
struct Stored {
    SimulatedPlatform sim;
    SyncExclusionCatalog catalog{catalogText()};
    Stored() {
        SyncExclusionPreferences::save({"transform", "group3", "group4child1", "group7child2", "group9"}, sim.defaults(),
                                       catalog);
    }
};

void BM_LoadExclusions(benchmark::State& state) {
    Stored stored;
    for (auto _ : state) benchmark::DoNotOptimize(SyncExclusionPreferences::load(stored.sim.defaults(), stored.catalog));
}
BENCHMARK(BM_LoadExclusions);

void BM_SaveUnchangedExclusions(benchmark::State& state) {
    Stored stored;
    // Saving back exactly what load returned keeps every timed save on a set equal to the stored
    // one.
    auto ids = SyncExclusionPreferences::load(stored.sim.defaults(), stored.catalog);
    for (auto _ : state) SyncExclusionPreferences::save(ids, stored.sim.defaults(), stored.catalog);
}
BENCHMARK(BM_SaveUnchangedExclusions);

void BM_SaveChangedExclusionsToDisk(benchmark::State& state) {
    Stored stored;
    const SyncExclusionPreferences::IDs a = {"group1", "group2child3"};
    const SyncExclusionPreferences::IDs b = {"group5"};
    bool flip = false;
    for (auto _ : state) {
        // The first pass saves b, which differs from what Stored wrote, and later passes alternate
        // between a and b. Each save therefore differs from the one before it; saving the same set
        // twice would measure the unchanged case instead.
        SyncExclusionPreferences::save(flip ? a : b, stored.sim.defaults(), stored.catalog);
        flip = !flip;
    }
}
BENCHMARK(BM_SaveChangedExclusionsToDisk)->Unit(benchmark::kMicrosecond);

void BM_EditorClickRecomputesEveryState(benchmark::State& state) {
    SyncExclusionCatalog catalog(catalogText());
    std::vector<SyncExclusionPreset> presets;
    for (int i = 0; i < 20; ++i) {
        presets.push_back({Uuid::random(), "Preset " + std::to_string(i), {"group" + std::to_string(i)}});
    }
    SyncExclusionsEditorModel model(catalog, {"group1"}, presets);
    // The chosen preset holds the same set, group1, that the model starts with.
    model.choosePreset(presets[1].id);
    // Taken as a copy before the loop, so the same group is clicked in each iteration and looking
    // it up is not timed. The fixed indices require a first column with a section that has at
    // least one block.
    const std::vector<std::string> group = model.layout()[0].sections[0].blocks[0].selection;
    for (auto _ : state) {
        model.clickGroup(group);
        // What the view redraws after a click: every box, the pop-up's items and the menu's states.
        int mixed = 0;
        for (const auto& column : model.layout()) {
            for (const auto& section : column.sections) {
                mixed += model.state(section.ids) == CheckState::mixed;
                for (const auto& block : section.blocks) {
                    mixed += model.state(block.selection) == CheckState::mixed;
                    // Included leaves are added to the same sum as the mixed boxes, so the total
                    // has no meaning of its own; it only makes the result depend on every state
                    // that was queried.
                    for (const auto& leaf : block.shown) mixed += model.isIncluded(leaf.id);
                    for (const auto& leaf : block.hidden) mixed += model.isIncluded(leaf.id);
                }
            }
        }
        benchmark::DoNotOptimize(mixed);
        benchmark::DoNotOptimize(model.presetItems());
        benchmark::DoNotOptimize(model.updatePresetEnabled());
        benchmark::DoNotOptimize(model.checkAllEnabled());
    }
}
BENCHMARK(BM_EditorClickRecomputesEveryState)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestrune

BENCHMARK_MAIN();
