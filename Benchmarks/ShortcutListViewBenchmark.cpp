// Budget, offscreen: with 600 rows in the shortcut editor's list (every group open, limits raised),
// one wheel step (scroll, lay the rows in view out, paint) ≤ 8 ms at the 95th percentile, reported
// as p95_ms; at most the rows in view plus a small margin exist as widgets (reported as widgets).
#include "BenchmarkSupport.hpp"
#include "Kestrune/ShortcutEditor/ShortcutListView.hpp"
#include "Simulator/SimulatedPlatform.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace kestrune {
namespace {

// A row like a command row: key, Lightroom key, description and a switch.
QWidget* makeRow(const ShortcutListView::Row& row, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(10, 0, 10, 0);
    line->setSpacing(24);
    auto* key = new QLabel("\u2318K", widget);
    key->setFixedWidth(90);
    auto* lightroom = new QLabel("\u21e7\u2318K", widget);
    lightroom->setFixedWidth(98);
    line->addWidget(key);
    line->addWidget(lightroom);
    line->addWidget(new QLabel(QString::fromStdString(row.id), widget), 1);
    auto* controls = new QLabel("On", widget);
    controls->setFixedWidth(86);
    line->addWidget(controls);
    return widget;
}

void BM_ListWheelStep(benchmark::State& state) {
    SimulatedPlatform sim;
    ShortcutListView list(makeRow);
    list.resize(640, 420);
    list.show();
    std::vector<ShortcutListView::Row> rows;
    for (int i = 0; i < 600; ++i) rows.push_back({"command:" + std::to_string(i), 32});
    list.setRows(rows);
    QPixmap canvas(list.size());
    std::vector<double> samples;
    int step = 0;
    std::size_t widgets = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto* bar = list.verticalScrollBar();
        // One wheel step of three lines; back to the top at the end.
        bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + 3 * 32);
        list.render(&canvas);
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        widgets = std::max(widgets, list.liveWidgets().size());
        ++step;
    }
    state.counters["p95_ms"] = bench::percentile(samples, 95);
    state.counters["widgets"] = double(widgets);
    state.counters["steps"] = step;
}
BENCHMARK(BM_ListWheelStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrune

KESTRUNE_BENCHMARK_MAIN_WITH_WIDGETS()
