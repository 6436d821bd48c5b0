#pragma once

#include "Kestrune/Connection/AXElementNode.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Enables or reloads a plug-in through Lightroom's Plug-in Manager the way a user would, without
// matching any interface title: the menu item by its shortcut (Option-Shift-Command-comma), the
// plug-in's row by the name Lightroom lists it under, Enable and Reload by their positions among
// the titled buttons of the detail area. Runs on a background thread and blocks it with its waits.
struct PluginManagerDriver {
    // The outcome of one run.
    struct Result {
        enum class Kind { failed, enabled, reloaded, notListed, managerNotOpened };
        Kind kind = Kind::managerNotOpened;
        std::string failedStep;  // for `failed`: "Plug-in Manager layout", "Enable" or "Reload"

        static Result failed(std::string step) { return Result{Kind::failed, std::move(step)}; }
        static Result enabled() { return Result{Kind::enabled, {}}; }
        static Result reloaded() { return Result{Kind::reloaded, {}}; }
        static Result notListed() { return Result{Kind::notListed, {}}; }
        static Result managerNotOpened() { return Result{Kind::managerNotOpened, {}}; }
        bool operator==(const Result&) const = default;
    };

    struct Row {
        std::string name;
        std::string status;
        bool operator==(const Row&) const = default;
    };

    std::string pluginName;
    // Waits that long (seconds); the default blocks the calling thread.
    std::function<void(double)> sleep;
    int polls = 20;
    double interval = 0.25;
    // Elements one walk of a window's tree enters at most; it enters each once.
    static constexpr std::size_t kMaximumVisited = 2000;

    static std::function<void(double)> defaultSleep();

    // Opens the Plug-in Manager (unless a window with plug-in rows is open already), selects the
    // plug-in's row and presses Enable or Reload, then closes the window with its default button.
    // Both operations are called anew at every look.
    Result run(const std::function<AXNodePtr()>& menuBar, const std::function<std::vector<AXNodePtr>()>& windows) const;

    // The item with the command character "," and modifiers 3 among the menu bar's items (three levels down).
    static AXNodePtr findMenuItem(const AXNodePtr& menuBar);
    // The plug-in rows of the window's lists (rows of tables that parse), in tree order.
    static std::vector<AXNodePtr> rows(const AXNodePtr& window);
    // A row's first static text that splits at its first tab into name and status.
    static std::optional<Row> parse(const AXNodePtr& row);
    // The titled buttons of the window's detail area (its first scroll area without a table),
    // in depth-first pre-order; none without a detail area.
    static std::optional<std::vector<AXNodePtr>> detailButtons(const AXNodePtr& window);
};

std::string toString(const PluginManagerDriver::Result& result);

}  // namespace kestrune
