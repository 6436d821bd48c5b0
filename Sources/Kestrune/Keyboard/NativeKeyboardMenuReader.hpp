#pragma once

#include "Kestrune/Keyboard/NativeKeyboardMenuEntry.hpp"
#include "Platform/AXElement.hpp"

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// Reads Lightroom's menu bar through Accessibility and presses single menu items. Stateless; the
// menu catalog calls it off the main thread (scans on its menu queue, presses on its execution
// queue). Every read carries a 0.015 s messaging time-out inside an overall budget on the uptime
// clock; nothing is read once the budget has run out.
struct NativeKeyboardMenuReader {
    struct Scan {
        std::vector<NativeKeyboardMenuEntry> entries;  // at most one per id, ordered by path
        bool complete = false;                         // never cut short and at least one entry
    };
    struct PressResult {
        std::string outcome;
        bool retryable = false;
        bool operator==(const PressResult&) const = default;
    };

    static constexpr double kScanBudget = 8.0;
    static constexpr double kPressBudget = 0.7;
    static constexpr float kReadTimeout = 0.015f;
    static constexpr float kPressTimeout = 0.15f;
    static constexpr int kMaximumDepth = 13;
    static constexpr int kMaximumVisited = 5000;

    // One attribute, or none when the deadline has passed or the read fails.
    static std::optional<AXValue> value(const AXElementRef& element, const char* attribute, double deadline);
    // Every command item of Lightroom's menus (the system menu left out).
    static Scan scan(int pid);
    // The key equivalent a menu item shows, or none.
    static std::optional<RecordedShortcut> shortcut(const AXElementRef& item, double deadline);
    // Finds the item by its path in the live menus and presses it, when Lightroom is frontmost and
    // its focus allows keys to act.
    static PressResult perform(const std::vector<std::string>& path, int pid);
    // Why a press must not happen now, or none when it may.
    static std::optional<PressResult> focusFailure(int pid);

    // Orders entries by path, part by part: ordinal on the canonically composed Unicode scalars,
    // a proper prefix first. Stable.
    static void sortByPath(std::vector<NativeKeyboardMenuEntry>& entries);
};

}  // namespace kestrune
