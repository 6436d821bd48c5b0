// Budgets, offscreen, with 600 commands listed ("All commands", every group open, limits raised):
// - first paint of the page (made, shown, drawn) ≤ 150 ms (first_paint_ms, the median of the runs);
// - a group toggle's list rebuild ≤ 4 ms (p95_ms of BM_GroupToggleRebuild);
// - a keystroke in the search box to the repainted list ≤ 16 ms (p95_ms of BM_SearchKeystroke);
// - one wheel step of the list with its real rows (scroll, lay out, paint) ≤ 8 ms (p95_ms of
//   BM_PageWheelStep), with at most the rows in view plus a small margin alive as widgets (widgets).
#include "BenchmarkSupport.hpp"
#include "Kestrune/Keyboard/NativeKeyboardMenuCatalog.hpp"
#include "Kestrune/ShortcutEditor/KeyboardAssignmentsModel.hpp"
#include "Kestrune/ShortcutEditor/ShortcutEditorPage.hpp"
#include "Kestrune/ShortcutEditor/ShortcutListView.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace kestrune {
namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A page whose catalog lists 600 commands over the groups, all groups open and no limit reached.
std::shared_ptr<KeyboardAssignmentsModel> largePage(SimulatedPlatform& sim) {
    auto model = KeyboardAssignmentsModel::make("", true);
    model->pageShown();
    sim.settle();
    static const char* categories[] = {"Develop", "Library", "File", "View", "Edit", "Photo"};
    std::vector<KeyboardCommand> commands;
    for (int i = 0; i < 600; ++i) {
        KeyboardCommand command;
        command.id = "bench.command." + std::to_string(i);
        command.title = "Benchmark command " + std::to_string(i);
        command.category = categories[i % 6];
        commands.push_back(command);
    }
    model->catalog = commands;
    std::set<CommandGroup> all(kAllCommandGroups.begin(), kAllCommandGroups.end());
    model->expandedGroups = all;
    std::map<std::string, int> limits;
    for (auto group : kAllCommandGroups) limits[std::string(title(group))] = 1000;
    model->groupLimits = limits;
    return model;
}

// The large page shown in a window of 820 × 560, settled.
struct ShownPage {
    explicit ShownPage(SimulatedPlatform& sim) : model(largePage(sim)), page(model) {
        page.resize(820, 560);
        page.show();
        sim.settle();
    }
    std::shared_ptr<KeyboardAssignmentsModel> model;
    ShortcutEditorPage page;
};

void BM_PageFirstPaint(benchmark::State& state) {
    SimulatedPlatform sim;
    auto model = largePage(sim);
    std::vector<double> samples;
    std::size_t items = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        ShortcutEditorPage page(model);
        page.resize(820, 560);
        page.show();
        QPixmap canvas(page.size());
        page.render(&canvas);
        samples.push_back(millisecondsSince(start));
        items = page.items().size();
    }
    state.counters["first_paint_ms"] = bench::percentile(samples, 50);
    state.counters["items"] = double(items);
}
BENCHMARK(BM_PageFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_GroupToggleRebuild(benchmark::State& state) {
    SimulatedPlatform sim;
    sim.systemSettings().setReduceMotion(true);  // the toggle acts at once
    ShownPage shown(sim);
    auto& model = shown.model;
    auto& page = shown.page;
    std::vector<double> samples;
    for (auto _ : state) {
        model->toggleGroup(CommandGroup::editing, std::nullopt);
        sim.settle();  // the toggle's last step
        const auto start = Clock::now();
        page.refresh();
        samples.push_back(millisecondsSince(start));
    }
    state.counters["p95_ms"] = bench::percentile(samples, 95);
}
BENCHMARK(BM_GroupToggleRebuild)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_SearchKeystroke(benchmark::State& state) {
    SimulatedPlatform sim;
    ShownPage shown(sim);
    auto& model = shown.model;
    auto& page = shown.page;
    QPixmap canvas(page.list()->size());
    const std::string typed = "Benchmark command 42";
    std::vector<double> samples;
    std::size_t next = 1;
    for (auto _ : state) {
        const auto start = Clock::now();
        model->setSearch(typed.substr(0, next));
        page.refresh();
        page.list()->render(&canvas);
        samples.push_back(millisecondsSince(start));
        next = next >= typed.size() ? 1 : next + 1;
    }
    state.counters["p95_ms"] = bench::percentile(samples, 95);
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_PageWheelStep(benchmark::State& state) {
    SimulatedPlatform sim;
    ShownPage shown(sim);
    auto& page = shown.page;
    auto* list = page.list();
    QPixmap canvas(list->size());
    std::vector<double> samples;
    std::size_t widgets = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto* bar = list->verticalScrollBar();
        bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + 3 * 36);
        list->render(&canvas);
        samples.push_back(millisecondsSince(start));
        widgets = std::max(widgets, list->liveWidgets().size());
    }
    state.counters["p95_ms"] = bench::percentile(samples, 95);
    state.counters["widgets"] = double(widgets);
    state.counters["rows"] = double(list->rows().size());
}
BENCHMARK(BM_PageWheelStep)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace kestrune

KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS()
